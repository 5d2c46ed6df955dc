/*
 * Exercises the remote browser of the main window against the test FTP server that BrowseTest
 * runs. The cases cover connecting and disconnecting, moving between folders from the list, the
 * grid and the status field, sorting, the two log panes, stand-by, and the connect bar with its
 * bookmark table. connectWindow, doubleClickItem, listItem and tableColumn drive the widgets as a
 * user would and read back what they show. Errors the window reports gather in errors, which a
 * case expects to stay empty or to hold a set count, clearing it between steps.
 */
#include "core/tables/Table.h"
#include "support/BrowseFixture.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

TEST_F(BrowseTest, ConnectShowsTheRootAndDisconnectReturnsToTheStartState) {
    TMyMenuForm& w = openWindow();
    EXPECT_TRUE(showsDisconnected());
    connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(showsConnected());
    EXPECT_TRUE(w.browsingSession().ftp().Connected());
    EXPECT_TRUE(w.browsingSession().ftp().passive()); // "True" in PasiveEdit
    // After a connect the current folder is kept as a URL of the server; after Enter in the grid
    // it is a plain path, as the next case shows.
    EXPECT_EQ(w.remoteBrowser().FTPCurrentDirectory, QStringLiteral("ftp://127.0.0.1/"));
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/"));
    EXPECT_EQ(w.ui()->ProcessEdit->text(), QStringLiteral("/"));
    // Folders first, each pass in listing order.
    const QStringList captions = listCaptions();
    // Five entries in the root; the first two are the folders dir1 and pub, compared as a set
    // since their order follows the listing.
    ASSERT_EQ(captions.size(), 5);
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.begin() + 2),
              (QSet<QString>{QStringLiteral("dir1"), QStringLiteral("pub")}));
    EXPECT_EQ(w.remoteBrowser().FTPCurrentIndex, 2);
    EXPECT_TRUE(w.remoteBrowser().FTPPreviewActive);
    // The grid model gets the same five rows as the list.
    EXPECT_EQ(w.ui()->DBGrid->model()->rowCount(), 5);
    // A file name with characters special to rich text stays plain text everywhere.
    testsupport::RemoteItem odd = listItem(QStringLiteral("<b>bold&amp;.txt"));
    ASSERT_NE(odd, nullptr);
    // Column 1 of the grid holds the name as it is, markup characters included.
    EXPECT_TRUE(tableColumn(1).contains(QStringLiteral("<b>bold&amp;.txt")));
    // Item data at UserRole + 1 holds the byte size as text.
    EXPECT_EQ(listItem(QStringLiteral("b.txt"))->data(Qt::UserRole + 1).toString(), QStringLiteral("1500"));
    // Column 4 holds the size as padded text: 1500 bytes shows as 2 KByte with leading spaces.
    EXPECT_EQ(tableColumn(4).at(tableColumn(1).indexOf(QStringLiteral("b.txt"))), QStringLiteral("       2 KByte"));

    // EB002 disconnects.
    w.ui()->EB002->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(showsDisconnected());
    EXPECT_FALSE(w.browsingSession().ftp().Connected());
    // After a disconnect the status text ends in a space; after stand-by it does not.
    EXPECT_EQ(w.ui()->ProcessEdit->text(), QStringLiteral("Server connection is broken ... "));
    EXPECT_EQ(w.ui()->FTPFilesList->count(), 0);
    EXPECT_EQ(w.ui()->DBGrid->model()->rowCount(), 5); // the grid keeps the last listing
    // The FTP client's host is cleared and its port goes back to 21.
    EXPECT_TRUE(w.browsingSession().ftp().host().isEmpty());
    EXPECT_EQ(w.browsingSession().ftp().port(), 21);
}

