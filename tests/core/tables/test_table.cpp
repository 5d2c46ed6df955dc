/*
 * Exercises TTable and its TField accessors: record state, navigation, sort indexes, change
 * signals, and saving to and loading from XML files. The TableTest fixture's makeTable builds an
 * open table named T over a five-field schema (integer, text, long text, date-time, picture),
 * optionally bound to a file path, and addRow appends, numbers and posts one record. Failures are
 * checked through errorOf, which turns a thrown QeltoError into its text. File tests work in a
 * per-test temporary directory and check round trips, when close writes, file permissions, refusal
 * of malformed files, and reading files that lack trailing fields added later.
 */
#include "core/base/Errors.h"
#include "core/tables/Schemas.h"
#include "core/tables/Table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QList<FieldDef> sampleSchema() {
    return {{QStringLiteral("No"), FieldKind::Integer},
            {QStringLiteral("Name"), FieldKind::Text},
            {QStringLiteral("Note"), FieldKind::LongText},
            {QStringLiteral("When"), FieldKind::DateTime},
            {QStringLiteral("Pic"), FieldKind::Picture}};
}

// Returns an empty array when the file cannot be opened, so a content comparison fails instead of
// crashing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT inside a void helper only returns from the helper; the calling test carries on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Returns the text of the QeltoError the action throws; any other exception type propagates to the
// test.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const QeltoError& e) {
        return e.text();
    }
    // Tests compare against this marker to check that an action threw at all.
    return QStringLiteral("<no error>");
}

// Each test gets its own temporary directory, removed together with the fixture.
class TableTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // A fresh open table "T" with the given names posted in that order (No = 1, 2, ...).
    std::unique_ptr<TTable> makeTable(const QStringList& names = {}, const QString& file = {}) {
        // createDataSet starts an open, empty table without reading any file, so the file path
        // need not exist yet.
        auto t = std::make_unique<TTable>(QStringLiteral("T"), sampleSchema());
        t->setFileName(file);
        t->createDataSet();
        for (const QString& name : names)
            addRow(*t, name);
        return t;
    }

    static void addRow(TTable& t, const QString& name) {
        t.append();
        // recordCount does not yet include the unposted append, so the first row gets 1, the
        // second 2, and so on.
        t.fields(0).setAsInteger(t.recordCount() + 1);
        t.fieldByName(QStringLiteral("Name")).setAsString(name);
        t.post();
    }

    // Collects one field's values in the table's current row order, which follows the active
    // index.
    static QStringList column(TTable& t, int field) {
        QStringList values;
        for (int row = 0; row < t.recordCount(); ++row)
            values << t.value(row, field).toString();
        return values;
    }

    QTemporaryDir dir;
};

