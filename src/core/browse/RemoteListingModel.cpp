/*
 * Holds one remote folder listing in compact form and serves it to Qt views as a table model.
 * Entries stay in listing order in m_entries; their name bytes are packed into m_names, and their
 * permission texts are stored once each in m_permissionTexts. m_rows maps each shown row to an
 * entry after the filter and sort are applied, and an optional provisional row for a folder being
 * created comes after those rows. Captions edited in a view overlay the listed names without
 * changing them. A refresh calls beginListing(), then addEntry() for each item, then endListing(),
 * which brackets a model reset.
 */
#include "core/browse/RemoteListingModel.h"

#include "core/base/TextFormat.h"
#include "core/browse/RemoteListing.h"
#include "core/ftp/ListParse.h"
#include "core/remote/RemoteSession.h"

#include <algorithm>
#include <numeric>

namespace {

const char* const columnTitles[] = {"No", "Name", "Type", "Size", "Date", "Time", "Permissions", ""};

// Only ASCII letters are folded; other bytes, UTF-8 sequences included, compare as they are.
char folded(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Byte-wise comparison, ASCII letters ignoring case (UTF-8 keeps code point order).
int compareFolded(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Bytes are compared as unsigned, so non-ASCII names come after ASCII ones.
        const uchar x = uchar(folded(a[i])), y = uchar(folded(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter one sorts first.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The extension of a name's bytes, point included; empty when it has none.
QByteArrayView extensionOf(QByteArrayView name) {
    const qsizetype dot = name.lastIndexOf('.');
    // A dot at position 0 gives no extension: ".profile" has none, and "a.tar.gz" gives ".gz".
    return dot <= 0 ? QByteArrayView() : name.sliced(dot);
}

bool isAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

} // namespace

RemoteListingModel::RemoteListingModel(QObject* parent) : QAbstractTableModel(parent) {}

void RemoteListingModel::setIcons(QList<QIcon> icons) {
    m_icons = std::move(icons);
    // Icons appear in the item column only, so only that column is reported as changed.
    if (!m_rows.empty()) emit dataChanged(index(0, ItemColumn), index(rowCount() - 1, ItemColumn), {Qt::DecorationRole});
}

void RemoteListingModel::beginListing() {
    // The reset opened here stays open until endListing() runs; every addEntry() call must come
    // between the two.
    beginResetModel();
    m_entries.clear();
    m_names.clear();
    m_permissionTexts.clear();
    m_permissionIndex.clear();
    m_rows.clear();
    m_editedCaptions.clear();
    m_provisional.reset();
}

void RemoteListingModel::addEntry(const TIdFTPListItem& entry, int listingPosition, int image) {
    Entry e{};
    // The name's bytes as the server sent them; the caption is their decoding, which is either UTF-8 or
    // one byte per character (the listing parse's rule), so one flag says which.
    QByteArray raw = entry.RawName;
    // Keeps the server's bytes only when they match the caption: the same length, or a UTF-8
    // decoding equal to it. Otherwise it stores the caption's UTF-8. Equal length with a non-ASCII
    // byte can only mean one byte per character, because UTF-8 needs more bytes than characters
    // for any non-ASCII text.
    if (raw.isEmpty() || (raw.size() != entry.FileName.size() && QString::fromUtf8(raw) != entry.FileName)) {
        raw = entry.FileName.toUtf8();
    } else if (raw.size() == entry.FileName.size() && !isAscii(raw)) {
        e.flags |= Latin1Name;
    }
    // Each entry records where its name lies in the shared buffer instead of holding a string of
    // its own.
    e.nameOffset = m_names.size();
    e.nameLength = quint32(raw.size());
    m_names.append(raw);
    e.size = entry.Size;
    // A missing or zero date is flagged rather than stored, and modified() returns zeroDateTime()
    // for it.
    if (!entry.ModifiedDate.isValid() || isZeroDate(entry.ModifiedDate))
        e.flags |= NoTime;
    else
        e.msecs = entry.ModifiedDate.toMSecsSinceEpoch();
    // Listing positions 0 and 1 show no number when the listing's order is kept.
    if (listingPosition <= 1) e.flags |= Unnumbered;
    // Each distinct permission text is stored once, and entries keep its index.
    auto found = m_permissionIndex.constFind(entry.PermissionDisplay);
    if (found == m_permissionIndex.cend()) {
        found = m_permissionIndex.insert(entry.PermissionDisplay, quint32(m_permissionTexts.size()));
        m_permissionTexts << entry.PermissionDisplay;
    }
    e.permission = *found;
    // Clamped so that a negative or oversized index cannot wrap around in the 16-bit field.
    e.image = quint16(std::clamp(image, 0, 0xFFFF));
    if (entry.ItemType == ditDirectory)
        e.kind = quint8(entry.FileName == u"." ? Kind::Root : entry.FileName == u".." ? Kind::Up : Kind::Folder);
    else
        e.kind = quint8(Kind::File);
    m_entries.push_back(e);
}

void RemoteListingModel::addEntry(const RemoteEntry& entry, int listingPosition, int image) {
    Entry e{};
    e.nameOffset = m_names.size();
    e.nameLength = quint32(entry.name.size());
    m_names.append(entry.name);
    e.size = entry.size;
    if (!entry.time.isValid())
        e.flags |= NoTime;
    else
        e.msecs = entry.time.toMSecsSinceEpoch();
    if (listingPosition <= 1) e.flags |= Unnumbered;
    // Captions as the sessions make them: UTF-8 where the bytes are, one byte per character elsewhere.
    if (!entry.name.isValidUtf8()) e.flags |= Latin1Name;
    const bool folder = entry.kind == RemoteEntry::Kind::Folder;
    const QString permission = permissionTextOf(entry);
    auto found = m_permissionIndex.constFind(permission);
    if (found == m_permissionIndex.cend()) {
        found = m_permissionIndex.insert(permission, quint32(m_permissionTexts.size()));
        m_permissionTexts << permission;
    }
    e.permission = *found;
    e.image = quint16(std::clamp(image, 0, 0xFFFF));
    e.kind = quint8(folder ? Kind::Folder : Kind::File);
    m_entries.push_back(e);
}

void RemoteListingModel::endListing(bool numberFromOne) {
    m_numberFromOne = numberFromOne;
    // No more entries arrive after this call, so the spare capacity left by the appends is
    // released.
    m_entries.shrink_to_fit();
    m_names.squeeze();
    rebuildRows();
    endResetModel();
}

void RemoteListingModel::clearListing() {
    beginListing();
    endListing(false);
}

int RemoteListingModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ItemColumn + 1;
}

int RemoteListingModel::rowCount(const QModelIndex& parent) const {
    // The provisional row, when present, is counted after all listed rows.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_provisional ? 1 : 0);
}

int RemoteListingModel::entryOfRow(int row) const {
    // Returns -1 for the provisional row and for any row outside the list.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : -1;
}

int RemoteListingModel::rowOfEntry(int entry) const {
    // Linear search through the shown rows; -1 when the entry is filtered out.
    const auto at = std::find(m_rows.begin(), m_rows.end(), entry);
    return at == m_rows.end() ? -1 : int(at - m_rows.begin());
}

QString RemoteListingModel::caption(int entry) const {
    const auto edited = m_editedCaptions.constFind(entry);
    // An edited caption takes precedence over the listed name, while rawName() and listedName()
    // still give the server's name.
    return edited != m_editedCaptions.cend() ? *edited : listedName(entry);
}

QString RemoteListingModel::listedName(int entry) const {
    const Entry& e = m_entries[size_t(entry)];
    const QByteArrayView bytes(m_names.constData() + e.nameOffset, e.nameLength);
    return e.flags & Latin1Name ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

QByteArray RemoteListingModel::rawName(int entry) const {
    const Entry& e = m_entries[size_t(entry)];
    return m_names.mid(e.nameOffset, e.nameLength);
}

QDateTime RemoteListingModel::modified(int entry) const {
    const Entry& e = m_entries[size_t(entry)];
    return e.flags & NoTime ? zeroDateTime() : QDateTime::fromMSecsSinceEpoch(e.msecs);
}

QString RemoteListingModel::numberText(int row, int entry) const {
    // Sorted, the rows are numbered from 1 as shown; in the listing's order each keeps the number the
    // refresh gave it ("." and ".." none).
    if (m_sortKey != SortKey::Listing) return QString::number(row + 1);
    if (m_numberFromOne) return QString::number(entry + 1);
    // Example: with "." and ".." as entries 0 and 1, entry 2 shows "1", so the count starts after
    // the two dot rows.
    return m_entries[size_t(entry)].flags & Unnumbered ? QString() : QString::number(entry - 1);
}

QString RemoteListingModel::typeText(int entry) const {
    switch (kind(entry)) {
    case Kind::Root:
        return QStringLiteral("Root");
    case Kind::Up:
        return QStringLiteral("Dir Up");
    case Kind::Folder:
        return QStringLiteral("<DIR>");
    default:
        return QStringLiteral("File");
    }
}

QString RemoteListingModel::tooltip(int entry) const {
    QString text = caption(entry);
    // Folders get no size line; trimmed() removes the padding that ByteSizeText() adds.
    if (!isFolder(entry)) text += u'\n' + ByteSizeText(size(entry)).trimmed();
    if (!(m_entries[size_t(entry)].flags & NoTime))
        text += u'\n' + formatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), modified(entry));
    const QString permissions = permissionText(entry);
    if (!permissions.isEmpty()) text += u'\n' + permissions;
    return text;
}

QString RemoteListingModel::gridText(int row, int column) const {
    const int entry = entryOfRow(row);
    // The provisional row has text in the Name column only.
    if (entry < 0) return isProvisionalRow(row) && column == NameColumn ? m_provisional->caption : QString();
    switch (column) {
    case NoColumn:
        return numberText(row, entry);
    case NameColumn:
    case ItemColumn:
        return caption(entry);
    case TypeColumn:
        return typeText(entry);
    case SizeColumn:
        return ByteSizeText(size(entry));
    case DateColumn:
        return formatDateTime(QStringLiteral("dd.mm.yyyy"), modified(entry));
    case TimeColumn:
        return formatDateTime(QStringLiteral("hh:nn:ss"), modified(entry));
    case PermissionsColumn:
        return permissionText(entry);
    default:
        return QString();
    }
}

QVariant RemoteListingModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes past the end, which views can hold while a reset is in progress.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    if (isProvisionalRow(row)) {
        if (index.column() != ItemColumn && index.column() != NameColumn) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_provisional->caption;
        case Qt::DecorationRole:
            return index.column() == ItemColumn ? QVariant(m_provisional->icon) : QVariant();
        case RemoteKindRole:
            return QString();
        case RemoteImageRole:
            return 2;
        case ProvisionalItemRole:
            return true;
        default:
            return {};
        }
    }
    const int entry = m_rows[size_t(row)];
    switch (role) {
    case Qt::DisplayRole:
        return gridText(row, index.column());
    case Qt::EditRole:
        return caption(entry);
    case Qt::DecorationRole:
        if (index.column() != ItemColumn) return {};
        // An image index beyond the icon list gives an empty icon.
        return m_icons.value(image(entry));
    case Qt::ToolTipRole:
        return index.column() == ItemColumn || index.column() == NameColumn ? QVariant(tooltip(entry)) : QVariant();
    case Qt::TextAlignmentRole:
        // Name and size columns keep the view's default alignment, and every other column is
        // centered.
        if (index.column() == ItemColumn || index.column() == NameColumn || index.column() == SizeColumn) return {};
        return int(Qt::AlignCenter);
    case RemoteKindRole:
        return isFolder(entry) ? QStringLiteral("<DIR>") : QStringLiteral("Files");
    case RemoteSizeRole:
        return isFolder(entry) ? QString() : QString::number(size(entry));
    case RemoteImageRole:
        return image(entry);
    case RemoteRawNameRole:
        return rawName(entry);
    default:
        return {};
    }
}

