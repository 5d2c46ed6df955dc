// The bookmark page: grid columns, the editor, numbering, pending changes and the table's file.
#include "core/tables/Table.h"
#include "gui/bookmarks/Bookmarks.h"
#include "support/BrowseFixture.h"
#include "ui_MyMenu.h"

#include <QTest>
#include <QHeaderView>

// Fixture for the FTP Servers bookmark page; its helpers read the FTPServers table directly, so
// each test can compare what the grid and the editor did with the stored records.
class BookmarksTest : public WindowTest {
protected:
    // The open window's FTPServers table; it dereferences `window`, so it is only usable after
    // openWindow().
    TTable& table() const { return *window->tables().FTPServers; }

    // Adds one bookmark the way a user would. RzBmpButton28 starts a new record (after it the page
    // shows "New bookmark not applied"), SBE001 to SBE004 get the alias, the server, a fixed user
    // and a fixed password, and RzBmpButton26 applies it.
    void addAndApply(const char* alias, const char* server) {
        const auto* ui = window->ui();
        ui->RzBmpButton28->click();
        ui->SBE001->setText(QString::fromLatin1(alias));
        ui->SBE002->setText(QString::fromLatin1(server));
        ui->SBE003->setText(QStringLiteral("alice"));
        ui->SBE004->setText(QStringLiteral("secret"));
        ui->RzBmpButton26->click();
    }

    // Lists the records in table order as "alias:number", column 1 being the alias and column 0
    // the No column. For example, aliases one, two, three numbered 1, 2, 3 give "one:1 two:2
    // three:3".
    QString numbers() const {
        QStringList out;
        for (int row = 0; row < table().recordCount(); ++row)
            out << table().value(row, 1).toString() + u':' + table().value(row, 0).toString();
        return out.join(u' ');
    }

    // Deletes with RzBmpButton10 until no record is left; the loop ends only because each click
    // removes the current record.
    void emptyTable() {
        while (table().recordCount() > 0)
            window->ui()->RzBmpButton10->click();
    }
};

TEST_F(BookmarksTest, GridShowsTheColumnsAndHidesPasswordsUntilAsked) {
    TMyMenuForm& w = openWindow();
    QTableView* grid = w.ui()->ServersTable;
    QAbstractItemModel* model = grid->model();
    // The model has 29 columns, but only the twelve listed below are visible; the others, Password
    // among them, start hidden.
    ASSERT_EQ(model->columnCount(), 29);
    QStringList shown;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) shown << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(shown.join(u','), QStringLiteral("No,URL Alias,FTP Server Address,FTP Server IP,User ID,Port,"
                                               "Transfer Type,Use TLS,Passive,EditDate,EditTime,Protocol"));
    // Column 1 (URL Alias) has a width of 200.
    EXPECT_EQ(grid->columnWidth(1), 200);
    EXPECT_FALSE(w.ui()->VPC001->isChecked());
    EXPECT_EQ(w.ui()->SBE004->echoMode(), QLineEdit::Password);

    // VPC001 shows and hides column 5. Checking it shows the column with the header "Password",
    // and a second click hides it again. Column 5 is also the Password field index that the
    // keyring tests read from the file.
    w.ui()->VPC001->click();
    EXPECT_FALSE(grid->isColumnHidden(5));
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Password"));
    w.ui()->VPC001->click();
    EXPECT_TRUE(grid->isColumnHidden(5));
}

