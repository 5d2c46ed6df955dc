// The remote views' right-click menu and the refresh button beside "up". Each entry runs what its button
// or key runs, and shows that key.
#include "core/browse/RemoteListing.h"
#include "core/browse/RemoteListingModel.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/TIdFTP.h"
#include "gui/common/UserAction.h"
#include "gui/remotebrowser/RemoteBrowser.h"
#include "gui/remotebrowser/RemoteFileList.h"
#include "ui_MyMenu.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QMenu>
#include <QStyle>
#include <QUrl>

// Builds the refresh button in the up button's row and the context menu shared by the file list
// and the grid. The menu mirrors existing buttons rather than repeating their logic, so each
// entry's effect and enabled state follow its button's.
void RemoteBrowser::setUpMenu() {
    // Refresh, beside the button that goes up.
    auto* refreshButton = new QToolButton(m_ui.RFS009->parentWidget());
    refreshButton->setObjectName(QStringLiteral("RemoteRefresh"));
    refreshButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    refreshButton->setAutoRaise(true);
    refreshButton->setIconSize(QSize(20, 20));
    // The button is added only when the up button's parent uses a box layout; otherwise it stays
    // an unplaced child of that parent.
    if (auto* row = qobject_cast<QBoxLayout*>(m_ui.RFS009->parentWidget()->layout()))
        row->insertWidget(row->indexOf(m_ui.RFS009) + 1, refreshButton);
    connect(refreshButton, &QToolButton::clicked, this, [this] { userAction(m_window, [this] { refreshNow(); }); });
    // It works while the up button does: connected, and no job holds the browser.
    refreshButton->setEnabled(m_ui.RFS009->isEnabled());
    m_ui.RFS009->installEventFilter(this);
    m_refreshButton = refreshButton;

    // The menu is parented to the file list, so it is deleted with it; this one menu serves both
    // views.
    m_menu = new QMenu(m_ui.FTPFilesList);
    m_menu->setObjectName(QStringLiteral("RemoteFileMenu"));
    struct Entry {
        const char* text;
        QKeySequence key;
        QAbstractButton* button; // the button it clicks, whose state it takes
    };
    const Entry entries[] = {
        {"Download", QKeySequence(Qt::Key_Return), m_ui.LFB008},
        {"Preview", QKeySequence(), m_ui.RFS003},
        {"Rename", QKeySequence(Qt::Key_F2), m_ui.RFS002},
        {"New folder", QKeySequence(), m_ui.RFS001},
        {"Permissions", QKeySequence(), nullptr},
        {"Cut", QKeySequence::Cut, m_ui.RFS004},
        {"Copy", QKeySequence::Copy, m_ui.RFS005},
        {"Paste", QKeySequence::Paste, m_ui.RFS006},
        {"Delete", QKeySequence::Delete, m_ui.RFS007},
    };
    // Pairs each button-backed action with its button; the aboutToShow handler gets a copy and
    // re-reads those buttons every time the menu opens.
    QList<std::pair<QAction*, QAbstractButton*>> buttons;
    for (const Entry& entry : entries) {
        QAction* action = m_menu->addAction(QString::fromLatin1(entry.text));
        action->setShortcut(entry.key);
        action->setShortcutVisibleInContextMenu(true);
        if (entry.button) {
            buttons.append({action, entry.button});
            // Triggering the action clicks the button, so it runs exactly what the button's own
            // clicked handlers run, with their checks.
            connect(action, &QAction::triggered, entry.button, &QAbstractButton::click);
        } else {
            // The page that shows and changes the current entry's permissions.
            connect(action, &QAction::triggered, this, [this] { m_ui.RzPageControl1->setCurrentWidget(m_ui.PermissionsPage); });
        }
    }
    m_menu->addSeparator();
    QAction* refresh = m_menu->addAction(QStringLiteral("Refresh"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutVisibleInContextMenu(true);
    connect(refresh, &QAction::triggered, this, [this] { userAction(m_window, [this] { refreshNow(); }); });
    QAction* address = m_menu->addAction(QStringLiteral("Copy address"));
    connect(address, &QAction::triggered, this, [this] {
        userAction(m_window, [this] { QApplication::clipboard()->setText(entryAddress(m_menuView)); });
    });
    // Enabled states are taken at opening rather than tracked. Permissions has no button, so this
    // handler never disables it; Refresh and Copy address need only an open session.
    connect(m_menu, &QMenu::aboutToShow, this, [=, this] {
        for (const auto& [action, button] : buttons)
            action->setEnabled(button->isEnabled());
        refresh->setEnabled(m_session.isOpen());
        address->setEnabled(m_session.isOpen());
    });
    // Both views share the menu; m_menuView records which one asked, so Copy address reads that
    // view's current entry.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_ui.FTPFilesList),
                                    static_cast<QAbstractItemView*>(m_ui.DBGrid)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            m_menuView = view;
            // For an item view the requested position is in viewport coordinates, hence the
            // mapping through the viewport.
            m_menu->popup(view->viewport()->mapToGlobal(at));
        });
    }
}

void RemoteBrowser::refreshNow() {
    // As a navigation click: ignored while a listing runs, quiet when the user disconnects meanwhile.
    if (busy() || !m_session.isOpen()) return;
    m_session.unlessClosed([this] { ListRemoteDirectory(m_session.currentFolderText()); });
}

// Builds a URL from the session's scheme, the host, the port only when it is not the protocol's
// usual one, and the current folder with the entry's name appended.
QString RemoteBrowser::entryAddress(QAbstractItemView* view) const {
    const ConnectionSettings& settings = m_session.settings();
    QString path = m_session.currentFolderText();
    // The entry the menu was opened on; the folder itself when there is none, or for "." and "..".
    const QModelIndex current = view ? view->currentIndex() : QModelIndex();
    if (current.isValid()) {
        // A grid index may sit on any column, so the name is read from that row's name column; the
        // list shows the name as its only data.
        const QString name = view == m_ui.DBGrid ? current.siblingAtColumn(RemoteListingModel::NameColumn).data().toString()
                                                 : current.data().toString();
        if (!name.isEmpty() && name != u"." && name != u"..") path = JoinRemotePath(path, name);
    }
    QUrl url;
    url.setScheme(m_session.scheme());
    url.setHost(settings.host);
    // Example: FTP on port 21 puts no port in the URL, while port 2121 gives ":2121"; SFTP leaves
    // out 22 instead.
    if (settings.port != (settings.sftp ? 22 : 21)) url.setPort(settings.port);
    url.setPath(path.startsWith(u'/') ? path : u'/' + path);
    // FullyEncoded percent-encodes characters such as spaces, so a name "a b" appears as "a%20b"
    // in the copied text.
    return url.toString(QUrl::FullyEncoded);
}