QVariant RemoteListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The item column's title is the empty last entry of columnTitles.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section <= ItemColumn)
        return QString::fromLatin1(columnTitles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RemoteListingModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    // Captions are edited in the icon list only.
    if (index.column() == ItemColumn) f |= Qt::ItemIsEditable;
    return f;
}

bool RemoteListingModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) return false;
    // Edits are kept per entry, not per row, so they follow the entry when it is sorted;
    // beginListing() discards them.
    if (isProvisionalRow(index.row()))
        m_provisional->caption = value.toString();
    else
        m_editedCaptions.insert(m_rows[size_t(index.row())], value.toString());
    // The whole row is reported as changed because the caption appears in both the Name and Item
    // columns.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ItemColumn));
    return true;
}

int RemoteListingModel::sortColumn() const {
    switch (m_sortKey) {
    case SortKey::Name:
        return NameColumn;
    case SortKey::Size:
        return SizeColumn;
    case SortKey::Date:
        return DateColumn;
    case SortKey::Type:
        return TypeColumn;
    case SortKey::Permissions:
        return PermissionsColumn;
    default:
        return -1;
    }
}

void RemoteListingModel::sort(int column, Qt::SortOrder order) {
    switch (column) {
    case NameColumn:
    case ItemColumn:
        return sortBy(SortKey::Name, order);
    case SizeColumn:
        return sortBy(SortKey::Size, order);
    case DateColumn:
    case TimeColumn:
        return sortBy(SortKey::Date, order);
    case TypeColumn:
        return sortBy(SortKey::Type, order);
    case PermissionsColumn:
        return sortBy(SortKey::Permissions, order);
    default:
        // Any other column, the number column included, restores the listing's order, always
        // ascending.
        return sortBy(SortKey::Listing, Qt::AscendingOrder);
    }
}