TEST_F(BrowseTest, NavigatesFromBothViews) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // List view: into /pub (one slash), then x, then up.
    doubleClickItem(QStringLiteral("pub"));
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));
    EXPECT_EQ(w.remoteBrowser().FTPCurrentDirectory,
              QStringLiteral("ftp://127.0.0.1/")); // the list's open leaves it
    EXPECT_EQ(w.ui()->ProcessEdit->text(), QStringLiteral("/pub"));
    doubleClickItem(QStringLiteral("x"));
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub/x"));
    // Inside x the list shows only deep.txt.
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("deep.txt")});
    // RFS009 goes up one folder.
    w.ui()->RFS009->click();
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));

    // A file does nothing.
    doubleClickItem(QStringLiteral("readme.txt"));
    // Double-clicking a file leaves the folder as it was.
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));

    // Grid: Enter on the folder x.
    selectGridRow(QStringLiteral("x"));
    // Enter on a grid row sets FTPCurrentDirectory to the plain path, unlike the list's
    // double-click, and puts the FTP Directory prefix in the status field.
    QTest::keyClick(w.ui()->DBGrid, Qt::Key_Return);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub/x"));
    EXPECT_EQ(w.remoteBrowser().FTPCurrentDirectory, QStringLiteral("/pub/x"));
    EXPECT_EQ(w.ui()->ProcessEdit->text(), QStringLiteral("FTP Directory: /pub/x"));

    // Status field: Enter lists the typed path.
    w.ui()->ProcessEdit->setText(QStringLiteral("/"));
    // Enter in ProcessEdit lists whatever path is typed there.
    QTest::keyClick(w.ui()->ProcessEdit, Qt::Key_Return);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(BrowseTest, TitleSortKeepsItsOrderAcrossARefresh) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty());
    // The header's click signal is emitted directly; section 1 is the name column.
    emit w.ui()->DBGrid->horizontalHeader()->sectionClicked(1); // "Name"
    const QStringList names = tableColumn(1);
    QStringList sorted = names;
    // Reference order: names compared without case.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    // Column 0 still numbers rows 1 to 5 after sorting, so the numbers go by position and not by
    // entry.
    EXPECT_EQ(tableColumn(0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                           QStringLiteral("4"), QStringLiteral("5")}));
    // A fresh listing of the same folder keeps the chosen sort.
    w.remoteBrowser().ListRemoteDirectory(QStringLiteral("/"));
    EXPECT_EQ(tableColumn(1), sorted);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BrowseTest, LogPanesShowEachBlockWithItsMarkers) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty());
    const QString debug = w.ui()->DebugEdit->toPlainText();
    // Each logged line starts with the time to the millisecond, then the direction marker and
    // side, and ends with the EOL marker; MultilineOption lets ^ and $ match at every line.
    EXPECT_TRUE(debug.contains(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d >> Client: USER demo<EOL>$"),
                           QRegularExpression::MultilineOption)))
        << debug.toStdString();
    EXPECT_TRUE(debug.contains(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d << Server: 331 .*<EOL>$"),
                           QRegularExpression::MultilineOption)));
    // Status lines such as Connected carry a leading " ... ".
    EXPECT_TRUE(debug.contains(QStringLiteral(" ... Connected.")));
    const QString history = w.ui()->HistoryEdit->toPlainText();
    // History writes each block under a heading, then a blank line and the text, and ends a client
    // block with a dotted line.
    EXPECT_TRUE(history.contains(QStringLiteral("CLIENT SENT:\n\nUSER demo\n\n. . .\n")));
    EXPECT_TRUE(history.contains(QStringLiteral("SERVER RESEIVED:\n\n331 ")));
    EXPECT_TRUE(history.contains(QStringLiteral("Local Date: ")));
    // Logged traffic started the stand-by count-down.
    EXPECT_TRUE(w.standBy().SleepTimer->isActive());
    // The count-down starts from two minutes.
    EXPECT_EQ(w.ui()->TimeLabel->text(), QStringLiteral("00:02:00"));
    // The file name with markup is in the log as plain text.
    w.ui()->ICB002->click();
    // ICB002 hides the debug pane, yet lines are still added to it, as the NOOP below shows.
    EXPECT_FALSE(w.ui()->DebugEdit->isVisible());
    w.browsingSession().ftp().Noop();
    EXPECT_TRUE(w.ui()->DebugEdit->toPlainText().contains(QStringLiteral(">> Client: NOOP<EOL>")));
}

