// The remote list and the grid as two views of one listing: the one sort, the name filter and the keys.
#include "support/BrowseFixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>
#include <sys/time.h>

namespace {

void setModified(const QString& path, int year) {
    const QDateTime at(QDate(year, 3, 1), QTime(12, 0), QTimeZone::utc());
    // utimes takes the access time first and the modification time second. Both get the same whole
    // second.
    const timeval times[2] = {{time_t(at.toSecsSinceEpoch()), 0}, {time_t(at.toSecsSinceEpoch()), 0}};
    ::utimes(path.toLocal8Bit().constData(), times);
}

} // namespace

// Adds c.log (300 bytes) and d (50 bytes) to the served folder and dates the five files a year
// apart, so that name, size, date and type each give a different order. The helpers read the grid
// and the list back for comparison, relying on both showing one listing.
class ListViewTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        writeFile(QStringLiteral("c.log"), QByteArray(300, 'c'));
        writeFile(QStringLiteral("d"), QByteArray(50, 'd'));
        // Sizes and dates that order the files differently for each key.
        const std::pair<const char*, int> years[] = {
            {"a.txt", 2020}, {"b.txt", 2019}, {"<b>bold&amp;.txt", 2022}, {"c.log", 2021}, {"d", 2018}};
        // The years run d 2018, b.txt 2019, a.txt 2020, c.log 2021 and the bold name 2022, which
        // is the ascending date order the sort test expects.
        for (const auto& [name, year] : years)
            setModified(root.filePath(QString::fromUtf8(name)), year);
    }

    // The files the grid shows, in its order.
    QStringList gridFiles() const {
        QStringList files;
        // Only rows whose type column reads File are kept. The folders dir1 and pub drop out, so
        // the sort cases list files alone.
        const QStringList names = tableColumn(1), types = tableColumn(2);
        for (qsizetype i = 0; i < names.size(); ++i)
            if (types[i] == u"File") files << names[i];
        return files;
    }

    QStringList listFiles() const {
        // The list's files, picked by the kind each item holds, in the list's own order. It checks
        // that a sort survives a refresh.
        QStringList files;
        for (const QString& caption : listCaptions())
            if (listItem(caption)->data(RemoteKindRole).toString() == u"Files") files << caption;
        return files;
    }

    QSet<QString> shown() const {
        // Captions as a set, for checks where order does not matter.
        const QStringList captions = listCaptions();
        return QSet<QString>(captions.begin(), captions.end());
    }

    // Null when no line edit of that name exists, which the filter test asserts against.
    QLineEdit* filterBox() const { return window->findChild<QLineEdit*>(QStringLiteral("RemoteFilterEdit")); }

    // Makes the entry current (and the only one selected) in the view, which gets the focus.
    void makeCurrent(QAbstractItemView* view, const QString& caption) {
        // The row is looked up in the grid's name column and used in either view. This holds only
        // because both views show the listing in one order.
        const int row = int(tableColumn(1).indexOf(caption));
        ASSERT_GE(row, 0) << caption.toStdString();
        const int column = view == window->ui()->DBGrid ? 1 : window->ui()->FTPFilesList->modelColumn();
        // ClearAndSelect drops any earlier selection, so the entry is the only one selected.
        view->selectionModel()->setCurrentIndex(view->model()->index(row, column),
                                                QItemSelectionModel::ClearAndSelect);
        view->setFocus();
    }

    // Rows selected, counted in the column the list shows.
    int selectedCount(QAbstractItemView* view) const {
        // selectedIndexes gives one index per selected cell, so counting a single column turns
        // cells into rows: a fully selected grid row counts once.
        const int column = view == window->ui()->DBGrid ? 1 : window->ui()->FTPFilesList->modelColumn();
        int count = 0;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            count += index.column() == column;
        return count;
    }

    QString currentCaption(QAbstractItemView* view) const {
        const QModelIndex current = view->currentIndex();
        // Reads the caption from the list's model column even for the grid. The result is empty
        // when nothing is current.
        return current.isValid() ? current.siblingAtColumn(window->ui()->FTPFilesList->modelColumn()).data().toString()
                                 : QString();
    }
};

