// The browsing window when the server is slow, silent or gone, and when the user acts meanwhile.
#include "support/ScriptedWindow.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>

namespace {

// The login, then a first listing whose CWD the server answers only after `seconds`.
QStringList slowFirstListing(int seconds) {
    QStringList script = scripted::loginScript();
    // The CWD is written out by hand so that a pause of the given number of seconds sits between
    // the command and its 250 reply, and the window is left waiting inside its first listing for
    // that long.
    script << QStringLiteral("C CWD /") << QStringLiteral("P %1").arg(seconds) << QStringLiteral("S 250 ok");
    // The first pass drops its first two lines, its own CWD exchange, because the delayed exchange
    // above stands in for it; the rest of that pass is kept.
    script += scripted::listingPass({scripted::fact("file", "a.txt")}).mid(2);
    // The connect lists the folder twice before its closing PWD, so a second, untouched pass
    // follows.
    script += scripted::listingPass({scripted::fact("file", "a.txt")});
    script << QStringLiteral("C PWD") << QStringLiteral("S 257 \"/\"") << QStringLiteral("P 5");
    return script;
}

// True only when all ten buttons are disabled: the nine RFS buttons and LFB008. The first enabled
// one found returns false.
bool allRemoteButtonsDisabled(const Ui::TMyMenuForm& ui) {
    for (const QToolButton* b : {ui.RFS001, ui.RFS002, ui.RFS003, ui.RFS004, ui.RFS005, ui.RFS006, ui.RFS007,
                                 ui.RFS008, ui.RFS009, ui.LFB008})
        if (b->isEnabled()) return false;
    return true;
}

} // namespace

using BrowsingFaultTest = ListingTest;

// After a normal connect the server stays silent for thirty seconds. A disconnect that waited for
// the answer to its goodbye would take that long, so the click must return well before.
TEST_F(BrowsingFaultTest, DisconnectingFromAServerThatStoppedAnsweringTakesAboutASecond) {
    connectTo({scripted::fact("file", "a.txt")}, {}, {}, {QStringLiteral("P 30")});
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    TMyMenuForm& w = *window;
    QElapsedTimer clock;
    clock.start();
    w.ui()->EB002->click();
    // Three seconds leaves room above the expected second and stays far below the thirty-second
    // silence.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The window ends fully disconnected: no open session, the connect button shown and usable,
    // and every remote button off.
    EXPECT_FALSE(w.browsingSession().isOpen());
    EXPECT_TRUE(w.ui()->EB001->isVisible() && w.ui()->EB001->isEnabled());
    EXPECT_TRUE(allRemoteButtonsDisabled(*w.ui()));
}

TEST_F(BrowsingFaultTest, ADisconnectDuringAListingIsNoErrorAndLeavesTheButtonsOff) {
    connectScript(slowFirstListing(3), [](TMyMenuForm& w) {
        // A short idle timeout lets the calls that wait on the server dispatch events, so the
        // timer below can fire while the listing waits.
        w.antiFreeze().setIdleTimeOut(50);
        // At 400 ms the three-second hold on the first CWD is still running, so the disconnect
        // arrives in the middle of the listing.
        QTimer::singleShot(400, &w, [&w] { w.ui()->EB002->click(); });
    });
    TMyMenuForm& w = *window;
    // The aborted listing must not surface as an error.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(w.browsingSession().isOpen());
    EXPECT_TRUE(w.ui()->EB001->isVisible());
    EXPECT_FALSE(w.ui()->EB002->isVisible());
    EXPECT_TRUE(allRemoteButtonsDisabled(*w.ui()));
    EXPECT_FALSE(w.ui()->FTPOnImage->isVisible());
}

