#pragma once

// The remote list in window tests: items by caption, as the user sees them.

#include "core/browse/RemoteListingModel.h"
#include "core/ftp/ListParse.h"
#include "gui/remotebrowser/RemoteFileList.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <cstddef>

namespace testsupport {

// An item of the remote list; compares equal to nullptr when there is none.
class RemoteItem {
public:
    RemoteItem() = default;
    RemoteItem(RemoteFileList* list, int row)
        : m_list(list), m_index(list->model()->index(row, list->modelColumn())) {}

    QModelIndex index() const { return m_index; }
    QString text() const { return m_index.data().toString(); }
    QVariant data(int role) const { return m_index.data(role); }
    QIcon icon() const { return m_index.data(Qt::DecorationRole).value<QIcon>(); }
    void setSelected(bool selected) const {
        m_list->selectionModel()->select(m_index, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
    bool isSelected() const { return m_list->selectionModel()->isSelected(m_index); }
    const RemoteItem* operator->() const { return this; }
    bool operator==(std::nullptr_t) const { return !m_index.isValid(); }

private:
    RemoteFileList* m_list = nullptr;
    QPersistentModelIndex m_index;
};

inline RemoteItem remoteItem(RemoteFileList* list, const QString& caption) {
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, list->modelColumn()).data().toString() == caption) return RemoteItem(list, row);
    return {};
}

inline QStringList remoteCaptions(RemoteFileList* list) {
    QStringList captions;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        captions << model->index(row, list->modelColumn()).data().toString();
    return captions;
}

// Shows entries of these names in the list, as a listing would: names ending in "/" are folders.
inline void fillRemoteList(RemoteFileList* list, const QStringList& names) {
    RemoteListingModel& listing = *list->listing();
    listing.beginListing();
    int position = 2;
    for (QString name : names) {
        TIdFTPListItem entry;
        if (name.endsWith(u'/')) {
            name.chop(1);
            entry.ItemType = ditDirectory;
        }
        entry.FileName = name;
        entry.RawName = name.toUtf8();
        entry.ModifiedDate = zeroDateTime();
        listing.addEntry(entry, position++, entry.ItemType == ditDirectory ? 2 : 3);
    }
    listing.endListing(true);
    list->showListing();
}

} // namespace testsupport