TEST_F(TableTest, OperationsFailWithTheirTexts) {
    struct Case {
        const char* what;
        std::function<void(TTable&)> action;
        QString text;
    };
    // Actions chain calls with the comma operator, which runs them left to right; 4294967296 is
    // 2^32 and gets the same text as non-digit input.
    const Case cases[] = {
        {"open without file", [](TTable& t) { t.close(), t.setFileName({}), t.open(); },
         QStringLiteral("T: Missing data provider or data packet")},
        {"open missing file",
         [](TTable& t) { t.close(), t.setFileName(QStringLiteral("/nonexistent/x.XML")), t.open(); },
         QStringLiteral("T: Missing data provider or data packet")},
        {"unknown field", [](TTable& t) { t.fieldByName(QStringLiteral("Nope")); },
         QStringLiteral("T: Field 'Nope' not found")},
        {"field position past end", [](TTable& t) { t.fields(5); },
         QStringLiteral("T: Field index out of range")},
        {"negative field position", [](TTable& t) { t.fields(-1); },
         QStringLiteral("T: Field index out of range")},
        {"write in browse", [](TTable& t) { t.fields(1).setAsString(QStringLiteral("x")); },
         QStringLiteral("T: Dataset not in edit or insert mode")},
        {"clear in browse", [](TTable& t) { t.fields(4).clear(); },
         QStringLiteral("T: Dataset not in edit or insert mode")},
        {"delete on empty", [](TTable& t) { t.emptyDataSet(), t.remove(); },
         QStringLiteral("T: Cannot perform this operation on an empty dataset")},
        {"text that is no integer",
         [](TTable& t) { t.edit(), t.fields(0).setAsString(QStringLiteral("12a")); },
         QStringLiteral("'12a' is not a valid integer value for field 'No'")},
        {"integer out of range",
         [](TTable& t) { t.edit(), t.fields(0).setAsString(QStringLiteral("4294967296")); },
         QStringLiteral("'4294967296' is not a valid integer value for field 'No'")},
        {"move a closed table", [](TTable& t) { t.close(), t.next(); },
         QStringLiteral("T: Cannot perform this operation on a closed dataset")},
        {"append to a closed table", [](TTable& t) { t.close(), t.append(); },
         QStringLiteral("T: Cannot perform this operation on a closed dataset")},
        {"index on a missing field",
         [](TTable& t) { t.addIndex(QStringLiteral("I"), QStringLiteral("Name;Gone"), true); },
         QStringLiteral("T: Field 'Gone' not found")},
        {"unknown index", [](TTable& t) { t.setIndexName(QStringLiteral("X")); },
         QStringLiteral("T: Index 'X' not found")},
        {"delete unknown index", [](TTable& t) { t.deleteIndex(QStringLiteral("X")); },
         QStringLiteral("T: Index 'X' not found")},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh one-row table, so every action starts in browse state with record
        // a current.
        auto t = makeTable({QStringLiteral("a")});
        EXPECT_EQ(errorOf([&] { c.action(*t); }), c.text) << c.what;
    }
}

TEST_F(TableTest, FieldConversions) {
    auto t = makeTable();
    t->append();
    TField& no = t->fields(0);
    no.setAsString(QStringLiteral("42"));
    EXPECT_EQ(no.asInteger(), 42);
    EXPECT_EQ(no.asString(), QStringLiteral("42"));
    // Empty text sets the integer field to null rather than 0, yet asInteger reads null as 0.
    no.setAsString(QString());
    EXPECT_TRUE(no.isNull()) << "empty text clears an integer";
    EXPECT_EQ(no.asInteger(), 0);
    no.setAsInteger(-7);
    EXPECT_EQ(no.asString(), QStringLiteral("-7"));

    // A text field written as an integer reads back as its decimal digits, both ways.
    TField& name = t->fieldByName(QStringLiteral("name"));
    // The field was found as "name" although it is declared as Name, so lookups ignore case.
    // Integer input is stored in the text field as decimal digits.
    name.setAsInteger(12);
    EXPECT_EQ(name.asString(), QStringLiteral("12"));
    EXPECT_EQ(name.asInteger(), 12);
    name.setAsString(QStringLiteral("x"));
    // A text field fails only when its text is read as an integer, and the message uses the
    // declared spelling Name.
    EXPECT_EQ(errorOf([&] { name.asInteger(); }),
              QStringLiteral("'x' is not a valid integer value for field 'Name'"));

    TField& when = t->fields(3);
    const QDateTime moment(QDate(2024, 2, 29), QTime(13, 5, 9));
    when.setAsDateTime(moment);
    EXPECT_EQ(when.asDateTime(), moment);
    // Date-times render as yyyy-MM-dd HH:mm:ss and parse back from the same form.
    EXPECT_EQ(when.asString(), QStringLiteral("2024-02-29 13:05:09"));
    when.setAsString(QStringLiteral("2000-01-02 03:04:05"));
    EXPECT_EQ(when.asDateTime(), QDateTime(QDate(2000, 1, 2), QTime(3, 4, 5)));

    // A picture field rejects text and an integer field rejects an image; only the fact that
    // something is thrown is checked.
    EXPECT_NE(errorOf([&] { t->fields(4).setAsString(QStringLiteral("x")); }), QStringLiteral("<no error>"));
    EXPECT_NE(errorOf([&] { no.assign(QImage(2, 2, QImage::Format_ARGB32)); }), QStringLiteral("<no error>"));
}