TEST_F(BrowsingFaultTest, NavigationDuringARefreshIsIgnored) {
    connectScript(slowFirstListing(2), [](TMyMenuForm& w) {
        w.antiFreeze().setIdleTimeOut(50);
        // At 400 ms, inside the two-second CWD hold, the test tries a folder change, a title click
        // and a connect click while the refresh runs.
        QTimer::singleShot(400, &w, [&w] {
            w.ui()->ProcessEdit->setText(QStringLiteral("/other"));
            emit w.ui()->ProcessEdit->returnPressed();
            // A title click would re-sort the grid, but the grid still shows only a.txt
            // afterwards.
            emit w.ui()->DBGrid->horizontalHeader()->sectionClicked(1);
            // A connect click while already connected and listing must not open a second
            // connection.
            w.ui()->EB001->click();
        });
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(column(1), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(window->ui()->FTPSelectedFile->text(), QStringLiteral("/"));
    // Closing first ends the session, so its sent commands are read in full.
    closeWindow();
    const QStringList sent = server->session(0);
    EXPECT_FALSE(sent.contains(QStringLiteral("CWD /other"))) << sent.join(u'|').toStdString();
    EXPECT_EQ(server->rawTranscript().count("<end>"), 1); // the connect click made no second connection
}

TEST_F(BrowsingFaultTest, AConnectionLostDuringTheFirstListingResetsTheWindowOnce) {
    QStringList script = scripted::loginScript();
    // X after the CWD ends the conversation there, so the connection is lost inside the first
    // listing.
    script << QStringLiteral("C CWD /") << QStringLiteral("X");
    connectScript(script);
    TMyMenuForm& w = *window;
    // Exactly one error: the loss is reported once.
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(w.browsingSession().isOpen());
    EXPECT_FALSE(w.ui()->FTPOnImage->isVisible());
    // No timer is left running after the reset.
    EXPECT_FALSE(w.standBy().SleepTimer->isActive());
    EXPECT_TRUE(w.ui()->EB001->isVisible());
    EXPECT_TRUE(allRemoteButtonsDisabled(*w.ui()));
}

TEST_F(BrowsingFaultTest, ClosingTheWindowDuringAListingEndsQuietly) {
    connectScript(slowFirstListing(3), [](TMyMenuForm& w) {
        w.antiFreeze().setIdleTimeOut(50);
        // Closing the window at 400 ms, during the three-second CWD hold, must end the session
        // without an error.
        QTimer::singleShot(400, &w, [&w] { w.close(); });
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->browsingSession().isOpen());
}

TEST_F(BrowsingFaultTest, GridTitlesSortSizesDatesAndNumbersByValue) {
    // Three named files with distinct sizes and dates, plus eight z entries written as raw facts.
    // Each z entry is larger than 1500 bytes and dated 2020.
    QStringList lines{scripted::fact("file", "a", 10, "20240105000000"),
                      scripted::fact("file", "b", 1500, "20231220000000"),
                      scripted::fact("file", "c", 1, "20230301000000")};
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("type=file;size=%1;modify=20200101000000; z%2").arg(100000 + i).arg(i);
    connectTo(lines);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QHeaderView* titles = window->ui()->DBGrid->horizontalHeader();
    // As text, 100000 would sort before 1500. By value the order is c (1), a (10), b (1500), then
    // the eight z entries.
    emit titles->sectionClicked(3); // Size
    EXPECT_EQ(column(1).mid(0, 3),
              (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    emit titles->sectionClicked(4); // Date
    // The eight 2020 entries come first, so the last three rows are c (2023-03-01), b
    // (2023-12-20), a (2024-01-05).
    EXPECT_EQ(column(1).mid(8), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    emit titles->sectionClicked(0); // No: the listing's own order, numbered as listed
    QStringList numbers;
    // Eleven rows in all, three named plus eight z, numbered 1 to 11 as the server listed them.
    for (int i = 1; i <= 11; ++i)
        numbers << QString::number(i);
    EXPECT_EQ(column(0), numbers);
    EXPECT_EQ(column(1).mid(0, 3), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // -1 means no sort arrow is shown.
    EXPECT_EQ(titles->sortIndicatorSection(), -1);
}

TEST_F(BrowsingFaultTest, OpeningDotAndDotDotFromTheListAndTheGrid) {
    const QStringList lines{scripted::fact("cdir", "."), scripted::fact("pdir", ".."),
                            scripted::fact("dir", "sub")};
    // Opening "." only lists the current folder again, twice. Opening ".." sends CDUP and PWD,
    // then lists twice.
    QStringList after = scripted::listingPass(lines) + scripted::listingPass(lines); // "." in the list
    after << QStringLiteral("C CDUP") << QStringLiteral("S 250 ok") << QStringLiteral("C PWD")
          << QStringLiteral("S 257 \"/\""); // ".." in the grid
    after += scripted::listingPass(lines) + scripted::listingPass(lines);
    after << QStringLiteral("C PWD") << QStringLiteral("S 257 \"/\"") << QStringLiteral("P 5");
    connectTo(lines, {}, {}, after);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    TMyMenuForm& w = *window;
    RemoteFileList* list = w.ui()->FTPFilesList;
    // Row 0 of the list is ".", since the dot entries come first.
    list->selectOnly(0);
    emit list->doubleClicked(list->currentIndex());
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Row 1 of the grid is "..".
    w.ui()->DBGrid->selectRow(1);
    emit w.ui()->DBGrid->doubleClicked(w.ui()->DBGrid->currentIndex());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Both opens end in the root, because the CDUP is answered with "/".
    EXPECT_EQ(w.remoteBrowser().FTPCurrentDirectory, QStringLiteral("/"));
    closeWindow();
    const QStringList sent = server->session(0);
    EXPECT_FALSE(sent.join(u'|').contains(QStringLiteral("!!"))) << sent.join(u'|').toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("CDUP")), 1);
    // Six MLSD in all: two for the connect, two for "." and two for "..". The one CDUP comes from
    // ".." alone.
    EXPECT_EQ(sent.count(QStringLiteral("MLSD")), 6);
}

TEST_F(BrowsingFaultTest, AListedFolderIsOpenedByItsOwnBytes) {
    // UTF-8 bytes from a server that did not offer UTF8: the connection itself would send Latin-1.
    const QStringList lines{QStringLiteral("type=dir;size=0;modify=20240102030405; Caf\\xC3\\xA9")};
    // The connect's closing PWD comes first, before the two passes that opening the folder causes.
    QStringList after{QStringLiteral("C PWD"), QStringLiteral("S 257 \"/\"")};
    for (int pass = 0; pass < 2; ++pass)
        after << QStringLiteral("CB CWD /Caf\\xC3\\xA9") << QStringLiteral("S 250 ok")
              << scripted::listingPass({}).mid(2, 8) << QStringLiteral("C PWD")
              << QStringLiteral("R 257 \"/Caf\\xC3\\xA9\"\\r\\n");
    after << QStringLiteral("P 5");
    connectTo(lines, {}, {}, after);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    RemoteFileList* list = window->ui()->FTPFilesList;
    ASSERT_EQ(list->count(), 1);
    list->selectOnly(0);
    emit list->doubleClicked(list->currentIndex());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    closeWindow();
    const QStringList sent = server->session(0);
    EXPECT_FALSE(sent.join(u'|').contains(QStringLiteral("!!"))) << sent.join(u'|').toStdString();
}
