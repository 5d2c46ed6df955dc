/*
 * A list view that shows the listing model through an identity proxy, so the model can be detached
 * with clear and attached again with showListing without touching the listing; the list's row
 * numbers are the model's.
 */
#include "gui/remotebrowser/RemoteFileList.h"

#include "core/browse/RemoteListingModel.h"

#include <QIdentityProxyModel>
#include <algorithm>

RemoteFileList::RemoteFileList(QWidget* parent) : QListView(parent), m_shown(new QIdentityProxyModel(this)) {
    setModel(m_shown);
}

void RemoteFileList::setListing(RemoteListingModel* listing) {
    m_listing = listing;
    showListing();
}

void RemoteFileList::showListing() {
    // Setting the same source again would reset the proxy and lose the selection and current item.
    if (m_shown->sourceModel() == m_listing) return;
    m_shown->setSourceModel(m_listing);
    if (m_listing) setModelColumn(RemoteListingModel::ItemColumn);
}

void RemoteFileList::clear() {
    m_shown->setSourceModel(nullptr);
}

int RemoteFileList::count() const {
    return m_shown->rowCount();
}

QList<int> RemoteFileList::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (index.column() == modelColumn()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RemoteFileList::selectOnly(int row) {
    const QModelIndex index = m_shown->index(row, modelColumn());
    // A row out of range leaves the selection as it is.
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}