TEST_F(ListViewTest, EachTitleSortsBothViewsUpAndDownWithAnArrow) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QHeaderView* titles = w.ui()->DBGrid->horizontalHeader();
    EXPECT_EQ(titles->sortIndicatorSection(), -1); // the listing's order: no arrow
    const QString bold = QStringLiteral("<b>bold&amp;.txt");
    // Each case is a title and the files' ascending order under it. By size the bold name and
    // a.txt come first, then d (50), c.log (300) and b.txt (1500). By type, d with no extension
    // precedes log and txt, and the three txt files keep name order.
    struct Case {
        int column;
        QStringList ascending;
    } cases[] = {
        {1, {bold, QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.log"), QStringLiteral("d")}},
        {3, {bold, QStringLiteral("a.txt"), QStringLiteral("d"), QStringLiteral("c.log"), QStringLiteral("b.txt")}},
        {4, {QStringLiteral("d"), QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral("c.log"), bold}},
        {2, {QStringLiteral("d"), QStringLiteral("c.log"), bold, QStringLiteral("a.txt"), QStringLiteral("b.txt")}},
    };
    for (const Case& c : cases) {
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        // The first click on a title sorts ascending and the next click on it descending, so the
        // pairs are checked in that order.
        for (const auto& [order, expected] : {std::pair{Qt::AscendingOrder, c.ascending},
                                             std::pair{Qt::DescendingOrder, descending}}) {
            emit titles->sectionClicked(c.column);
            EXPECT_EQ(gridFiles(), expected) << c.column << " " << order;
            EXPECT_EQ(listCaptions(), tableColumn(1)) << c.column << " " << order; // one order in both views
            EXPECT_EQ(titles->sortIndicatorSection(), c.column);
            EXPECT_EQ(titles->sortIndicatorOrder(), order);
        }
    }
    // The sort stays through a refresh.
    w.remoteBrowser().ListRemoteDirectory(QStringLiteral("/"));
    // The last click left the type column descending, the reverse of d, c.log, bold, a.txt, b.txt.
    // The re-listed list keeps that order.
    EXPECT_EQ(listFiles(), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt"), bold,
                                        QStringLiteral("c.log"), QStringLiteral("d")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ListViewTest, TheFilterNarrowsBothViewsAndEscapeClearsIt) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QLineEdit* filter = filterBox();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Filter"));
    EXPECT_TRUE(filter->isVisible());
    const QStringList all = listCaptions();
    // Seven entries: the five files plus the folders dir1 and pub.
    ASSERT_EQ(all.size(), 7);

    filter->setFocus();
    // The match ignores case, so TXT keeps the three .txt names.
    QTest::keyClicks(filter, QStringLiteral("TXT"));
    const QStringList txt{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("<b>bold&amp;.txt")};
    EXPECT_EQ(shown(), QSet<QString>(txt.begin(), txt.end()));
    EXPECT_EQ(tableColumn(1), listCaptions());
    // A folder entered keeps the filter: pub holds readme.txt and the folder x.
    doubleClickItem(QStringLiteral("a.txt")); // a file: nothing happens
    filter->clear();
    // Of the seven names only pub contains u.
    QTest::keyClicks(filter, QStringLiteral("u"));
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("pub")});
    doubleClickItem(QStringLiteral("pub"));
    ASSERT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/pub"));
    // The filter u stays on in /pub, and neither readme.txt nor x contains u, so the list is
    // empty.
    EXPECT_TRUE(listCaptions().isEmpty()) << listCaptions().join(u',').toStdString();

    // Escape in the box clears it, which brings back both entries of /pub.
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(filter->text().isEmpty());
    EXPECT_EQ(shown(), (QSet<QString>{QStringLiteral("readme.txt"), QStringLiteral("x")}));
    EXPECT_EQ(tableColumn(1).size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ListViewTest, EnterBackspaceAltUpAndF5WalkTheServerFromBothViews) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QAbstractItemView* list = w.ui()->FTPFilesList;
    QAbstractItemView* grid = w.ui()->DBGrid;
    struct Case {
        const char* what;
        QAbstractItemView* view;
        const char* current; // made current first; empty: the view as it is
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* folder; // shown afterwards
    } cases[] = {
        {"Enter in the list", list, "pub", Qt::Key_Return, Qt::NoModifier, "/pub"},
        {"Enter on the keypad in the list", list, "x", Qt::Key_Enter, Qt::KeypadModifier, "/pub/x"},
        {"Backspace in the list", list, "", Qt::Key_Backspace, Qt::NoModifier, "/pub"},
        {"Alt+Up in the list", list, "", Qt::Key_Up, Qt::AltModifier, "/"},
        {"Enter in the grid", grid, "dir1", Qt::Key_Return, Qt::NoModifier, "/dir1"},
        {"Backspace in the grid", grid, "", Qt::Key_Backspace, Qt::NoModifier, "/"},
        {"Enter in the grid", grid, "pub", Qt::Key_Return, Qt::NoModifier, "/pub"},
        {"Alt+Up in the grid", grid, "", Qt::Key_Up, Qt::AltModifier, "/"},
    };
    // The cases run in order on one session, each starting in the folder the previous one left.
    // They go to /pub, then /pub/x, back up to /pub and to /, then into dir1 and out, and into pub
    // and up again.
    for (const Case& c : cases) {
        // An empty current leaves the view's current entry as it is, so Backspace and Alt+Up act
        // on the folder alone.
        if (*c.current) makeCurrent(c.view, QString::fromUtf8(c.current));
        c.view->setFocus();
        QTest::keyClick(c.view, c.key, c.modifiers);
        EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QString::fromUtf8(c.folder)) << c.what;
        EXPECT_TRUE(errors.isEmpty()) << c.what << ": " << errors.join(u'\n').toStdString();
    }

    // F5 lists the folder again, in either view.
    writeFile(QStringLiteral("new.txt"), "new");
    // The last case left the views in /, the folder writeFile adds to, so the refresh must show
    // the new file.
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("new.txt")));
    writeFile(QStringLiteral("newer.txt"), "newer");
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_TRUE(tableColumn(1).contains(QStringLiteral("newer.txt")));
    // F5 lists again in place and leaves the folder at /.
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ListViewTest, EnterOnAFileDownloadsItIntoTheLocalFolder) {
    QTemporaryDir local;
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The local side shows the temporary folder, where the downloads land.
    openLocal(local.path());
    struct Case {
        QAbstractItemView* view;
        const char* file;
        QByteArray content;
    } cases[] = {{w.ui()->FTPFilesList, "b.txt", QByteArray(1500, 'b')}, {w.ui()->DBGrid, "c.log", QByteArray(300, 'c')}};
    // One file from each view: b.txt of 1500 bytes from the list and c.log of 300 from the grid.
    for (const Case& c : cases) {
        makeCurrent(c.view, QString::fromUtf8(c.file));
        QTest::keyClick(c.view, Qt::Key_Return);
        const QString target = local.filePath(QString::fromUtf8(c.file));
        // Waits up to ten seconds for the job queue to stop with the file present, or for any
        // error. A failed download therefore ends the wait at once and is reported below.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (!w.jobQueue().running() && QFileInfo::exists(target)) || !errors.isEmpty(); },
            std::chrono::seconds(10)))
            << c.file;
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        EXPECT_EQ(f.readAll(), c.content);
    }
    // Only the file under the cursor went.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/"));
}

