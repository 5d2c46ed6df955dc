/*
 * Checks the four shipped table schemas and the template files generated from them. The first test
 * pins each table's file name, its field count, and the position and kind of the fields that are
 * addressed by number. It also requires that only a field named Protocol be marked as added later.
 * The Templates fixture copies a built template from the build tree into a temporary directory
 * before opening it, so tests read the shipped content without writing into the build. The last
 * test reruns the template generator into that directory and demands byte-identical output.
 */
#include "core/tables/Schemas.h"
#include "core/tables/Table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// QELTO_BINARY_DIR must be a string literal, because adjacent literals are joined before
// QStringLiteral sees them.
QString templateDir() {
    return QStringLiteral(QELTO_BINARY_DIR "/System");
}

TEST(Schemas, TablesFilesAndFieldPositions) {
    const QList<TableSpec> tables = allTables();
    // The file list below is compared as a sequence, so reordering allTables() fails this test
    // even with the same four entries.
    ASSERT_EQ(tables.size(), 4);
    QStringList files;
    for (const TableSpec& t : tables)
        files << t.fileName;
    EXPECT_EQ(files, (QStringList{QStringLiteral("FilesInfo.XML"), QStringLiteral("FTPEvents.XML"),
                                  QStringLiteral("FTPServers.XML"), QStringLiteral("Permisions.XML")}));

    // One expected schema: the table name, the field count, and selected (position, definition)
    // pairs that are checked by index.
    struct Expect {
        TableSpec spec;
        QString name;
        int fields;
        QList<std::pair<int, FieldDef>> at; // positions others address, and every non-text kind
    };
    const Expect expected[] = {
        {permissionsTable(),
         QStringLiteral("Permissions"),
         11,
         {{3, {QStringLiteral("Icon"), FieldKind::Picture}},
          {5, {QStringLiteral("SizeValue"), FieldKind::Integer}},
          {7, {QStringLiteral("DateValue"), FieldKind::DateTime}},
          {9, {QStringLiteral("TimeValue"), FieldKind::DateTime}},
          {10, {QStringLiteral("Permissions"), FieldKind::Text}}}},
        {ftpEventsTable(),
         QStringLiteral("FTPEvents"),
         15,
         {{4, {QStringLiteral("SizeValue"), FieldKind::Integer}},
          {8, {QStringLiteral("Status"), FieldKind::Text}},
          {11, {QStringLiteral("Event"), FieldKind::Text}},
          {14, {QStringLiteral("EventDate"), FieldKind::Text}}}},
        {ftpServersTable(),
         QStringLiteral("FTPServers"),
         29,
         {{0, {QStringLiteral("No"), FieldKind::Integer}},
          {13, {QStringLiteral("ExentionDataPort"), FieldKind::Text}},
          {21, {QStringLiteral("Address"), FieldKind::Text}},
          {27, {QStringLiteral("EditTime"), FieldKind::Text}},
          {28, {QStringLiteral("Protocol"), FieldKind::Text}}}},
        {fileInfoTable(),
         QStringLiteral("FileInfo"),
         12,
         {{0, {QStringLiteral("No"), FieldKind::Integer}},
          {1, {QStringLiteral("Extention"), FieldKind::Text}},
          {2, {QStringLiteral("Information"), FieldKind::LongText}},
          {8, {QStringLiteral("Pictures48x48"), FieldKind::Picture}},
          {10, {QStringLiteral("Picttures128x128"), FieldKind::Picture}},
          {11, {QStringLiteral("Pictures256x256"), FieldKind::Picture}}}},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(e.spec.tableName, e.name);
        ASSERT_EQ(e.spec.fields.size(), e.fields) << e.name.toStdString();
        // Counts the non-text fields of the real schema; each bool adds 0 or 1.
        int nonText = 0;
        for (const FieldDef& f : e.spec.fields)
            nonText += f.kind != FieldKind::Text;
        int listedNonText = 0;
        // fields[pos] stays in range only because the field count was asserted above, and
        // ASSERT_EQ leaves the test before an out-of-range read.
        for (const auto& [pos, field] : e.at) {
            EXPECT_EQ(e.spec.fields[pos].name, field.name) << e.name.toStdString() << " " << pos;
            EXPECT_EQ(e.spec.fields[pos].kind, field.kind) << e.name.toStdString() << " " << pos;
            listedNonText += field.kind != FieldKind::Text;
        }
        if (e.name != u"FileInfo") { // FileInfo's pictures are only partly listed
            // For Permissions the list names four non-text fields (Icon, SizeValue, DateValue,
            // TimeValue), so an extra Integer column anywhere in the schema would fail here.
            EXPECT_EQ(nonText, listedNonText) << e.name.toStdString() << ": the other fields are text";
        }
    }
    // Bookmark files from before the protocol column are read without it.
    for (const TableSpec& t : tables)
        for (const FieldDef& f : t.fields)
            EXPECT_EQ(f.addedLater, f.name == u"Protocol") << t.tableName.toStdString() << "." << f.name.toStdString();
}

