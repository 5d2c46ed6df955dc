// The remote views' right-click menu and the refresh button: every entry runs what its button runs and
// shows its key, and "Copy address" gives the entry's ftp:// address.
#include "support/BrowseFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

// Finds the remote views' menu by object name under the list, and its entries by exact text. entry
// gives null for a text the menu lacks.
class RemoteMenuTest : public BrowseTest {
protected:
    QMenu* menu() const { return window->ui()->FTPFilesList->findChild<QMenu*>(QStringLiteral("RemoteFileMenu")); }
    QAction* entry(const QString& text) const {
        for (QAction* action : menu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }
};

TEST_F(RemoteMenuTest, EachEntryShowsItsKeyAndRunsWhatItsButtonRuns) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_NE(menu(), nullptr);
    QStringList shown;
    // Each entry's text, with its shortcut after a tab when it has one; separators are skipped.
    for (QAction* action : menu()->actions())
        if (!action->isSeparator())
            shown << action->text() + (action->shortcut().isEmpty() ? QString() : u'\t' + action->shortcut().toString());
    EXPECT_EQ(shown, QStringList({QStringLiteral("Download\tReturn"), QStringLiteral("Preview"), QStringLiteral("Rename\tF2"),
                                  QStringLiteral("New folder"), QStringLiteral("Permissions"), QStringLiteral("Cut\tCtrl+X"),
                                  QStringLiteral("Copy\tCtrl+C"), QStringLiteral("Paste\tCtrl+V"), QStringLiteral("Delete\tDel"),
                                  QStringLiteral("Refresh\tF5"), QStringLiteral("Copy address")}));
    // Any entry that has a shortcut must also show it in the context menu.
    for (QAction* action : menu()->actions())
        EXPECT_TRUE(action->isShortcutVisibleInContextMenu() || action->shortcut().isEmpty());

    // Download: the selected file lands in the local folder.
    QTemporaryDir local;
    openLocal(local.path());
    selectRemote({QStringLiteral("b.txt")});
    // aboutToShow is emitted directly, so the entries update their enabled state without the menu
    // opening.
    emit menu()->aboutToShow();
    ASSERT_TRUE(entry(QStringLiteral("Download"))->isEnabled());
    entry(QStringLiteral("Download"))->trigger();
    // Waits up to ten seconds for the queue to go idle with all 1500 bytes of b.txt local, or for
    // an error to end the wait early.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (!w.jobQueue().busy() && QFileInfo(local.filePath(QStringLiteral("b.txt"))).size() == 1500) ||
                     !errors.isEmpty(); },
        std::chrono::seconds(10)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Refresh, from the menu and from the button beside "up": a file made on the server meanwhile shows.
    writeFile(QStringLiteral("new.txt"), "new");
    // new.txt was written on the served folder after the listing, so only a refresh can show it.
    entry(QStringLiteral("Refresh"))->trigger();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !(listItem(QStringLiteral("new.txt")) == nullptr); },
                                       std::chrono::seconds(5)));
    writeFile(QStringLiteral("newer.txt"), "newer");
    auto* refresh = w.findChild<QToolButton*>(QStringLiteral("RemoteRefresh"));
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->isEnabled());
    refresh->click();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !(listItem(QStringLiteral("newer.txt")) == nullptr); },
                                       std::chrono::seconds(5)));

    // Permissions opens the page that shows them.
    entry(QStringLiteral("Permissions"))->trigger();
    // Permissions switches the page control to the permissions page.
    EXPECT_EQ(w.ui()->RzPageControl1->currentWidget(), w.ui()->PermissionsPage);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Disconnected: only what needs no connection stays on.
    w.ui()->EB002->click();
    // After the disconnect the menu updates again before its entries are checked.
    emit menu()->aboutToShow();
    // These five need the server and must turn off. Entries not named here are not checked.
    for (const char* needsServer : {"Download", "Rename", "Delete", "Refresh", "Copy address"})
        EXPECT_FALSE(entry(QString::fromLatin1(needsServer))->isEnabled()) << needsServer;
    EXPECT_FALSE(refresh->isEnabled());
}