TEST_F(TableTest, EditAppendPostCancel) {
    auto t = makeTable();
    // Edit on an empty table starts a new record; a second Edit changes nothing.
    t->edit();
    EXPECT_EQ(t->state(), TableState::Insert);
    t->fields(1).setAsString(QStringLiteral("first"));
    t->edit();
    EXPECT_EQ(t->state(), TableState::Insert);
    EXPECT_EQ(t->fields(1).asString(), QStringLiteral("first"));
    EXPECT_EQ(t->recordCount(), 0) << "an unposted append is not counted";
    t->post();
    EXPECT_EQ(t->recordCount(), 1);

    addRow(*t, QStringLiteral("second"));
    t->append();
    EXPECT_EQ(t->recordCount(), 2);
    // recNo is -1 while the appended record is unposted, although recordCount already counts the
    // two posted rows.
    EXPECT_EQ(t->recNo(), -1);
    t->fields(1).setAsString(QStringLiteral("third"));
    t->post();
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->recNo(), 2) << "post keeps the record current";
    EXPECT_EQ(t->fields(1).asString(), QStringLiteral("third"));

    t->first();
    t->edit();
    t->fields(1).setAsString(QStringLiteral("changed"));
    // cancel restores the values the record had before edit.
    t->cancel();
    EXPECT_EQ(t->fields(1).asString(), QStringLiteral("first"));

    // Moving away from a modified record stores it, as a grid selection change does.
    t->edit();
    t->fields(1).setAsString(QStringLiteral("kept"));
    t->next();
    EXPECT_EQ(t->state(), TableState::Browse);
    EXPECT_EQ(t->value(0, 1).toString(), QStringLiteral("kept"));

    // Delete while inserting drops the insertion only.
    t->append();
    t->remove();
    // The count stays at three posted rows.
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->state(), TableState::Browse);
}

TEST_F(TableTest, MovesAndAfterScroll) {
    auto t = makeTable({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    int scrolls = 0;
    QObject::connect(t.get(), &TTable::afterScroll, [&] { ++scrolls; });

    t->first();
    EXPECT_TRUE(t->bof());
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recNo(), 0);
    t->prior();
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recNo(), 0);
    t->next();
    t->next();
    EXPECT_FALSE(t->eof());
    t->next();
    // eof turns true only on a next past the last record, and recNo stays at 2.
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recNo(), 2);
    t->last();
    t->moveTo(1);
    EXPECT_EQ(t->fields(1).asString(), QStringLiteral("b"));
    // Seven moves: first, prior, next, next, next, last, moveTo. Prior at the start and next at
    // the end still notify although the record does not change.
    EXPECT_EQ(scrolls, 7) << "one notification per move";

    scrolls = 0;
    t->edit();
    t->fields(1).setAsString(QStringLiteral("B"));
    t->post();
    EXPECT_EQ(scrolls, 1) << "a post notifies";

    t->moveTo(99);
    t->moveTo(-1);
    EXPECT_EQ(t->recNo(), 1) << "rows outside the table are ignored";

    // Removing b at row 1 moves c into row 1. Removing c, the last row, steps back to a at row 0.
    // Removing a leaves recNo -1 with both bof and eof true.
    t->remove();
    EXPECT_EQ(t->recNo(), 1);
    EXPECT_EQ(t->fields(1).asString(), QStringLiteral("c"));
    t->remove();
    EXPECT_EQ(t->recNo(), 0) << "deleting the last record moves back";
    t->remove();
    EXPECT_EQ(t->recNo(), -1);
    EXPECT_TRUE(t->bof() && t->eof());
}