void RemoteListingModel::sortBy(SortKey key, Qt::SortOrder order) {
    // Persistent indexes are remapped through their entries: each entry is recorded before the
    // rebuild and then looked up in its new row. The provisional row is moved to just after the
    // rows, and an entry that is no longer shown maps to an invalid index.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entries;
    entries.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        entries.push_back(entryOfRow(index.row()));
    const bool provisionalBefore = m_provisional.has_value();
    m_sortKey = key;
    m_sortOrder = order;
    rebuildRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QModelIndex& old = before[i];
        int row = entries[size_t(i)] >= 0 ? rowOfEntry(entries[size_t(i)]) : -1;
        if (entries[size_t(i)] < 0 && provisionalBefore && old.row() >= 0) row = int(m_rows.size());
        after << (row >= 0 ? index(row, old.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool RemoteListingModel::lessThan(int a, int b) const {
    const Entry& x = m_entries[size_t(a)];
    const Entry& y = m_entries[size_t(b)];
    // "." and ".." stay on top, whichever way the key runs.
    const bool dotsX = x.kind == quint8(Kind::Root) || x.kind == quint8(Kind::Up);
    const bool dotsY = y.kind == quint8(Kind::Root) || y.kind == quint8(Kind::Up);
    // The dot rows are settled before the sort order is applied, so they stay on top in both
    // directions; between the two, the lower kind value comes first.
    if (dotsX || dotsY) return dotsX && dotsY ? x.kind < y.kind : dotsX;
    const QByteArrayView nameX(m_names.constData() + x.nameOffset, x.nameLength);
    const QByteArrayView nameY(m_names.constData() + y.nameOffset, y.nameLength);
    int c = 0;
    switch (m_sortKey) {
    case SortKey::Size:
        c = x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
        break;
    case SortKey::Date: {
        // Entries without a time sort as the earliest.
        const qint64 tx = x.flags & NoTime ? std::numeric_limits<qint64>::min() : x.msecs;
        const qint64 ty = y.flags & NoTime ? std::numeric_limits<qint64>::min() : y.msecs;
        c = tx < ty ? -1 : tx > ty ? 1 : 0;
        break;
    }
    case SortKey::Type:
        // The Type sort compares name extensions, not the type column's text, so "b.TXT" and
        // "a.txt" tie and are then ordered by name.
        c = compareFolded(extensionOf(nameX), extensionOf(nameY));
        break;
    case SortKey::Permissions:
        c = m_permissionTexts[x.permission].compare(m_permissionTexts[y.permission], Qt::CaseInsensitive);
        break;
    default:
        break;
    }
    // Ties fall back to the name and then to the entry index, which makes the order total and the
    // result the same on every run.
    if (c == 0) c = compareFolded(nameX, nameY);
    if (c == 0) c = a < b ? -1 : a > b ? 1 : 0;
    // A descending sort flips the comparison, so the name and index tie-breaks run backwards as
    // well.
    return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

void RemoteListingModel::rebuildRows() {
    m_rows.clear();
    const int count = int(m_entries.size());
    if (m_filter.isEmpty()) {
        m_rows.resize(size_t(count));
        std::iota(m_rows.begin(), m_rows.end(), 0);
    } else {
        for (int entry = 0; entry < count; ++entry)
            if (caption(entry).contains(m_filter, Qt::CaseInsensitive)) m_rows.push_back(entry);
    }
    // The listing order needs no sort, because entries are already in the order they arrived.
    if (m_sortKey != SortKey::Listing)
        std::sort(m_rows.begin(), m_rows.end(), [this](int a, int b) { return lessThan(a, b); });
    m_rows.shrink_to_fit();
}

void RemoteListingModel::setFilterText(const QString& text) {
    // An unchanged text skips the reset, which would otherwise clear the views' selection.
    if (text == m_filter) return;
    beginResetModel();
    m_filter = text;
    rebuildRows();
    endResetModel();
}

QByteArray RemoteListingModel::rawNameOf(const QString& caption) const {
    // Compares listed names, not edited captions, across all entries, filtered ones included;
    // returns the first match, or empty when none matches.
    for (int entry = 0; entry < entryCount(); ++entry)
        if (listedName(entry) == caption) return rawName(entry);
    return {};
}

int RemoteListingModel::rowOfCaption(const QString& caption) const {
    // Searches only the shown rows and compares edited captions; the provisional row is never
    // matched.
    for (int row = 0; row < int(m_rows.size()); ++row)
        if (this->caption(m_rows[size_t(row)]) == caption) return row;
    return -1;
}

QList<NamedEntry> RemoteListingModel::namedEntries() const {
    QList<NamedEntry> entries;
    entries.reserve(entryCount());
    for (int entry = 0; entry < entryCount(); ++entry) {
        const Kind k = kind(entry);
        // Leaves out the dot rows and uses the listed names, whether or not the filter shows them.
        if (k == Kind::Root || k == Kind::Up) continue;
        entries << NamedEntry{listedName(entry), k == Kind::Folder};
    }
    return entries;
}

QStringList RemoteListingModel::shownCaptions() const {
    QStringList captions;
    captions.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        captions << (isProvisionalRow(row) ? m_provisional->caption : caption(m_rows[size_t(row)]));
    return captions;
}

int RemoteListingModel::addProvisional(const QString& caption, const QIcon& icon) {
    // Only one provisional row exists at a time; a new one replaces the previous one.
    removeProvisional();
    // The provisional row always sits right after the listed rows.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_provisional = Provisional{caption, icon};
    endInsertRows();
    return row;
}

void RemoteListingModel::removeProvisional() {
    if (!m_provisional) return;
    const int row = int(m_rows.size());
    beginRemoveRows({}, row, row);
    m_provisional.reset();
    endRemoveRows();
}