TEST_F(RemoteMenuTest, CopyAddressGivesTheEntrysFtpAddress) {
    // Written before connecting, in pub, with a space and a # in the name.
    writeFile(QStringLiteral("pub/a b#1.txt"), "x");
    TMyMenuForm& w = connectWindow();
    doubleClickItem(QStringLiteral("pub"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(listItem(QStringLiteral("a b#1.txt")) == nullptr); },
                                       std::chrono::seconds(5)));
    const QString address = QStringLiteral("ftp://127.0.0.1:%1").arg(server->port());
    RemoteFileList* list = w.ui()->FTPFilesList;
    list->setCurrentIndex(listItem(QStringLiteral("a b#1.txt")).index());
    // Requests the menu at the centre of the current entry, as a right-click there would, then
    // hides it and triggers the entry directly.
    emit list->customContextMenuRequested(list->visualRect(list->currentIndex()).center());
    menu()->hide();
    entry(QStringLiteral("Copy address"))->trigger();
    // A name that would end the path or start a fragment is encoded.
    EXPECT_EQ(QApplication::clipboard()->text(), address + QStringLiteral("/pub/a%20b%231.txt"));
    // From the grid too, and the folder itself when no entry is current.
    QTableView* grid = w.ui()->DBGrid;
    // With no current index in the grid, the address is that of the folder shown, /pub.
    grid->setCurrentIndex(QModelIndex());
    emit grid->customContextMenuRequested(QPoint(1, 1));
    menu()->hide();
    entry(QStringLiteral("Copy address"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), address + QStringLiteral("/pub"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(RemoteMenuTest, ServerDirectoryTurnsIntoAPathFieldThatKeepsThePathsTyped) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    auto* field = w.findChild<QLineEdit*>(QStringLiteral("RemotePathEdit"));
    ASSERT_TRUE(field);
    // The path field exists from the start but stays hidden until the folder label is clicked.
    EXPECT_FALSE(field->isVisible());
    // A label click swaps the folder label for the field, prefilled with the folder shown. Return,
    // Enter or Escape ends the edit and swaps them back.
    auto typePath = [&](const QString& path, Qt::Key end) {
        QTest::mouseClick(w.ui()->ServerDirectoryLabel, Qt::LeftButton);
        EXPECT_TRUE(field->isVisible());
        EXPECT_FALSE(w.ui()->FTPSelectedFile->isVisible());
        EXPECT_EQ(field->text(), w.ui()->FTPSelectedFile->text());
        field->setText(path);
        QTest::keyClick(field, end);
        EXPECT_FALSE(field->isVisible());
        EXPECT_TRUE(w.ui()->FTPSelectedFile->isVisible());
    };
    typePath(QStringLiteral("/pub"), Qt::Key_Return);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));
    EXPECT_FALSE(listItem(QStringLiteral("readme.txt")) == nullptr);
    typePath(QStringLiteral("/pub/x"), Qt::Key_Enter);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub/x"));
    // Esc leaves the folder as it was.
    typePath(QStringLiteral("/"), Qt::Key_Escape);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub/x"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // A folder the server refuses is said, and not kept.
    typePath(QStringLiteral("/nowhere"), Qt::Key_Return);
    EXPECT_EQ(errors.size(), 1);
    // Only the two accepted paths are kept, newest first. The path left with Escape and the
    // refused /nowhere are not kept.
    EXPECT_EQ(w.remoteBrowser().typedPaths(), QStringList({QStringLiteral("/pub/x"), QStringLiteral("/pub")}));
    // The field's completer offers the same two paths.
    EXPECT_EQ(field->completer()->model()->rowCount(), 2);
}
