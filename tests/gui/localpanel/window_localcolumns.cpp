// The local list as a daily user reads it: name, size and date columns, hidden files on a switch, and
// Upload in its right-click menu.
#include "support/BrowseFixture.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

// Each test gets a fresh local folder holding up.txt of 1500 bytes and .hidden of 3 bytes. A
// failed ASSERT in SetUp stops the test before it runs.
class LocalColumnsTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        ASSERT_TRUE(local.isValid());
        for (const auto& [name, size] : {std::pair{"up.txt", 1500}, {".hidden", 3}}) {
            QFile f(local.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'u'));
        }
    }

    QTreeView* list() const { return window->ui()->LocalFileList; }
    // The rows the list shows, by name, once the model has read the folder.
    QStringList shownNames() const {
        const QAbstractItemModel* model = list()->model();
        QStringList names;
        for (int row = 0; row < model->rowCount(list()->rootIndex()); ++row)
            names << model->index(row, 0, list()->rootIndex()).data().toString();
        names.sort();
        return names;
    }
    // Returns the index in the requested column of the row whose column 0 text equals name. The
    // index is invalid while the name is not listed, so callers can poll isValid().
    QModelIndex rowOf(const QString& name, int column) const {
        const QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(list()->rootIndex()); ++row)
            if (model->index(row, 0, list()->rootIndex()).data().toString() == name)
                return model->index(row, column, list()->rootIndex());
        return {};
    }

    QTemporaryDir local;
};

TEST_F(LocalColumnsTest, TheListShowsSizeAndDateAndHidesHiddenFilesOnlyWhenAsked) {
    openWindow();
    openLocal(local.path());
    // The model reads the folder asynchronously, so both rows must appear before anything is
    // checked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().size() == 2; }, std::chrono::seconds(5)));
    // Hidden files show, as before, until the switch is turned off.
    EXPECT_EQ(shownNames(), QStringList({QStringLiteral(".hidden"), QStringLiteral("up.txt")}));
    QStringList titles;
    // Hidden columns are skipped. Column 3 is read below as the date while only three titles show,
    // so at least one model column is hidden.
    for (int column = 0; column < list()->header()->count(); ++column)
        if (!list()->isColumnHidden(column)) titles << list()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date Modified")}));
    const auto* files = qobject_cast<const QFileSystemModel*>(list()->model());
    ASSERT_TRUE(files);
    // Column 1 shows the size formatted by the current locale, here for 1500 bytes.
    EXPECT_EQ(rowOf(QStringLiteral("up.txt"), 1).data().toString(), QLocale().formattedDataSize(1500));
    EXPECT_FALSE(rowOf(QStringLiteral("up.txt"), 3).data().toString().isEmpty());

    auto* hidden = window->findChild<QToolButton*>(QStringLiteral("LocalHiddenFiles"));
    ASSERT_TRUE(hidden);
    // The switch starts checked, which shows hidden files. One click leaves only up.txt; a second
    // click brings .hidden back.
    EXPECT_TRUE(hidden->isChecked());
    hidden->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().size() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("up.txt")});
    hidden->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().size() == 2; }, std::chrono::seconds(5)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(LocalColumnsTest, UploadInTheRightClickMenuUploadsTheSelection) {
    connectWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    openLocal(local.path());
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(QStringLiteral("up.txt"), 0).isValid(); },
                                       std::chrono::seconds(5)));
    list()->selectionModel()->select(rowOf(QStringLiteral("up.txt"), 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto* menu = list()->findChild<QMenu*>(QStringLiteral("LocalFileMenu"));
    ASSERT_TRUE(menu);
    // aboutToShow is emitted by hand so the menu updates its actions' enabled state without
    // opening a popup.
    emit menu->aboutToShow();
    QAction* upload = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == u"Upload") upload = action;
    ASSERT_TRUE(upload);
    ASSERT_TRUE(upload->isEnabled());
    upload->trigger();
    // Done when the queue is idle and the server copy at root is 1500 bytes long, or as soon as an
    // error arrives.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (!window->jobQueue().busy() && QFileInfo(root.filePath(QStringLiteral("up.txt"))).size() == 1500) ||
                     !errors.isEmpty(); },
        std::chrono::seconds(10)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Without a connection there is nothing to upload to.
    window->ui()->EB002->click();
    emit menu->aboutToShow();
    EXPECT_FALSE(upload->isEnabled());
}