TEST_F(BookmarksTest, NumberingAddDeleteRefreshAndRestart) {
    TMyMenuForm& w = openWindow();
    // After the table is emptied, a delete has nothing to remove and reports the FTPServers
    // empty-dataset message through `errors`.
    emptyTable();
    w.ui()->RzBmpButton10->click();
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("FTPServers: Cannot perform this operation on an empty dataset.")});
    // Cleared, so the later check that `errors` is empty covers only the steps that follow.
    errors.clear();

    // Three adds on an empty table are numbered 1, 2, 3 in the order they were added.
    for (const char* alias : {"one", "two", "three"})
        addAndApply(alias, "ftp.example.com");
    EXPECT_EQ(numbers(), QStringLiteral("one:1 two:2 three:3"));
    // A new record that has not been applied yet shows the pending text, an empty alias and the
    // default port 21 in FTPE004.
    w.ui()->RzBmpButton28->click();
    EXPECT_EQ(w.ui()->BookmarkPendingLabel->text(), QStringLiteral("New bookmark not applied"));
    EXPECT_TRUE(w.ui()->SBE001->text().isEmpty());
    EXPECT_EQ(w.ui()->FTPE004->text(), QStringLiteral("21"));
    // Cancel removes the unapplied record, so the count stays at 3.
    w.ui()->RzBmpButton15->click(); // Cancel drops it
    EXPECT_TRUE(w.ui()->BookmarkPendingLabel->text().isEmpty());
    EXPECT_EQ(table().recordCount(), 3);

    // Selecting grid row 1 makes "two" the current record, so the delete that follows removes it.
    w.ui()->ServersTable->selectRow(1);
    EXPECT_EQ(w.ui()->SBE001->text(), QStringLiteral("two"));
    w.ui()->RzBmpButton10->click();
    addAndApply("new", "ftp.example.org");
    // The added record is numbered 3 while "three" keeps its own 3, so numbers can repeat. Refresh
    // (RzBmpButton18) then numbers the records again in their order: 1, 2, 3.
    EXPECT_EQ(numbers(), QStringLiteral("one:1 three:3 new:3"));
    w.ui()->RzBmpButton18->click();
    EXPECT_EQ(numbers(), QStringLiteral("one:1 three:2 new:3"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // After a restart the table is read back from its file with the renumbered order.
    // FTPServers.XML must have no group or other permission bits (mask 0077).
    closeWindow();
    TMyMenuForm& again = openWindow();
    EXPECT_EQ(numbers(), QStringLiteral("one:1 three:2 new:3"));
    EXPECT_EQ(int(QFile(systemFile(QStringLiteral("FTPServers.XML"))).permissions()) & 0x0077, 0);
    (void)again;
}

TEST_F(BookmarksTest, AChangeTypedInTheConnectBarShowsPendingAndRefreshDropsIt) {
    TMyMenuForm& w = openWindow();
    ASSERT_GT(table().recordCount(), 0);
    // The stored Address of the current bookmark, used to check that refresh puts it back.
    const QString before = table().fieldByName(QStringLiteral("Address")).asString();
    // Typing one character into FTPE001 marks the current bookmark as changed but not applied, and
    // its alias cell turns italic.
    QTest::keyClicks(w.ui()->FTPE001, QStringLiteral("x"));
    EXPECT_EQ(w.ui()->BookmarkPendingLabel->text(), QStringLiteral("Change not applied"));
    // recNo() is used as the grid row, which assumes the grid shows the records in table order.
    const QModelIndex cell = w.ui()->ServersTable->model()->index(table().recNo(), 1);
    EXPECT_TRUE(cell.data(Qt::FontRole).value<QFont>().italic());
    // Refresh drops the typed change: the label clears, and both the table field and FTPE001 hold
    // the stored Address again.
    w.ui()->RzBmpButton18->click();
    EXPECT_TRUE(w.ui()->BookmarkPendingLabel->text().isEmpty());
    EXPECT_EQ(table().fieldByName(QStringLiteral("Address")).asString(), before);
    EXPECT_EQ(w.ui()->FTPE001->text(), before);
}

TEST_F(BookmarksTest, EditModeAndTitleSort) {
    TMyMenuForm& w = openWindow();
    emptyTable();
    for (const char* alias : {"b", "C", "a"})
        addAndApply(alias, "ftp.example.com");
    QAbstractItemModel* model = w.ui()->ServersTable->model();
    const QModelIndex alias = model->index(0, 1);
    // Grid cells are read-only until RzBmpButton6 switches edit mode on; SEI001 reports the state.
    EXPECT_FALSE(model->flags(alias) & Qt::ItemIsEditable);
    w.ui()->RzBmpButton6->click();
    EXPECT_EQ(w.ui()->SEI001->text(), QStringLiteral("Database edit ON"));
    // In edit mode, setData on the alias cell succeeds and renames "b" to "bb".
    EXPECT_TRUE(model->setData(alias, QStringLiteral("bb")));
    w.ui()->RzBmpButton6->click();
    EXPECT_EQ(w.ui()->SEI001->text(), QStringLiteral("Database edit OFF"));

    // Clicking the alias header sorts by alias and renumbers. The result "a, bb, C" ignores case,
    // where plain code order would put "C" first. The current record goes back to the first row.
    w.ui()->ServersTable->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(numbers(), QStringLiteral("a:1 bb:2 C:3"));
    EXPECT_EQ(table().recNo(), 0);
}

class BookmarkConnectTest : public BrowseTest {
protected:
    TTable& table() const { return *window->tables().FTPServers; }
};

// A bookmark made in the editor carries its address and port to the connect bar, and the connect goes
// there; choosing a bookmark shows its own port. The shipped bookmark's port is 2121.
TEST_F(BookmarkConnectTest, ABookmarksAddressAndPortReachTheConnectBarAndTheConnect) {
    // The fresh window has only the shipped bookmark, and its port 2121 appears in both FTPE004
    // and RzEdit1. RzEdit1 is enabled, so it can be edited.
    startServer();
    TMyMenuForm& w = openWindow();
    auto* ui = w.ui();
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(ui->FTPE004->text(), QStringLiteral("2121"));
    EXPECT_EQ(ui->RzEdit1->text(), QStringLiteral("2121"));
    EXPECT_TRUE(ui->RzEdit1->isEnabled());

    // The test server's real port. The new bookmark carries it through RzEdit1, so a successful
    // connect proves the bookmark's port was used.
    const QString port = QString::number(server->port());
    ui->RzBmpButton28->click();
    ui->SBE001->setText(QStringLiteral("mine"));
    ui->SBE002->setText(QStringLiteral("127.0.0.1"));
    ui->SBE003->setText(QStringLiteral("demo"));
    ui->SBE004->setText(QStringLiteral("demo"));
    ui->RzEdit1->setText(port);
    ui->RzBmpButton26->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Applying the bookmark copies its address and port into the connect bar.
    EXPECT_EQ(ui->FTPE001->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ui->FTPE004->text(), port);

    // Changing the selected row reloads the connect bar from that bookmark: 2121 for the shipped
    // one, the server's port for the new one.
    ui->ServersTable->selectRow(0);
    EXPECT_EQ(ui->FTPE004->text(), QStringLiteral("2121"));
    ui->ServersTable->selectRow(1);
    EXPECT_EQ(ui->FTPE001->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ui->FTPE004->text(), port);
    // EB001 connects and EB002 disconnects. The session's port must equal the server's port.
    ui->EB001->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(showsConnected());
    EXPECT_EQ(w.browsingSession().ftp().port(), server->port());
    ui->EB002->click();

    // A bookmark stored with its server's address only (no connect-bar address) still shows it.
    table().edit();
    // The Address field of the current record (row 1) is cleared directly in the table. Selecting
    // row 0 and then row 1 again reloads the editor, and FTPE001 still shows the server address.
    table().fieldByName(QStringLiteral("Address")).clear();
    table().post();
    ui->ServersTable->selectRow(0);
    ui->ServersTable->selectRow(1);
    EXPECT_EQ(ui->FTPE001->text(), QStringLiteral("127.0.0.1"));
}

TEST_F(BookmarkConnectTest, ConnectWithoutAnAddressSaysSo) {
    TMyMenuForm& w = openWindow();
    auto* ui = w.ui();
    // With FTPE001 empty, connect stops with one message naming both places an address can come
    // from, and no session opens.
    ui->FTPE001->clear();
    ui->FTPE002->setText(QStringLiteral("demo"));
    ui->FTPE003->setText(QStringLiteral("demo"));
    ui->EB001->click();
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("There is no server address to connect to: type one into "
                                         "\"Address:\" or choose a bookmark on the \"FTP Servers\" page.")});
    EXPECT_FALSE(w.browsingSession().isOpen());
    EXPECT_TRUE(showsDisconnected());
}