TEST_F(ListViewTest, CtrlASelectsAllAndTypingJumpsToAName) {
    TMyMenuForm& w = connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    RemoteFileList* list = w.ui()->FTPFilesList;
    QTableView* grid = w.ui()->DBGrid;
    emit grid->horizontalHeader()->sectionClicked(1); // by name: <b>bold, a.txt, b.txt, c.log, d, dir1, pub

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list), static_cast<QAbstractItemView*>(grid)}) {
        view->clearSelection();
        view->setFocus();
        // Ctrl+A selects every row, which selectedCount counts once per row.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        const int rows = view->model()->rowCount();
        EXPECT_EQ(selectedCount(view), rows);

        struct Step {
            const char* typed;
            const char* current;
        } steps[] = {{"c", "c.log"}, {"d", "d"}, {"d", "dir1"}, {"d", "d"}, {"p", "pub"}, {"B", "b.txt"}};
        // Each letter starts a new search from the current entry: c finds c.log and d finds d. A
        // second d moves on to dir1, and a third wraps round to d. p finds pub, and B finds b.txt
        // regardless of case, passing the bold name, which starts with <.
        for (const Step& s : steps) {
            // Waiting longer than the keyboard input interval ends the previous search, so the
            // next letter is not appended to it.
            QTest::qWait(QApplication::keyboardInputInterval() + 50); // each a fresh search
            QTest::keyClicks(view, QString::fromUtf8(s.typed));
            EXPECT_EQ(currentCaption(view), QString::fromUtf8(s.current)) << s.typed;
        }
        // Letters typed together name the start of one name.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        // Typed within the interval, d and i form one prefix, which only dir1 matches.
        QTest::keyClicks(view, QStringLiteral("di"));
        EXPECT_EQ(currentCaption(view), QStringLiteral("dir1"));
        // The jump leaves only the found entry selected, replacing the Ctrl+A selection.
        EXPECT_EQ(selectedCount(view), 1);
    }
    EXPECT_EQ(w.ui()->FTPSelectedFile->text(), QStringLiteral("/"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