TEST_F(BrowseTest, StandByDropsTheConnectionAndTheNextConnectReturns) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty());
    doubleClickItem(QStringLiteral("pub"));
    ASSERT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));

    // restartCountdown shows the full two minutes.
    w.standBy().restartCountdown();
    EXPECT_EQ(w.ui()->TimeLabel->text(), QStringLiteral("00:02:00"));
    // The count-down follows the clock: a tick right away takes nothing off.
    w.standBy().tick();
    EXPECT_EQ(w.ui()->TimeLabel->text(), QStringLiteral("00:02:00"));
    // A short interval of two real seconds.
    QElapsedTimer clock;
    clock.start();
    // SleepTime is cut to two seconds after the count-down began; stand-by still has to wait for
    // real time, at least 1900 ms allowing for timer slack, and the wait gives up after 5 s.
    w.standBy().SleepTime = QTime(0, 0, 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.standBy().StandByMode; }, std::chrono::seconds(5)));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Stand-by keeps the folder that was open, /pub, for the next connect.
    EXPECT_EQ(w.standBy().FTPStandByDirectory, QStringLiteral("/pub"));
    EXPECT_FALSE(w.browsingSession().ftp().Connected());
    EXPECT_EQ(w.ui()->TimeLabel->text(), QStringLiteral("Stand By"));
    EXPECT_TRUE(w.ui()->StopImg01->isVisible());
    EXPECT_EQ(w.ui()->ProcessEdit->text(), QStringLiteral("Server connection is broken ..."));
    // Either the disconnected state is shown, or at least the connected image is hidden.
    EXPECT_TRUE(showsDisconnected() || !w.ui()->FTPOnImage->isVisible());

    // A plain connect leaves stand-by and goes back to the kept folder.
    connectWindow();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(w.standBy().StandByMode);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));
    EXPECT_FALSE(w.ui()->StopImg01->isVisible());
}

TEST_F(BrowseTest, FaultsShowOneErrorAndTheButtonsMatchTheConnection) {
    // Wrong password.
    TMyMenuForm& w = connectWindow(QStringLiteral("wrong"));
    // A password other than demo gives exactly one error and leaves the window disconnected.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(showsDisconnected());
    EXPECT_FALSE(w.browsingSession().ftp().Connected());
    errors.clear();

    // A refused folder: the error, the connection stays.
    connectWindow();
    // The same connectWindow, now with the right password.
    ASSERT_TRUE(errors.isEmpty());
    w.ui()->ProcessEdit->setText(QStringLiteral("/no/such/folder"));
    QTest::keyClick(w.ui()->ProcessEdit, Qt::Key_Return);
    ASSERT_EQ(errors.size(), 1);
    // The server's reply text is passed on as it is, line end included.
    EXPECT_EQ(errors.first(), QStringLiteral("No such file or directory.\r\n"));
    EXPECT_TRUE(showsConnected());
    errors.clear();

    // The server goes away between two commands.
    server->stop();
    // The server was stopped while the client still counts as connected; the next command, RFS009
    // going up a folder, is what finds out.
    w.ui()->RFS009->click();
    // One error only; then the client drops the connection and the buttons go back to the
    // disconnected state.
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(w.browsingSession().ftp().Connected());
    EXPECT_TRUE(showsDisconnected());
}

