// The listing refresh: the remote folder into the icon list FTPFilesList and the table Permissions.
#include "core/browse/RemoteListing.h"
#include "core/browse/RemoteListingModel.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/ListParse.h"
#include "core/ftp/TIdFTP.h"
#include "core/remote/RemoteSession.h"
#include "core/tables/DataTables.h"
#include "core/tables/Table.h"
#include "gui/common/Guard.h"
#include "gui/remotebrowser/RemoteBrowser.h"
#include "gui/remotebrowser/RemoteFileList.h"
#include "ui_MyMenu.h"

#include <QHash>

void RemoteBrowser::loadIcons() {
    TTable* catalogue = m_tables.FileInfo;
    FTPImageList.clear();
    const int count = catalogue->recordCount();
    FTPImageList.reserve(count);
    catalogue->first();
    for (int p = 0; p < count; ++p) {
        FTPImageList.insert(
            p, QPixmap::fromImage(catalogue->fieldByName(QStringLiteral("Pictures48x48")).picture()));
        catalogue->next();
    }
    catalogue->first();
    QList<QIcon> icons;
    icons.reserve(FTPImageList.size());
    for (const QPixmap& pixmap : FTPImageList)
        icons << QIcon(pixmap);
    m_listing->setIcons(std::move(icons));
    DirectoryFirst = true;
}

void RemoteBrowser::ListRemoteDirectory(const QString& path) {
    FTPPreviewActive = false;
    if (!m_session.isOpen()) return;
    listFolder(m_session.bytesOf(path), path);
}

void RemoteBrowser::listFolder(const QByteArray& rawPath, const QString& path) {
    FTPPreviewActive = false;
    if (!m_session.isOpen()) return;
    const bool nested = m_refreshing;
    m_refreshing = true;
    if (!nested) emit busyChanged(true);
    runThenAlways([&] { refreshViews(rawPath, path); },
                  [&] {
                      if (nested) return;
                      m_refreshing = false;
                      emit busyChanged(false);
                  });
    FTPPreviewActive = true;
    m_ui.FTPSelectedFile->setText(path);
    emit folderChanged(path);
}

void RemoteBrowser::refreshViews(const QByteArray& rawPath, const QString& path) {
    m_ui.ProcessEdit->setText(path);
    // The listing lives in the model; the table holds no copy of it.
    TTable* permissions = m_tables.Permissions;
    if (permissions->active()) {
        permissions->emptyDataSet();
        permissions->first();
    }
    m_ui.FTPFilesList->showListing();
    // The model is filled between these two on every way out, so both views always show what was added.
    m_listing->beginListing();
    runThenAlways(
        [&] {
            if (m_session.isSftp()) {
                addSessionListing(rawPath);
            } else if (DirectoryFirst) {
                addListingPass(rawPath, true, true);
                addListingPass(rawPath, false, false);
            } else {
                addListingPass(rawPath, false, true);
                addListingPass(rawPath, true, false);
            }
        },
        [&] { m_listing->endListing(m_numberFromOne); });
    // The first entry is current (the grid's and the permission page's), none selected.
    if (m_listing->rowCount() > 0) {
        m_ui.DBGrid->selectionModel()->setCurrentIndex(m_listing->index(0, RemoteListingModel::NameColumn),
                                                       QItemSelectionModel::NoUpdate);
        m_ui.FTPFilesList->selectionModel()->setCurrentIndex(
            m_ui.FTPFilesList->model()->index(0, RemoteListingModel::ItemColumn), QItemSelectionModel::NoUpdate);
    }
}

QStringList RemoteBrowser::catalogueExtensions() const {
    QStringList extensions;
    TTable* catalogue = m_tables.FileInfo;
    if (!catalogue->active()) return extensions;
    const int count = catalogue->recordCount();
    extensions.reserve(count);
    for (int row = 0; row < count; ++row)
        extensions << catalogue->value(row, 1).toString();
    return extensions;
}

// A session that lists without "." and ".." and with modes as numbers: one listing, folders and files
// added in the order the window shows them.
void RemoteBrowser::addSessionListing(const QByteArray& rawPath) {
    RemoteSession& remote = m_session.remote();
    remote.changeFolder(rawPath);
    const QList<RemoteEntry> entries = remote.list(QByteArray());
    m_ui.ProcessEdit->setText(m_session.currentFolderText());
    m_numberFromOne = true;
    const QStringList extensions = catalogueExtensions();
    QHash<QString, int> iconOfExtension;
    int listIndex = 0;
    for (const bool folders : {DirectoryFirst, !DirectoryFirst}) {
        for (qsizetype p = 0; p < entries.size(); ++p) {
            const RemoteEntry& entry = entries[p];
            const bool isFolder = entry.kind == RemoteEntry::Kind::Folder;
            if (isFolder != folders) continue;
            int image = 2;
            if (!isFolder) {
                const QString name = remote.nameText(entry.name);
                const QString key = fileExtensionKey(name);
                auto found = iconOfExtension.constFind(key);
                if (found == iconOfExtension.cend())
                    found = iconOfExtension.insert(key, fileIconIndex(name, extensions));
                image = *found;
            }
            // Numbered all (the listing has no "." and ".." to leave out), in the window's order.
            m_listing->addEntry(entry, int(p) + 2, image);
            ++listIndex;
        }
    }
    FTPCurrentIndex = listIndex;
}

void RemoteBrowser::addListingPass(const QByteArray& rawPath, bool folders, bool first) {
    TIdFTP& ftp = m_session.ftp();
    int listIndex = first ? 0 : FTPCurrentIndex;
    ftp.ChangeDir(rawPath);
    ftp.List(nullptr, QString(), true);
    m_ui.ProcessEdit->setText(m_session.currentFolderText());

    const QStringList extensions = catalogueExtensions();
    // Each pass lists the folder anew; the numbering follows the listing of the first pass. The entries
    // are parsed as they are added, so a large folder's listing is never held parsed as a whole.
    if (first) {
        bool dots = false;
        ftp.forEachListedEntry([&](const TIdFTPListItem& e) { dots = dots || e.FileName == u"." || e.FileName == u".."; });
        m_numberFromOne = !dots;
    }
    // A folder's files share few extensions: each one's icon is looked up in the catalogue once.
    QHash<QString, int> iconOfExtension;
    const auto fileIcon = [&](const QString& name) {
        const QString key = fileExtensionKey(name);
        auto found = iconOfExtension.constFind(key);
        if (found == iconOfExtension.cend()) found = iconOfExtension.insert(key, fileIconIndex(name, extensions));
        return *found;
    };
    int p = -1; // the entry's position in the listing
    ftp.forEachListedEntry([&](const TIdFTPListItem& entry) {
        ++p;
        const bool isFolder = entry.ItemType == ditDirectory;
        if (isFolder != folders) return;
        const int image = isFolder ? (entry.FileName == u"." ? 0 : entry.FileName == u".." ? 1 : 2)
                                   : fileIcon(entry.FileName);
        m_listing->addEntry(entry, p, image);
        ++listIndex;
    });
    if (first) FTPCurrentIndex = listIndex;
}
