#pragma once

#include <QListView>

class QIdentityProxyModel;
class RemoteListingModel;

// The icon list of the remote folder (FTPFilesList): a view of the listing that the grid shows too,
// through a pass-through model of its own, so the list can be emptied (at a disconnect) while the grid
// keeps the last listing. Rows are the listing's rows.
class RemoteFileList : public QListView {
    Q_OBJECT
public:
    explicit RemoteFileList(QWidget* parent = nullptr);

    // Shows the listing (again, after clear()).
    void setListing(RemoteListingModel* listing);
    void showListing();
    RemoteListingModel* listing() const { return m_listing; }
    // Empties the list; the listing and the grid keep their rows.
    void clear();
    // Rows shown.
    int count() const;
    // Selected rows, in order.
    QList<int> selectedRows() const;
    // Makes the row current and the only one selected.
    void selectOnly(int row);

private:
    QIdentityProxyModel* m_shown;
    RemoteListingModel* m_listing = nullptr;
};