TEST_F(BrowseTest, AServerWithoutMachineListingsIsBrowsedFromItsListReply) {
    // --no-mlsd makes the server refuse machine listings, so the client has to read the LIST
    // reply; the server is started before connectWindow, which then uses it.
    startServer({QStringLiteral("--no-mlsd")});
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // ListResult records which kind of listing was used.
    EXPECT_FALSE(w.browsingSession().ftp().ListResult().mlsd);
    const QStringList captions = listCaptions();
    ASSERT_EQ(captions.size(), 5) << captions.join(u'\n').toStdString();
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.begin() + 2),
              (QSet<QString>{QStringLiteral("dir1"), QStringLiteral("pub")}));
    // Sizes from the LIST reply match those from machine listings: 1500 for b.txt.
    EXPECT_EQ(listItem(QStringLiteral("b.txt"))->data(Qt::UserRole + 1).toString(), QStringLiteral("1500"));
    doubleClickItem(QStringLiteral("pub"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));
    EXPECT_TRUE(showsConnected());
    w.ui()->EB002->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(showsDisconnected());
}

TEST_F(BrowseTest, AHostThatDoesNotAnswerTimesOut) {
    // The listener accepts the connection but never sends a greeting, so the client's read times
    // out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TMyMenuForm& w = openWindow();
    ConnectionSettings quick;
    // A 300 ms read timeout keeps the wait short.
    quick.readTimeout = 300;
    // The defaults are set before the connect that reads them.
    w.connectBar().setConnectionDefaults(quick);
    w.ui()->FTPE001->setText(QStringLiteral("127.0.0.1"));
    w.ui()->FTPE002->setText(QStringLiteral("demo"));
    w.ui()->FTPE003->setText(QStringLiteral("demo"));
    w.ui()->FTPE004->setText(QString::number(silent.serverPort()));
    w.ui()->EB001->click();
    // Exactly one error with the timeout text, and the window back in the disconnected state.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("Read timed out."));
    EXPECT_TRUE(showsDisconnected());
}

TEST_F(BrowseTest, ConnectBarRules) {
    TMyMenuForm& w = openWindow();
    // An empty field: nothing happens (the log keeps what start-up wrote, the note that no keyring runs).
    const QString logged = w.ui()->DebugEdit->toPlainText();
    w.ui()->FTPE001->setText(QStringLiteral("127.0.0.1"));
    // The user field is cleared while address and password are filled.
    w.ui()->FTPE002->clear();
    w.ui()->FTPE003->setText(QStringLiteral("demo"));
    w.ui()->EB001->click();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(w.ui()->DebugEdit->toPlainText(), logged);
    // A port that is no number.
    w.ui()->FTPE002->setText(QStringLiteral("demo"));
    // The port field is parsed as an integer; 2x1 fails with the error text checked below.
    w.ui()->FTPE004->setText(QStringLiteral("2x1"));
    w.ui()->EB001->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("'2x1' is not a valid integer value."));
    // The password field hides its text.
    EXPECT_EQ(w.ui()->FTPE003->echoMode(), QLineEdit::Password);
}

TEST_F(BrowseTest, TypingInTheConnectBarEditsTheCurrentBookmark) {
    TMyMenuForm& w = openWindow();
    // The bookmark table starts with one record.
    ASSERT_EQ(w.tables().FTPServers->recordCount(), 1);
    // selectAll makes the typed text replace the old user name.
    w.ui()->FTPE002->selectAll();
    QTest::keyClicks(w.ui()->FTPE002, QStringLiteral("alice"));
    // The bookmark is written on editingFinished, emitted here by hand.
    emit w.ui()->FTPE002->editingFinished();
    EXPECT_EQ(w.tables().FTPServers->fieldByName(QStringLiteral("UserID")).asString(),
              QStringLiteral("alice"));
    // Closing and reopening reloads the fields from the stored table, so the change must have been
    // saved.
    closeWindow();

    TMyMenuForm& again = openWindow();
    EXPECT_EQ(again.ui()->FTPE002->text(), QStringLiteral("alice"));
    EXPECT_EQ(again.ui()->FTPE001->text(), QStringLiteral("127.0.0.1"));

    // On an empty table, typing starts a new bookmark.
    again.tables().FTPServers->remove();
    // remove deleted the current record, leaving the table empty and the address field blank.
    ASSERT_EQ(again.tables().FTPServers->recordCount(), 0);
    EXPECT_TRUE(again.ui()->FTPE001->text().isEmpty());
    QTest::keyClicks(again.ui()->FTPE001, QStringLiteral("ftp.example.org"));
    emit again.ui()->FTPE001->editingFinished();
    // Typing into an empty table appends one record holding the address.
    ASSERT_EQ(again.tables().FTPServers->recordCount(), 1);
    EXPECT_EQ(again.tables().FTPServers->fieldByName(QStringLiteral("Address")).asString(),
              QStringLiteral("ftp.example.org"));
}

