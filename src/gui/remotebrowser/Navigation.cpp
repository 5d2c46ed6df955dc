// Walking the server's folders from the icon list and the grid, and sorting the grid.
#include "core/base/Errors.h"
#include "core/browse/RemoteListing.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/RemotePath.h"
#include "core/ftp/TIdFTP.h"
#include "core/tables/DataTables.h"
#include "core/tables/Table.h"
#include "core/browse/RemoteListingModel.h"
#include "gui/remotebrowser/RemoteBrowser.h"
#include "gui/remotebrowser/RemoteFileList.h"
#include "ui_MyMenu.h"

void RemoteBrowser::openSelectedListItem() {
    // The first selected item in list order.
    const QList<int> selected = m_ui.FTPFilesList->selectedRows();
    if (selected.isEmpty()) return;
    const int entry = m_listing->entryOfRow(selected.first());
    if (entry < 0) return;
    const QString caption = m_listing->caption(entry);
    if (caption == u".") {
        ListRemoteDirectory(QStringLiteral("/"));
    } else if (caption == u"..") {
        m_session.changeFolderUp();
        ListRemoteDirectory(m_session.currentFolderText());
    } else if (m_listing->isFolder(entry)) {
        openSubFolder(entry);
    }
}

QByteArray RemoteBrowser::rawNameOf(const QString& caption) const {
    const QByteArray raw = m_listing->rawNameOf(caption);
    return raw.isEmpty() ? m_session.bytesOf(caption) : raw;
}

// The folder's own bytes go back to the server, whatever the connection's encoding makes of its text.
// The entry's own bytes, not those of the first entry with its caption: two names can read alike once
// decoded ("caf\xE9" as Latin-1 and "café" in UTF-8).
QString RemoteBrowser::openSubFolder(int entry) {
    const QString caption = m_listing->caption(entry);
    QByteArray raw = m_listing->rawName(entry);
    if (raw.isEmpty()) raw = rawNameOf(caption);
    const QString current = m_session.currentFolderText();
    const QString path = JoinRemotePath(current, caption);
    listFolder(joinRemotePath(m_session.currentFolderBytes(current), raw), path);
    return path;
}

void RemoteBrowser::openGridEntry() {
    const int row = m_ui.DBGrid->currentIndex().row();
    if (m_listing->entryOfRow(row) < 0) return;
    const QString name = m_listing->gridText(row, RemoteListingModel::NameColumn);
    const QString type = m_listing->gridText(row, RemoteListingModel::TypeColumn);
    if (name == u".") {
        ListRemoteDirectory(QStringLiteral("/"));
        FTPCurrentDirectory = m_session.currentFolderText();
    } else if (name == u"..") {
        m_session.changeFolderUp();
        ListRemoteDirectory(m_session.currentFolderText());
        FTPCurrentDirectory = m_session.currentFolderText();
    } else if (type == u"<DIR>") {
        FTPCurrentDirectory = openSubFolder(m_listing->entryOfRow(row));
        m_ui.ProcessEdit->setText(QStringLiteral("FTP Directory: ") + FTPCurrentDirectory);
    }
}

void RemoteBrowser::goUp() {
    m_session.changeFolderUp();
    ListRemoteDirectory(m_session.currentFolderText());
}

void RemoteBrowser::sortGrid(int column) {
    if (busy()) return;
    // The title sorting already turns the order round; any other starts ascending. No is the listing's
    // own order.
    const bool same = m_listing->sortColumn() >= 0 && m_sortTitle == column;
    m_sortTitle = column;
    const Qt::SortOrder order = same && m_listing->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                    : Qt::AscendingOrder;
    m_listing->sort(column, order);
    showSortOnGrid();
}

void RemoteBrowser::showLoginFolder() {
    m_session.unlessClosed([this] {
        // An FTP login shows its root; an SFTP one starts in the user's own folder, wherever that is.
        ListRemoteDirectory(m_session.isSftp() ? m_session.currentFolderText() : QStringLiteral("/"));
        FTPCurrentDirectory =
            m_session.scheme() + QStringLiteral("://") + m_session.settings().host + m_session.currentFolderText();
    });
}

void RemoteBrowser::showFolderOrLogin(const QString& path) {
    if (path.isEmpty()) return showLoginFolder();
    try {
        showFolder(path);
    } catch (const FtpReplyError& error) {
        if (error.category() != ErrorCategory::Refused || !m_session.isOpen()) throw;
        showLoginFolder();
        return;
    }
    FTPCurrentDirectory = m_session.scheme() + QStringLiteral("://") + m_session.settings().host + path;
}

void RemoteBrowser::showFolder(const QString& path) {
    m_session.unlessClosed([&] { ListRemoteDirectory(path); });
}

void RemoteBrowser::refresh() {
    m_session.unlessClosed([this] {
        if (m_session.isOpen() && !busy()) ListRemoteDirectory(m_session.currentFolderText());
    });
}