// Opens a copy of a shipped template, so nothing a test does can write into the build.
class Templates : public ::testing::Test {
protected:
    // A missing template is reported with EXPECT, so the test carries on. An earlier copy is
    // removed because QFile::copy does not overwrite, and the table built from the spec is opened
    // over the copy.
    std::unique_ptr<TTable> open(const TableSpec& spec) {
        const QString source = QDir(templateDir()).filePath(spec.fileName);
        EXPECT_TRUE(QFile::exists(source))
            << "build the qelto_templates target first: " << source.toStdString();
        const QString copy = dir.filePath(spec.fileName);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(source, copy));
        auto table = std::make_unique<TTable>(spec.tableName, spec.fields);
        table->setFileName(copy);
        table->open();
        return table;
    }

    // Deleted with the fixture, taking every copied template with it.
    QTemporaryDir dir;
};

TEST_F(Templates, FileInfoCatalogue) {
    auto t = open(fileInfoTable());
    SortAndRenumber(*t, QStringLiteral("No")); // as at start-up: the shipped order must survive it
    // Rows 0 to 3 are read by position just below, so this also guards those reads.
    ASSERT_GE(t->recordCount(), 44);
    QStringList types;
    for (int row = 0; row < 4; ++row)
        types << t->value(row, 3).toString();
    EXPECT_EQ(types, (QStringList{QStringLiteral("Root folder"), QStringLiteral("Parent folder"),
                                  QStringLiteral("Folder"), QStringLiteral("File")}));

    // Expected edge lengths for fields 6 to 11 in order: field 6 + i must be sizes[i] square, so
    // field 8 is 48 x 48, matching Pictures48x48 at position 8.
    const int sizes[] = {24, 32, 48, 64, 128, 256};
    QSet<QString> extensions;
    for (int row = 0; row < t->recordCount(); ++row) {
        t->moveTo(row);
        // After SortAndRenumber the No column runs 1..N in row order, so row 0 holds 1.
        EXPECT_EQ(t->fields(0).asInteger(), row + 1);
        const QString ext = t->fields(1).asString();
        // The first four rows are folder and file types rather than extensions, so the extension
        // rules apply from row 4 on.
        if (row >= 4) {
            EXPECT_TRUE(ext.startsWith(u'.') && ext == ext.toUpper()) << ext.toStdString();
            EXPECT_FALSE(extensions.contains(ext)) << "listed twice: " << ext.toStdString();
            extensions.insert(ext);
        }
        for (int f = 2; f <= 5; ++f)
            EXPECT_FALSE(t->fields(f).asString().isEmpty()) << ext.toStdString() << " field " << f;
        for (int i = 0; i < 6; ++i) {
            const QImage icon = t->fields(6 + i).picture();
            EXPECT_EQ(icon.size(), QSize(sizes[i], sizes[i]))
                << ext.toStdString() << " " << t->fields(6 + i).name().toStdString();
            EXPECT_TRUE(icon.hasAlphaChannel());
            // Pixel (0, size - 1) is the bottom-left corner, which must be fully transparent in
            // every icon size.
            EXPECT_EQ(qAlpha(icon.pixel(0, sizes[i] - 1)), 0) << "transparent corner";
        }
    }
    // These extensions must be present; the catalogue may hold others as well.
    for (const char* ext :
         {".TXT", ".PDF", ".DOCX", ".CSV", ".PNG",  ".JPG", ".MP3",  ".MP4", ".ZIP", ".GZ",
          ".DEB", ".CPP", ".PY",   ".SH",  ".HTML", ".PHP", ".JSON", ".EXE", ".SO",  ".ISO"})
        EXPECT_TRUE(extensions.contains(QString::fromLatin1(ext))) << ext;
}

TEST_F(Templates, DemoBookmarkAndEmptyTables) {
    auto servers = open(ftpServersTable());
    ASSERT_EQ(servers->recordCount(), 1);
    EXPECT_EQ(servers->fields(0).asInteger(), 1);
    // The single demo bookmark is compared field by field as text, so Port and Passive are checked
    // in their text form.
    for (const auto& [field, value] : {std::pair{"URLAlias", "Local demo server"},
                                       {"Address", "127.0.0.1"},
                                       {"UserID", "demo"},
                                       {"Password", "demo"},
                                       {"Port", "2121"},
                                       {"TransferType", "Binary"},
                                       {"Passive", "True"}})
        EXPECT_EQ(servers->fieldByName(QString::fromLatin1(field)).asString(), QString::fromLatin1(value))
            << field;
    EXPECT_EQ(open(ftpEventsTable())->recordCount(), 0);
    EXPECT_EQ(open(permissionsTable())->recordCount(), 0);
}

TEST_F(Templates, GeneratorOutputIsReproducible) {
    QProcess generator;
    QStringList env = QProcess::systemEnvironment();
    // The offscreen Qt platform lets the generator run without a display.
    env << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    generator.setEnvironment(env);
    // The generator writes into the temporary directory given as its only argument, so the built
    // templates stay untouched and serve as the reference.
    generator.start(QStringLiteral(QELTO_BINARY_DIR "/resources/qelto_make_templates"), {dir.path()});
    // Waits up to 120 seconds; a timeout fails before the exit code is read.
    ASSERT_TRUE(generator.waitForFinished(120000)) << generator.errorString().toStdString();
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const TableSpec& spec : allTables()) {
        QFile fresh(dir.filePath(spec.fileName));
        QFile built(QDir(templateDir()).filePath(spec.fileName));
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly))
            << spec.fileName.toStdString();
        // Any byte difference between a fresh run and the built files fails, so the generator's
        // output must not vary between runs.
        EXPECT_TRUE(fresh.readAll() == built.readAll())
            << spec.fileName.toStdString() << " differs between runs";
    }
}

} // namespace
