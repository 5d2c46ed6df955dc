#pragma once

#include "core/browse/RemoteEditing.h"
#include "core/browse/RemoteListing.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TIdFTPListItem;
struct RemoteEntry;

// The listing of the remote folder, shown by the icon list and the grid alike. Each entry is kept
// compactly (the name's bytes in one shared buffer, size, time, kind, icon and an index into the
// folder's distinct permission texts); captions, icons, tooltips and the grid's texts are made when a
// view asks. One sort and one name filter apply to both views: rows are the entries shown, in order.
//
// Columns: No, Name, Type, Size, Date, Time, Permissions (the grid), then the list item (caption and
// icon, the icon list's column).
class RemoteListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NoColumn, NameColumn, TypeColumn, SizeColumn, DateColumn, TimeColumn, PermissionsColumn, ItemColumn };
    enum class SortKey { Listing, Name, Size, Date, Type, Permissions };
    enum class Kind : quint8 { Root, Up, Folder, File };

    explicit RemoteListingModel(QObject* parent = nullptr);

    // The icons by catalogue position; the list asks for them by an entry's image index.
    void setIcons(QList<QIcon> icons);
    const QList<QIcon>& icons() const { return m_icons; }

    // Filling: clear, then add each listed entry in the order the views show without a sort (the
    // numbering of No follows that order), then finish, which applies the sort and the filter.
    // Numbered from 1 (a listing without "." and ".."), or by the listing's rule.
    void beginListing();
    void addEntry(const TIdFTPListItem& entry, int listingPosition, int image);
    // An entry of a session that lists names as bytes (UTF-8 captions) and modes as numbers.
    void addEntry(const RemoteEntry& entry, int listingPosition, int image);
    void endListing(bool numberFromOne);
    // Drops every entry (both views empty).
    void clearListing();

    int columnCount(const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void sortBy(SortKey key, Qt::SortOrder order);
    SortKey sortKey() const { return m_sortKey; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The grid column showing the sort, -1 for the listing's own order.
    int sortColumn() const;

    // Shows only the entries whose name holds `text` (letter case ignored); empty shows all.
    void setFilterText(const QString& text);
    const QString& filterText() const { return m_filter; }

    // Entries of the listing, whether shown or not.
    int entryCount() const { return int(m_entries.size()); }
    // The entry shown at `row`, -1 for none (the provisional item has none).
    int entryOfRow(int row) const;
    // The row showing the entry, -1 when it is filtered out.
    int rowOfEntry(int entry) const;
    // The caption shown: the name as listed, or what was typed over it.
    QString caption(int entry) const;
    QString listedName(int entry) const;
    QByteArray rawName(int entry) const;
    Kind kind(int entry) const { return Kind(m_entries[size_t(entry)].kind); }
    bool isFolder(int entry) const { return kind(entry) != Kind::File; }
    qint64 size(int entry) const { return m_entries[size_t(entry)].size; }
    QDateTime modified(int entry) const;
    QString permissionText(int entry) const { return m_permissionTexts.value(m_entries[size_t(entry)].permission); }
    int image(int entry) const { return m_entries[size_t(entry)].image; }
    // The grid's text of a row in the column (the one its title names).
    QString gridText(int row, int column) const;

    // The server's bytes of the entry with this caption; empty when none has it.
    QByteArray rawNameOf(const QString& caption) const;
    // Row of the first shown entry with this caption, -1 for none.
    int rowOfCaption(const QString& caption) const;
    // Every entry by its listed name and kind, "." and ".." left out.
    QList<NamedEntry> namedEntries() const;
    // Captions of the rows shown.
    QStringList shownCaptions() const;

    // The item of a folder about to be created, shown last until it is removed or the listing changes.
    int addProvisional(const QString& caption, const QIcon& icon);
    void removeProvisional();

private:
    struct Entry {
        qint64 nameOffset;
        qint64 size;
        qint64 msecs; // modification time, ms since the epoch
        quint32 nameLength;
        quint32 permission; // index into m_permissionTexts
        quint16 image;
        quint8 kind;
        quint8 flags;
    };
    enum Flag : quint8 { Latin1Name = 1, NoTime = 2, Unnumbered = 4 };

    QString numberText(int row, int entry) const;
    QString typeText(int entry) const;
    QString tooltip(int entry) const;
    bool lessThan(int a, int b) const;
    void rebuildRows();
    bool isProvisionalRow(int row) const { return m_provisional && row == int(m_rows.size()); }

    std::vector<Entry> m_entries;
    QByteArray m_names;
    QStringList m_permissionTexts;
    QHash<QString, quint32> m_permissionIndex;
    std::vector<int> m_rows; // entries shown, in order
    QHash<int, QString> m_editedCaptions; // by entry: what was typed over a caption
    QList<QIcon> m_icons;
    SortKey m_sortKey = SortKey::Listing;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_filter;
    bool m_numberFromOne = false;
    struct Provisional {
        QString caption;
        QIcon icon;
    };
    std::optional<Provisional> m_provisional;
};
