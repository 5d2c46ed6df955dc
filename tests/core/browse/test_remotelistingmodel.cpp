/*
 * Checks RemoteListingModel on entries built in memory. Each listing goes through beginListing,
 * one addEntry per item and endListing, and is read back through model indexes by column and role.
 * The helpers make list items with a zero date and gather the display texts of one column.
 */
#include "core/browse/RemoteListingModel.h"
#include "core/ftp/ListParse.h"

#include <gtest/gtest.h>

namespace {

TIdFTPListItem entry(const QString& name, const QByteArray& raw, TIdDirItemType type = ditFile, qint64 size = 0) {
    TIdFTPListItem e;
    e.FileName = name;
    e.RawName = raw;
    e.ItemType = type;
    e.Size = size;
    e.ModifiedDate = zeroDateTime();
    return e;
}

// Display texts of every row of one column, top to bottom, the name column by default.
QStringList shown(const RemoteListingModel& model, int column = RemoteListingModel::NameColumn) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

QStringList names(std::initializer_list<const char*> list) {
    QStringList texts;
    for (const char* text : list)
        texts << QString::fromUtf8(text);
    return texts;
}

} // namespace

// Each name is kept as the server's bytes; the caption is their decoding as the listing made it.
TEST(RemoteListingModel, CaptionsAndRawNamesSurviveTheCompactForm) {
    RemoteListingModel model;
    model.beginListing();
    model.addEntry(entry(QString::fromUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9"), 0, 2);      // UTF-8
    model.addEntry(entry(QString::fromLatin1("Caf\xE9"), "Caf\xE9"), 1, 3);             // one byte per character
    model.addEntry(entry(QString::fromLatin1("\xC3\xA9"), "\xC3\xA9"), 2, 3);           // UTF-8 bytes shown as Latin-1
    model.addEntry(entry(QStringLiteral("plain.txt"), QByteArray()), 3, 3);            // no raw name given
    model.endListing(true);
    EXPECT_EQ(shown(model), (QStringList{QString::fromUtf8("Caf\xC3\xA9"), QString::fromLatin1("Caf\xE9"),
                                         QString::fromLatin1("\xC3\xA9"), QStringLiteral("plain.txt")}));
    // The raw name comes back through RemoteRawNameRole on the item column; an entry given no raw
    // bytes gets its name's bytes.
    const QByteArray raws[] = {"Caf\xC3\xA9", "Caf\xE9", "\xC3\xA9", "plain.txt"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(model.index(row, RemoteListingModel::ItemColumn).data(RemoteRawNameRole).toByteArray(), raws[row])
            << row;
    // rawNameOf finds the bytes from the caption text.
    EXPECT_EQ(model.rawNameOf(QString::fromLatin1("\xC3\xA9")), QByteArray("\xC3\xA9"));
}

// "." and ".." stay on top either way; the listing's own order numbers them as the listing rule does.
TEST(RemoteListingModel, SortKeepsTheDotEntriesOnTopAndNumbersAsShown) {
    RemoteListingModel model;
    model.beginListing();
    model.addEntry(entry(QStringLiteral("."), ".", ditDirectory), 0, 0);
    model.addEntry(entry(QStringLiteral(".."), "..", ditDirectory), 1, 1);
    model.addEntry(entry(QStringLiteral("B.txt"), "B.txt", ditFile, 5), 2, 3);
    model.addEntry(entry(QStringLiteral("a.txt"), "a.txt", ditFile, 50), 3, 3);
    model.addEntry(entry(QStringLiteral("c.txt"), "c.txt", ditFile, 1), 4, 3);
    model.endListing(false);
    // Before any sort, the dot entries get no number and the rest count from 1 in listing order.
    EXPECT_EQ(shown(model, RemoteListingModel::NoColumn), names({"", "", "1", "2", "3"}));
    // Descending by name ignores case here: c.txt, B.txt, a.txt.
    model.sortBy(RemoteListingModel::SortKey::Name, Qt::DescendingOrder);
    EXPECT_EQ(shown(model), names({".", "..", "c.txt", "B.txt", "a.txt"}));
    // After a sort every row is numbered, the dot entries too.
    EXPECT_EQ(shown(model, RemoteListingModel::NoColumn), names({"1", "2", "3", "4", "5"}));
    model.sortBy(RemoteListingModel::SortKey::Size, Qt::AscendingOrder);
    // Ascending sizes 1, 5 and 50 give the same order below the dot entries.
    EXPECT_EQ(shown(model), names({".", "..", "c.txt", "B.txt", "a.txt"}));
    // A capital A matches a.txt alone, so the filter ignores case.
    model.setFilterText(QStringLiteral("A"));
    EXPECT_EQ(shown(model), names({"a.txt"}));
    EXPECT_EQ(model.namedEntries().size(), 3); // the filter narrows the views, not the listing
}