TEST_F(TableTest, SortAndRenumberOrdersAsTextIgnoringCase) {
    // "No" of the listing is text: "10" sorts before "9", and the empty ones first.
    auto t = std::make_unique<TTable>(QStringLiteral("Permissions"), permissionsSchema());
    t->createDataSet();
    for (const auto& [no, name] :
         {std::pair{u"9", u"b"}, {u"", u"."}, {u"10", u"A"}, {u"2", u"a2"}, {u"", u"B1"}}) {
        t->append();
        t->fields(0).setAsString(QString::fromUtf16(no));
        t->fields(1).setAsString(QString::fromUtf16(name));
        t->post();
    }
    // No is text compared ignoring case, so the keys order as "", "", "10", "2", "9" and the names
    // become . B1 A a2 b. The two empty keys keep their insertion order here. Renumbering then
    // writes 1..5, and row 0 becomes current.
    SortAndRenumber(*t, QStringLiteral("No"));
    EXPECT_EQ(t->indexName(), QStringLiteral("Sort"));
    EXPECT_EQ(column(*t, 1), (QStringList{u"."_s, u"B1"_s, u"A"_s, u"a2"_s, u"b"_s}));
    EXPECT_EQ(column(*t, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    EXPECT_EQ(t->recNo(), 0);

    // Names ignoring case: "a" < "a2" and "b" < "b1", giving . A a2 b B1.
    SortAndRenumber(*t, QStringLiteral("Name"));
    EXPECT_EQ(column(*t, 1), (QStringList{u"."_s, u"A"_s, u"a2"_s, u"b"_s, u"B1"_s}));
    EXPECT_EQ(column(*t, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));

    // The chosen order stays: a later append lands at its key's place.
    t->append();
    t->fields(1).setAsString(QStringLiteral("aa"));
    t->post();
    // "aa" follows "a2" because '2' sorts before 'a', so it lands at row 3.
    EXPECT_EQ(t->recNo(), 3);
    EXPECT_EQ(column(*t, 1), (QStringList{u"."_s, u"A"_s, u"a2"_s, u"aa"_s, u"b"_s, u"B1"_s}));
}

TEST_F(TableTest, SortAndRenumberOnEmptyTableOnlyActivatesTheIndex) {
    auto t = makeTable();
    int changes = 0;
    QObject::connect(t.get(), &TTable::rowChanged, [&] { ++changes; });
    QObject::connect(t.get(), &TTable::rowInserted, [&] { ++changes; });
    // With no rows there is nothing to renumber, so no row signal fires; only the Sort index
    // becomes active.
    SortAndRenumber(*t, QStringLiteral("Name"));
    EXPECT_EQ(t->indexName(), QStringLiteral("Sort"));
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_EQ(t->state(), TableState::Browse);
    EXPECT_EQ(changes, 0);
}

TEST_F(TableTest, SortOnMissingFieldLeavesInsertionOrder) {
    auto t = makeTable({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    SortAndRenumber(*t, QStringLiteral("Name"));
    ASSERT_EQ(column(*t, 1), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // The failed sort throws the field error and also drops the earlier Sort index, leaving the
    // insertion order c a b.
    EXPECT_EQ(errorOf([&] { SortAndRenumber(*t, QStringLiteral("Extention")); }),
              QStringLiteral("T: Field 'Extention' not found"));
    EXPECT_EQ(t->indexName(), QString());
    EXPECT_EQ(column(*t, 1), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
}

TEST_F(TableTest, RecordsKeepTheirIdentityThroughAnIndex) {
    auto t = makeTable({QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
    SortAndRenumber(*t, QStringLiteral("Name")); // a b c d
    t->moveTo(1);
    t->remove(); // b
    // After removing b the order is a c d, so row 2 is d.
    t->moveTo(2);
    t->edit();
    t->fields(2).setAsString(QStringLiteral("note of d"));
    t->post();
    EXPECT_EQ(column(*t, 1), (QStringList{u"a"_s, u"c"_s, u"d"_s}));
    // Without an index the rows return to insertion order d a c, and d keeps its note and stays
    // current.
    DropSortIndex(*t);
    EXPECT_EQ(t->indexName(), QString());
    EXPECT_EQ(column(*t, 1), (QStringList{u"d"_s, u"a"_s, u"c"_s}));
    EXPECT_EQ(t->value(0, 2).toString(), QStringLiteral("note of d"));
    EXPECT_EQ(t->fields(1).asString(), QStringLiteral("d")) << "the current record stays current";

    // Redefining the active index reorders at once, still on the same record.
    t->addIndex(u"ByName"_s, u"Name"_s, false);
    // Index names match ignoring case.
    t->setIndexName(u"byname"_s);
    // Row 0 under ByName is a, which gets note z.
    t->moveTo(0);
    t->edit();
    t->fields(2).setAsString(u"z"_s);
    t->post();
    // Redefining the active index re-sorts by Note then Name: c has no note, d has "note of d" and
    // a has "z", giving c d a with a still current.
    t->addIndex(u"ByName"_s, u"Note;Name"_s, false);
    EXPECT_EQ(column(*t, 1), (QStringList{u"c"_s, u"d"_s, u"a"_s})) << "empty notes first";
    EXPECT_EQ(t->fields(1).asString(), u"a"_s);
}

TEST_F(TableTest, BulkUpdateSendsOneResetAtTheEnd) {
    auto t = makeTable({QStringLiteral("a")});
    int scrolls = 0, resets = 0, rowSignals = 0;
    QObject::connect(t.get(), &TTable::afterScroll, [&] { ++scrolls; });
    QObject::connect(t.get(), &TTable::dataReset, [&] { ++resets; });
    QObject::connect(t.get(), &TTable::rowChanged, [&] { ++rowSignals; });
    QObject::connect(t.get(), &TTable::rowInserted, [&] { ++rowSignals; });
    QObject::connect(t.get(), &TTable::rowRemoved, [&] { ++rowSignals; });
    // Begin calls nest, and notifications are held until the outermost end.
    t->beginBulkUpdate();
    t->beginBulkUpdate();
    t->emptyDataSet();
    addRow(*t, QStringLiteral("x"));
    addRow(*t, QStringLiteral("y"));
    t->edit();
    t->fields(1).setAsString(QStringLiteral("z"));
    t->post();
    // The edit renamed y to z and post kept it current, so remove deletes that record and leaves
    // only x.
    t->remove();
    t->endBulkUpdate();
    EXPECT_EQ(scrolls + resets + rowSignals, 0) << "nested bulk update still open";
    t->endBulkUpdate();
    // The outer end replaces all row signals with one afterScroll and one dataReset.
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(rowSignals, 0);
    EXPECT_EQ(column(*t, 1), QStringList{u"x"_s});
}

TEST_F(TableTest, ListingSizedLoadStaysFast) {
    // One listing refresh writes 100,000 rows into a table that keeps the user's sort.
    auto t = makeTable();
    SortAndRenumber(*t, QStringLiteral("Name"));
    QElapsedTimer timer;
    timer.start();
    constexpr int rows = 100000;
    for (int i = 0; i < rows; ++i) {
        t->append();
        // 7919 shares no factor with 100000, so i * 7919 mod 100000 visits each value 0..99999
        // exactly once, and i * 7919 stays below 2^31. Padding to six digits makes text order
        // equal numeric order.
        t->fields(1).setAsString(QString::number((i * 7919) % rows).rightJustified(6, u'0'));
        t->post();
        t->next();
    }
    SortAndRenumber(*t, QStringLiteral("Name"));
    const qint64 ms = timer.elapsed();
    ASSERT_EQ(t->recordCount(), rows);
    // Samples every 9973rd row: row r must hold r padded, so row 9973 holds 009973.
    for (int row = 0; row < rows; row += 9973)
        ASSERT_EQ(t->value(row, 1).toString(), QString::number(row).rightJustified(6, u'0'));
    // The final sort renumbered No, so the last row holds 100000.
    EXPECT_EQ(t->value(rows - 1, 0).toInt(), rows);
    EXPECT_LT(ms, 20000) << "took " << ms << " ms";
}

// ---- files ----

QImage samplePicture() {
    // A half-transparent red block and an opaque blue block on a transparent ARGB image, so a
    // round trip can be checked for alpha and colour at chosen pixels.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(4, 4, 20, 30, QColor(200, 30, 60, 128));
    p.fillRect(30, 10, 10, 10, QColor(0, 90, 255));
    return image;
}

TEST_F(TableTest, EveryKindSurvivesSaveAndLoad) {
    const QString file = path(QStringLiteral("t.XML"));
    // Markup characters, CR LF, a control character, a tab, a trailing space, a lone high
    // surrogate and non-Latin characters must all come back unchanged.
    const QString awkward =
        QStringLiteral("a<b>&\"c\"\r\n\x01\tend ") + QChar(0xD800) + QStringLiteral(" ü 😀");
    // Midnight of 1899-12-30 must reload as that date-time and not as null; the second record
    // checks this.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // Includes milliseconds, so the file must keep sub-second precision.
    const QDateTime moment(QDate(2023, 7, 1), QTime(23, 59, 58, 123));
    const QImage picture = samplePicture();
    {
        auto t = makeTable({}, file);
        t->append();
        // The smallest 32-bit int, written this way because the literal 2147483648 does not fit in
        // an int.
        t->fields(0).setAsInteger(-2147483647 - 1);
        t->fields(1).setAsString(awkward);
        t->fields(2).setAsString(QStringLiteral("line 1\nline 2\n"));
        t->fields(3).setAsDateTime(moment);
        t->fields(4).assign(picture);
        t->post();
        t->append();
        // The second record sets only the date, so its other fields must load as null.
        t->fields(3).setAsDateTime(zero);
        t->post();
        t->append();
        t->fields(0).setAsInteger(0);
        t->fields(4).assign(picture); // shared with the first record
        t->post();
        t->close();
    }
    // The saved file must allow the owner to read and write and give no other permission.
    const auto perms = QFileInfo(file).permissions();
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(perms & (QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                          QFileDevice::ExeOther))
        << "bookmarks hold passwords: owner only";
    EXPECT_EQ(readAll(file).count("<Picture>"), 1) << "equal pictures are stored once";

    TTable t(QStringLiteral("T"), sampleSchema());
    t.setFileName(file);
    t.open();
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fields(0).asInteger(), -2147483647 - 1);
    EXPECT_EQ(t.fields(1).asString(), awkward);
    EXPECT_EQ(t.fields(2).asString(), QStringLiteral("line 1\nline 2\n"));
    EXPECT_EQ(t.fields(3).asDateTime(), moment);
    const QImage back = t.fields(4).picture();
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_TRUE(back.hasAlphaChannel());
    // (0,0) and (47,47) are transparent background, (10,10) lies in the half-transparent red block
    // and (35,15) in the blue one.
    for (const QPoint at : {QPoint(0, 0), QPoint(10, 10), QPoint(35, 15), QPoint(47, 47)})
        EXPECT_EQ(back.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
    t.next();
    EXPECT_TRUE(t.fields(0).isNull());
    EXPECT_TRUE(t.fields(1).isNull());
    EXPECT_TRUE(t.fields(4).isNull());
    EXPECT_EQ(t.fields(3).asDateTime(), zero);
    t.next();
    EXPECT_FALSE(t.fields(0).isNull()) << "zero is not null";
    EXPECT_EQ(t.fields(4).picture().size(), picture.size());
}

TEST_F(TableTest, CloseSavesOnlyChangedOrMissingFiles) {
    const QString file = path(QStringLiteral("t.XML"));
    makeTable({}, file)->close();
    ASSERT_TRUE(QFileInfo::exists(file)) << "a missing file is written even without changes";

    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
    // Sets the file's modification time to a fixed old value, so any later write shows up as a
    // changed time.
    const auto stamp = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    stamp();
    TTable t(QStringLiteral("T"), sampleSchema());
    t.setFileName(file);
    t.open();
    t.first();
    t.append(); // dropped unposted
    t.close();
    EXPECT_EQ(QFileInfo(file).lastModified(), old) << "nothing changed, nothing written";

    t.open();
    addRow(t, QStringLiteral("new"));
    t.close();
    EXPECT_NE(QFileInfo(file).lastModified(), old);
    t.open();
    EXPECT_EQ(t.recordCount(), 1);

    // Renumbering rows that are already numbered 1..N writes the same values: no save at close.
    SortAndRenumber(t, QStringLiteral("No"));
    t.close();
    // Stamped again after the first renumber-and-close, so only the second cycle is judged.
    stamp();
    t.open();
    SortAndRenumber(t, QStringLiteral("No"));
    t.close();
    EXPECT_EQ(QFileInfo(file).lastModified(), old);
}

TEST_F(TableTest, UnpostedBookmarkIsLostPostedOneSurvives) {
    const TableSpec spec = ftpServersTable();
    const QString file = path(spec.fileName);
    {
        TTable servers(spec.tableName, spec.fields);
        servers.setFileName(file);
        servers.createDataSet();
        servers.append();
        // Numbered as addRow does, so the first posted bookmark gets 1.
        servers.fields(0).setAsInteger(servers.recordCount() + 1);
        servers.fieldByName(QStringLiteral("URLAlias")).setAsString(QStringLiteral("posted"));
        servers.fieldByName(QStringLiteral("Password")).setAsString(QStringLiteral("secret"));
        servers.post();
        servers.append();
        servers.fieldByName(QStringLiteral("URLAlias")).setAsString(QStringLiteral("pending"));
        // Deactivating with an append pending saves the posted record and drops the pending one.
        servers.setActive(false);
    }
    TTable servers(spec.tableName, spec.fields);
    servers.setFileName(file);
    // setActive(true) loads the file the same way open does.
    servers.setActive(true);
    ASSERT_EQ(servers.recordCount(), 1);
    EXPECT_EQ(servers.fieldByName(QStringLiteral("URLAlias")).asString(), QStringLiteral("posted"));
    EXPECT_EQ(servers.fieldByName(QStringLiteral("Password")).asString(), QStringLiteral("secret"));
    EXPECT_EQ(servers.fields(0).asInteger(), 1);
}

TEST_F(TableTest, FailedSaveKeepsTheTableOpen) {
    auto t = makeTable({QStringLiteral("keep me")}, path(QStringLiteral("missing/dir/t.XML")));
    // The failed save leaves the table open with its rows, so pointing it at a writable path and
    // closing again succeeds.
    EXPECT_TRUE(errorOf([&] { t->close(); }).startsWith(QStringLiteral("T: cannot save ")));
    EXPECT_TRUE(t->active());
    EXPECT_EQ(column(*t, 1), QStringList{u"keep me"_s});
    t->setFileName(path(QStringLiteral("t.XML")));
    t->close();
    EXPECT_FALSE(t->active());
}

TEST_F(TableTest, BadFilesAreRefusedAndLeftUntouched) {
    const QString good = path(QStringLiteral("good.XML"));
    // A valid one-record file for T is the base that several cases alter by text replacement.
    makeTable({QStringLiteral("a")}, good)->close();
    const QByteArray valid = readAll(good);
    const auto replaced = [&](const char* from, const char* to) {
        return QByteArray(valid).replace(from, to);
    };
    QByteArray fileInfo;
    {
        // An empty FileInfo file is well formed but declares a different table, so it must be
        // refused.
        const TableSpec spec = fileInfoTable();
        TTable other(spec.tableName, spec.fields);
        other.setFileName(path(QStringLiteral("other.XML")));
        other.createDataSet();
        other.close();
        fileInfo = readAll(other.fileName());
    }
    // Everything before <Records>, used to build files with a valid header followed by crafted
    // content.
    const QByteArray head = valid.left(valid.indexOf("<Records>"));
    const QByteArray bmpHeader = QByteArray::fromHex("424d"
                                                     "00000000"
                                                     "00000000"
                                                     "36000000"
                                                     "28000000"
                                                     "a0860100"
                                                     "a0860100"
                                                     "0100"
                                                     "2000"
                                                     "000000000000000000000000000000000000000000000000");

    struct Case {
        const char* what;
        QByteArray content;
    };
    // Each case must be refused: malformed XML, a schema mismatch, bad values, entity
    // declarations, 200000 unclosed R tags, unreadable or oversized pictures, and a 70 MiB value
    // (70 << 20 bytes).
    const Case cases[] = {
        {"not XML", "this is not a table\n"},
        {"empty file", ""},
        {"truncated", valid.left(valid.size() - 30)},
        {"another table's file", fileInfo},
        {"a field renamed", replaced("name=\"Name\"", "name=\"Nome\"")},
        {"a field of another kind", replaced("kind=\"longtext\"", "kind=\"text\"")},
        {"text in an integer field", replaced("<R><V>1</V>", "<R><V>one</V>")},
        {"a record with too few values", replaced("<N/></R>", "</R>")},
        {"a picture that is not in the pool", replaced("<N/></R>", "<P i=\"0\"/></R>")},
        {"a declaration with entities",
         "<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<QeltoTable version=\"1\">&b;</QeltoTable>"},
        {"deep nesting", head + QByteArray("<Records>") + QByteArray(200000, 'x').replace("x", "<R>")},
        {"a damaged picture",
         head + "<Pictures><Picture>AAAA</Picture></Pictures><Records></Records></QeltoTable>"},
        {"a picture claiming 100000 x 100000 pixels",
         head + "<Pictures><Picture>" + bmpHeader.toBase64() +
             "</Picture></Pictures><Records></Records></QeltoTable>"},
        {"a huge value", head + "<Pictures><Picture>" + QByteArray(70 << 20, 'A') + "</Picture>"},
    };
    // Every case overwrites the same path. The error must name the table and the file, and the
    // table must stay closed.
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("bad.XML"));
        writeFile(file, c.content);
        {
            TTable t(QStringLiteral("FTPServers"), sampleSchema());
            t.setFileName(file);
            const QString text = errorOf([&] { t.open(); });
            EXPECT_TRUE(text.startsWith(QStringLiteral("FTPServers: ") + file +
                                        QStringLiteral(" is not a valid table file (")))
                << c.what << ": " << text.toStdString();
            EXPECT_FALSE(t.active()) << c.what;
        }
        // Refusing a file must never rewrite it.
        EXPECT_EQ(readAll(file), c.content) << c.what;
    }
}

// A file written before the table gained a field reads that field as null and is written with it; a file
// lacking any other field, or ending in the middle of the added ones' predecessors, is still refused.
TEST_F(TableTest, AFileFromBeforeAFieldWasAddedReadsItNullAndGetsItAtTheNextSave) {
    const QString file = path(QStringLiteral("old.XML"));
    makeTable({QStringLiteral("a"), QStringLiteral("b")}, file)->close();
    const QByteArray old = readAll(file);
    QList<FieldDef> grown = sampleSchema();
    // Two trailing fields flagged as added later, at positions 5 and 6, which the old file lacks.
    grown.append({QStringLiteral("Protocol"), FieldKind::Text, true});
    grown.append({QStringLiteral("Later"), FieldKind::Integer, true});
    {
        TTable t(QStringLiteral("T"), grown);
        t.setFileName(file);
        t.open();
        ASSERT_EQ(t.recordCount(), 2);
        EXPECT_EQ(column(t, 1), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        // A missing trailing field reads as an invalid QVariant, that is, null.
        EXPECT_FALSE(t.value(0, 5).isValid());
        EXPECT_FALSE(t.value(1, 6).isValid());
        t.close(); // unchanged: the file stays as it was
    }
    EXPECT_EQ(readAll(file), old);
    {
        TTable t(QStringLiteral("T"), grown);
        t.setFileName(file);
        t.open();
        t.first();
        t.edit();
        t.fieldByName(QStringLiteral("Protocol")).setAsString(QStringLiteral("SFTP"));
        t.post();
        t.close();
    }
    // Once changed, the save writes the full schema, including the Protocol field declaration.
    EXPECT_TRUE(readAll(file).contains("<Field name=\"Protocol\" kind=\"text\"/>"));
    {
        TTable t(QStringLiteral("T"), grown);
        t.setFileName(file);
        t.open();
        EXPECT_EQ(t.value(0, 5).toString(), QStringLiteral("SFTP"));
        // Row 1 was saved with a null Protocol and still reads null.
        EXPECT_FALSE(t.value(1, 5).isValid());
    }
    // Only trailing fields marked as added later may be missing.
    QList<FieldDef> notLater = sampleSchema();
    // The same field without the added-later flag, so the old file now lacks a required field.
    notLater.append({QStringLiteral("Protocol"), FieldKind::Text});
    // Restores the old file, because the save above rewrote it with the Protocol field.
    writeFile(file, old);
    TTable refused(QStringLiteral("T"), notLater);
    refused.setFileName(file);
    EXPECT_TRUE(errorOf([&] { refused.open(); }).contains(u"its fields do not match the table"));
    // The refused file must be left exactly as written.
    EXPECT_EQ(readAll(file), old);
}

} // namespace
