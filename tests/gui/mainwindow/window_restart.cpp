// What the window keeps from one run to the next: each test closes the window and opens a new one with
// the same XDG folders, as a restart does.
#include "core/ftp/ConnectBarText.h"
#include "core/ftp/ConnectionSettings.h"
#include "core/tables/Table.h"
#include "gui/settings/Settings.h"
#include "support/BrowseFixture.h"
#include "ui_MyMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QSplitter>
#include <QTest>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a settings file that was
// never written reads as containing nothing instead of failing the test.
QByteArray fileContent(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class RestartTest : public BrowseTest {
protected:
    // Only one window exists at a time: the old one is closed before the new one opens, and the
    // tests go on using `window` as the new one.
    TMyMenuForm& restart() {
        closeWindow();
        return openWindow();
    }

    // A bookmark of the test server, made in the editor and applied; the connect bar shows it.
    void addServerBookmark(TlsMode tls) {
        // Fills the editor with the server's address, the demo login and the running server's
        // port, then clicks the second button to apply; startServer must have run first, since the
        // port is read from `server`.
        auto* ui = window->ui();
        ui->RzBmpButton28->click();
        ui->SBE001->setText(QStringLiteral("test server"));
        ui->SBE002->setText(QStringLiteral("127.0.0.1"));
        ui->SBE003->setText(QStringLiteral("demo"));
        ui->SBE004->setText(QStringLiteral("demo"));
        ui->RzEdit1->setText(QString::number(server->port()));
        // tlsModeIndex maps the mode to the combo's row, so the test and the combo agree on which
        // row is which mode.
        ui->SBE008->setCurrentIndex(tlsModeIndex(tls));
        ui->RzBmpButton26->click();
    }

    // Selects the bookmark's row, then types port 1 into the bar; a later connection that reaches
    // the server shows the saved port was used, not the bar's text.
    void chooseBookmark(int row) {
        window->ui()->ServersTable->selectRow(row);
        // Another port typed since: the bookmark's own is what counts.
        window->ui()->FTPE004->setText(QStringLiteral("1"));
    }

    // The remote folder as the header shows it; the bookmark test compares it with "/" and
    // "/pub/x".
    QString shownFolder() const { return window->ui()->FTPSelectedFile->text(); }
};

TEST_F(RestartTest, EverySettingComesBackAndRestoreDefaultsPutsBackThePagesValues) {
    auto* ui = openWindow().ui();
    // ICB001 starts checked (the defaults below expect it so), so one click leaves it unchecked
    // and SelectPanel hidden after the restart.
    ui->ICB001->click();
    ui->KeepTransferConnection->click();
    ui->SimultaneousTransfers->setValue(4);
    ui->WhenFileExists->setCurrentText(QStringLiteral("Resume"));
    ui->RzComboBox8->setCurrentIndex(tlsModeIndex(TlsMode::Explicit));
    ui->RzEdit9->setText(QStringLiteral("30000"));
    // QLineEdit::setText does not emit editingFinished, so the signal is emitted by hand to make
    // the timeout take effect.
    ui->RzEdit9->editingFinished();
    ui->TransferEdit->setCurrentText(QStringLiteral("Binary"));
    ui->MinEdit->setValue(5);
    ui->PreviewAddressEdit->setText(QStringLiteral("http://www.example.org/"));
    ui->ProxyEdit001->setText(QStringLiteral("proxy.example.org"));
    ui->ProxyEdit002->setText(QStringLiteral("puser"));
    ui->ProxyEdit003->setText(QStringLiteral("proxy-secret"));
    ui->ProxyEdit004->setCurrentText(QStringLiteral("User Host FireWall ID"));
    ui->ProxyEdit005->setText(QStringLiteral("8021"));
    // The proxy fields are checked later as in force, not only as shown, so they are applied
    // before the window closes.
    ui->ApplayProxy->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    ui = restart().ui();
    EXPECT_FALSE(ui->ICB001->isChecked());
    EXPECT_TRUE(ui->SelectPanel->isHidden());
    EXPECT_TRUE(ui->KeepTransferConnection->isChecked());
    EXPECT_EQ(ui->SimultaneousTransfers->value(), 4);
    EXPECT_EQ(ui->WhenFileExists->currentText(), QStringLiteral("Resume"));
    EXPECT_EQ(ui->RzEdit9->text(), QStringLiteral("30000"));
    EXPECT_EQ(ui->TransferEdit->currentText(), QStringLiteral("Binary"));
    EXPECT_EQ(ui->MinEdit->value(), 5);
    EXPECT_EQ(ui->PreviewAddressEdit->text(), QStringLiteral("http://www.example.org/"));
    EXPECT_EQ(ui->ProxyEdit001->text(), QStringLiteral("proxy.example.org"));
    EXPECT_EQ(ui->ProxyEdit004->currentText(), QStringLiteral("User Host FireWall ID"));
    // In force as well as shown: the connection settings and the proxy applied last run.
    const ConnectionSettings& kept = window->settings().connectionSettings();
    EXPECT_TRUE(kept.keepTransferConnectionOpen);
    EXPECT_EQ(kept.simultaneousTransfers, 4);
    EXPECT_EQ(kept.whenFileExists, WhenFileExists::Resume);
    EXPECT_EQ(kept.tls, TlsMode::Explicit);
    EXPECT_EQ(kept.readTimeout, 30000);
    EXPECT_EQ(kept.proxy.Host, QStringLiteral("proxy.example.org"));
    EXPECT_EQ(kept.proxy.UserName, QStringLiteral("puser"));
    EXPECT_EQ(kept.proxy.ProxyType, fpcmUserHostFireWallID);
    EXPECT_EQ(kept.proxy.Port, 8021);
    // The proxy password is not in the settings file.
    EXPECT_FALSE(fileContent(settingsFile()).contains("proxy-secret"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    ui->RestoreDefaults->click();
    // The first pass checks the values right after RestoreDefaults; the restart at the end of each
    // pass makes the second pass check what the next run loads, so the defaults must also have
    // been saved.
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(ui->ICB001->isChecked());
        EXPECT_FALSE(ui->SelectPanel->isHidden());
        EXPECT_FALSE(ui->KeepTransferConnection->isChecked());
        EXPECT_EQ(ui->SimultaneousTransfers->value(), 1);
        EXPECT_EQ(ui->WhenFileExists->currentText(), QStringLiteral("Ask"));
        // Row 0 of the TLS combo is the row that goes with TlsMode::None, checked below.
        EXPECT_EQ(ui->RzComboBox8->currentIndex(), 0);
        EXPECT_EQ(ui->RzEdit9->text(), QStringLiteral("60000"));
        EXPECT_EQ(ui->TransferEdit->currentText(), QStringLiteral("ASCII"));
        EXPECT_EQ(ui->MinEdit->value(), 2);
        EXPECT_TRUE(ui->ProxyEdit001->text().isEmpty());
        EXPECT_TRUE(ui->ProxyEdit003->text().isEmpty());
        EXPECT_EQ(ui->ProxyEdit004->currentText(), QStringLiteral("Custom Proxy"));
        const ConnectionSettings& now = window->settings().connectionSettings();
        EXPECT_EQ(now.simultaneousTransfers, 1);
        EXPECT_EQ(now.tls, TlsMode::None);
        EXPECT_EQ(now.proxy, TIdFtpProxySettings{});
        ui = restart().ui(); // and the defaults are what the next run starts with
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(RestartTest, AFileThatCannotBeTrustedIsReportedOnceAndLeavesTheDefaults) {
    // Three files the window must not take as they are: a newer Version with an unknown key, an
    // unclosed section header, and an out-of-range value; each string is the text expected exactly
    // once in DebugEdit.
    const std::pair<QByteArray, QString> cases[] = {
        {"[General]\nVersion=9\n[Settings]\nSimultaneousTransfers=5\nFuture=1\n",
         QStringLiteral("newer version")},
        {"[General]\nVersion=1\n[Settings\nSimultaneousTransfers=5\n", QStringLiteral("is damaged")},
        {"[General]\nVersion=1\n[Settings]\nSimultaneousTransfers=99\nMinEdit=7\n",
         QStringLiteral("(Settings/SimultaneousTransfers)")}};
    for (const auto& [content, said] : cases) {
        // The window is closed before the file is written, so the next openWindow reads this
        // content.
        closeWindow();
        // The settings folder is created in case nothing has written there yet.
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        auto* ui = openWindow().ui();
        // SimultaneousTransfers comes back as 1 in every case: the 5 sits in a rejected file in
        // the first two, and 99 is out of range in the third.
        EXPECT_EQ(ui->SimultaneousTransfers->value(), 1) << said.toStdString();
        EXPECT_EQ(ui->DebugEdit->toPlainText().count(said), 1) << ui->DebugEdit->toPlainText().toStdString();
        // Values that do fit are taken from a file that can be read.
        EXPECT_EQ(ui->MinEdit->value(), content.contains("MinEdit") ? 7 : 2);
        ui->SimultaneousTransfers->setValue(2);
        // After a change, the newer-version file must still hold its unknown key and its version
        // number, not be rewritten as an older file.
        if (content.contains("Future")) {
            const QByteArray after = fileContent(settingsFile());
            EXPECT_TRUE(after.contains("Future=1"));
            EXPECT_TRUE(after.contains("Version=9"));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(RestartTest, WindowPlaceSplitsAndLocalFolderComeBack) {
    QTemporaryDir local;
    TMyMenuForm* w = &openWindow();
    w->setGeometry(120, 90, 1100, 700);
    auto* split = w->findChild<QSplitter*>(QStringLiteral("Splitter7"));
    ASSERT_TRUE(split);
    QList<int> sizes = split->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The second pane is asked for 100 pixels and the first gets the rest; the sizes are read back
    // because the splitter may adjust a request, and the adjusted list is what must return.
    sizes = {sizes[0] + sizes[1] - 100, 100};
    split->setSizes(sizes);
    sizes = split->sizes();
    openLocal(local.path());

    w = &restart();
    EXPECT_EQ(w->geometry(), QRect(120, 90, 1100, 700));
    EXPECT_EQ(w->findChild<QSplitter*>(QStringLiteral("Splitter7"))->sizes(), sizes);
    EXPECT_EQ(w->localPanel().LocalCurrentDirectory, local.path());

    // A folder that is gone leaves the panel where it starts.
    const QString path = local.path();
    // The stored folder is deleted between runs, so the next window must start somewhere other
    // than that path.
    local.remove();
    w = &restart();
    EXPECT_NE(w->localPanel().LocalCurrentDirectory, path);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(RestartTest, ABookmarkConnectsAsSavedAndOpensItsLastFolderWhileItIsThere) {
    startServer();
    openWindow();
    addServerBookmark(TlsMode::Explicit);
    // The current record after applying is the new bookmark, so its row is the one chosen in each
    // later run.
    const int row = window->tables().FTPServers->recNo();
    chooseBookmark(row);
    QTableView* grid = window->ui()->ServersTable;
    // A double click on a cell of the row connects; the next runs use Return on the table instead,
    // covering both ways in.
    emit grid->doubleClicked(grid->model()->index(row, 1));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_TRUE(window->browsingSession().isOpen());
    EXPECT_EQ(window->browsingSession().ftp().port(), server->port());
    EXPECT_EQ(window->browsingSession().settings().tls, TlsMode::Explicit);
    EXPECT_EQ(shownFolder(), QStringLiteral("/"));
    // Opening /pub/x makes it the folder the bookmark should reopen next run.
    window->remoteBrowser().showFolder(QStringLiteral("/pub/x"));

    restart();
    chooseBookmark(row);
    QTest::keyClick(window->ui()->ServersTable, Qt::Key_Return);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(shownFolder(), QStringLiteral("/pub/x"));
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("deep.txt")))
        << listCaptions().join(u',').toStdString();

    // The folder is gone by the next run: the login folder instead, without an error.
    restart();
    // The folder is removed on the server after the restart and before connecting, so the stored
    // path still names it when the connection starts.
    ASSERT_TRUE(QDir(root.path() + QStringLiteral("/pub/x")).removeRecursively());
    chooseBookmark(row);
    QTest::keyClick(window->ui()->ServersTable, Qt::Key_Return);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(shownFolder(), QStringLiteral("/"));
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("a.txt")));
}

TEST_F(RestartTest, EnterInEachConnectBarFieldConnectsAndTheAddressIsOfferedNextRun) {
    openWindow();
    auto* ui = window->ui();
    // Return is pressed in each of the four fields in turn; all four are refilled every pass, and
    // the server is started on the first pass only.
    for (QLineEdit* field : {ui->FTPE001, ui->FTPE002, ui->FTPE003, ui->FTPE004}) {
        ui->FTPE001->setText(QStringLiteral("127.0.0.1"));
        ui->FTPE002->setText(QStringLiteral("demo"));
        ui->FTPE003->setText(QStringLiteral("demo"));
        if (!server) startServer();
        ui->FTPE004->setText(QString::number(server->port()));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(window->browsingSession().isOpen()) << field->objectName().toStdString();
        ui->EB002->click();
    }
    ui = restart().ui();
    QCompleter* recent = ui->FTPE001->completer();
    ASSERT_TRUE(recent);
    // Four connections to one address leave a single entry: repeats are not added twice.
    EXPECT_EQ(recent->model()->rowCount(), 1);
    EXPECT_EQ(recent->model()->index(0, 0).data().toString(), QStringLiteral("127.0.0.1"));
    auto* dropDown = ui->FTPE001->findChild<QAction*>(QStringLiteral("RecentAddresses"));
    ASSERT_TRUE(dropDown);
    EXPECT_TRUE(dropDown->isEnabled());

    // Picked from the drop-down, an address is typed into the current bookmark like any other.
    ui->FTPE001->clear();
    dropDown->trigger();
    ASSERT_TRUE(recent->popup()->isVisible());
    QAbstractItemView* list = recent->popup();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(ui->FTPE001->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(window->tables().FTPServers->fieldByName(QStringLiteral("Address")).asString(),
              QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