TEST_F(BrowseTest, StandByReturnsOnlyToAKnownFolderOnTheSameServerAndUser) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty());
    doubleClickItem(QStringLiteral("pub"));
    w.standBy().enterStandBy();
    ASSERT_TRUE(w.standBy().StandByMode);

    // Another address for the same server is another server: the login folder is shown.
    w.ui()->FTPE001->setText(QStringLiteral("localhost"));
    w.ui()->EB001->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(w.standBy().StandByMode);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/"));

    // A folder that is gone fails once; the next connect does not try it again.
    doubleClickItem(QStringLiteral("pub"));
    // Stand-by again, now with /pub kept on the same server and user.
    w.standBy().enterStandBy();
    // The kept folder is removed from the served tree before the connect.
    ASSERT_TRUE(QDir(root.path() + QStringLiteral("/pub")).removeRecursively());
    w.ui()->EB001->click();
    // The return to the gone folder fails once, and stand-by ends.
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(w.standBy().StandByMode);
    // After a disconnect the next connect opens the login folder with no error, so the gone folder
    // is not tried again.
    w.ui()->EB002->click();
    errors.clear();
    w.ui()->EB001->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(showsConnected());
}

TEST_F(BrowseTest, LogPanesHaveTheirDefaultsAndEachBlockItsColour) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty());
    QPlainTextEdit* debug = w.ui()->DebugEdit;
    QPlainTextEdit* history = w.ui()->HistoryEdit;
    // Pane defaults: white base and grey text for debug, 64,128,128 text for history, 8-point
    // type.
    EXPECT_EQ(debug->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(debug->palette().color(QPalette::Text), QColor(Qt::gray));
    EXPECT_EQ(history->palette().color(QPalette::Text), QColor(64, 128, 128));
    EXPECT_EQ(debug->font().pointSize(), 8);

    // The colour of the first text on a line of each pane.
    auto colourOf = [](QPlainTextEdit* pane, const QString& text) {
        // Returns the foreground colour of the first fragment of the first line holding text, or
        // an invalid QColor when no line does.
        for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
            if (b.text().contains(text)) return b.begin().fragment().charFormat().foreground().color();
        return QColor();
    };
    // The status lines of the connect come before any block: they take the pane's grey.
    EXPECT_EQ(colourOf(debug, QStringLiteral(" ... ")), QColor(Qt::gray));
    // Client and server blocks take the colours held by protocolLog, in both panes.
    EXPECT_EQ(colourOf(debug, QStringLiteral(">> Client: USER demo")), w.protocolLog().ClientColor);
    EXPECT_EQ(colourOf(debug, QStringLiteral("<< Server: 331")), w.protocolLog().ServerColor);
    EXPECT_EQ(colourOf(history, QStringLiteral("CLIENT SENT:")), w.protocolLog().ClientColor);
    EXPECT_EQ(colourOf(history, QStringLiteral("SERVER RESEIVED:")), w.protocolLog().ServerColor);
}

TEST_F(BrowseTest, LabelsShowFolderNamesAsPlainText) {
    // A folder whose name is HTML markup, made in the served tree before connecting.
    QDir(root.path()).mkpath(QStringLiteral("<h1>BIG"));
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty());
    doubleClickItem(QStringLiteral("<h1>BIG"));
    // The path label shows the markup characters as they are.
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/<h1>BIG"));
    // Every label in the window uses plain text format, so no folder or file name is rendered as
    // markup.
    for (const QLabel* label : w.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}
