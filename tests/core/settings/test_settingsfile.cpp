/*
 * Tests SettingsFile, which keeps typed values in a file at a given path, and the KeptState
 * helpers that fit window geometry and keep recent lists. The fixture gives each test a fresh
 * temporary folder, and path() points into a subfolder that writeFile creates when needed. The
 * SettingsFile tests show one contract. A typed read gives an empty result when a value is missing
 * or does not fit. report() gives its message once and is empty afterwards. trusted() is false for
 * a file from a newer version or a damaged file, and every read of such a file gives the default.
 */
#include "core/base/Errors.h"
#include "core/settings/KeptState.h"
#include "core/settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.path() + QStringLiteral("/Kaxo/Qelto.conf"); }

    void writeFile(const QByteArray& content) {
        QDir().mkpath(dir.path() + QStringLiteral("/Kaxo"));
        QFile f(path());
        // A failing ASSERT here returns only from writeFile, and the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QByteArray fileContent(const QString& name) const {
        QFile f(name);
        // A missing file and an empty file both come back as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsFileTest, ValuesOfEveryKindComeBackInTheNextRun) {
    {
        SettingsFile file(path());
        EXPECT_FALSE(file.readBool(QStringLiteral("A/Bool")));
        // Reading alone leaves no file behind: a first start with the defaults writes nothing.
        EXPECT_FALSE(QFile::exists(path()));
        // False is written on purpose: the next run must tell a stored false from a missing key.
        file.write(QStringLiteral("A/Bool"), false);
        file.write(QStringLiteral("A/Int"), 42);
        // These values are hard to store as text: quotes, commas, a semicolon and brackets in a
        // string, a list item holding a comma, a one-item list, and bytes with a NUL and 0xff.
        file.write(QStringLiteral("A/Text"), QStringLiteral("a, b = \"c\"; [d]"));
        file.write(QStringLiteral("A/Choice"), QStringLiteral("Resume"));
        file.write(QStringLiteral("A/List"), QStringList{QStringLiteral("x,y"), QStringLiteral("z")});
        file.write(QStringLiteral("A/One"), QStringList{QStringLiteral("only")});
        file.write(QStringLiteral("A/Bytes"), QByteArray("\0\xff", 2));
        file.write(QStringLiteral("A/Gone"), 1);
        file.remove(QStringLiteral("A/Gone"));
    }
    SettingsFile next(path());
    EXPECT_TRUE(next.trusted());
    EXPECT_EQ(next.readBool(QStringLiteral("A/Bool")), false);
    // The range 0 to 42 includes its ends, so 42 comes back.
    EXPECT_EQ(next.readInt(QStringLiteral("A/Int"), 0, 42), 42);
    EXPECT_EQ(next.readText(QStringLiteral("A/Text")), QStringLiteral("a, b = \"c\"; [d]"));
    EXPECT_EQ(next.readChoice(QStringLiteral("A/Choice"), {QStringLiteral("Ask"), QStringLiteral("Resume")}),
              QStringLiteral("Resume"));
    EXPECT_EQ(next.readList(QStringLiteral("A/List")),
              (QStringList{QStringLiteral("x,y"), QStringLiteral("z")}));
    EXPECT_EQ(next.readList(QStringLiteral("A/One")), QStringList{QStringLiteral("only")});
    EXPECT_EQ(next.readBytes(QStringLiteral("A/Bytes")), QByteArray("\0\xff", 2));
    // A key that was written and then removed reads as missing.
    EXPECT_FALSE(next.readInt(QStringLiteral("A/Gone"), 0, 9));
    EXPECT_TRUE(next.report().isEmpty());
    EXPECT_TRUE(fileContent(path()).contains("Version=1"));
}

TEST_F(SettingsFileTest, ValuesThatDoNotFitGiveTheDefaultAndAreReportedOnce) {
    // Each S key except Good breaks its read: "yes" is no bool, -1 and 11 lie outside 0 to 10,
    // "ten" is no number, and "Sometimes" is not among the choices. The unquoted "a,b" does not
    // fit a text read, and "plain" does not fit a bytes read.
    writeFile("[General]\nVersion=1\n[S]\nBool=yes\nLow=-1\nHigh=11\nWord=ten\nChoice=Sometimes\n"
              "Text=a,b\nBytes=plain\nGood=5\n");
    SettingsFile file(path());
    EXPECT_FALSE(file.readBool(QStringLiteral("S/Bool")));
    EXPECT_FALSE(file.readInt(QStringLiteral("S/Low"), 0, 10));
    EXPECT_FALSE(file.readInt(QStringLiteral("S/High"), 0, 10));
    EXPECT_FALSE(file.readInt(QStringLiteral("S/Word"), 0, 10));
    EXPECT_FALSE(file.readChoice(QStringLiteral("S/Choice"), {QStringLiteral("Ask")}));
    EXPECT_FALSE(file.readText(QStringLiteral("S/Text")));
    EXPECT_FALSE(file.readBytes(QStringLiteral("S/Bytes")));
    EXPECT_EQ(file.readInt(QStringLiteral("S/Good"), 0, 10), 5);
    EXPECT_FALSE(file.readInt(QStringLiteral("S/Low"), 0, 10)); // asked twice, named once
    // Keys are named in the order they were first read, each once. S/Good fitted, so it is left
    // out.
    EXPECT_EQ(file.report(),
              QStringLiteral("The settings file ") + path() +
                  QStringLiteral(" holds values that do not fit (S/Bool, S/Low, S/High, S/Word, "
                                 "S/Choice, S/Text, S/Bytes): their defaults are used"));
    EXPECT_TRUE(file.report().isEmpty());
}

TEST_F(SettingsFileTest, ANewerVersionsFileIsNotReadAndKeepsItsValues) {
    writeFile("[General]\nVersion=7\n[S]\nGood=5\nFuture=whatever\n");
    SettingsFile file(path());
    EXPECT_FALSE(file.trusted());
    EXPECT_FALSE(file.readInt(QStringLiteral("S/Good"), 0, 10));
    EXPECT_EQ(file.report(),
              QStringLiteral("The settings file ") + path() +
                  QStringLiteral(" comes from a newer version of Qelto: the default settings are "
                                 "used, and its values are left in place"));
    EXPECT_TRUE(file.report().isEmpty());
    // Writing to a newer version's file keeps its Version and its unknown keys, and changes only
    // the key written.
    file.write(QStringLiteral("S/Good"), 6);
    const QByteArray after = fileContent(path());
    EXPECT_TRUE(after.contains("Version=7"));
    EXPECT_TRUE(after.contains("Future=whatever"));
    EXPECT_TRUE(after.contains("Good=6"));
}

TEST_F(SettingsFileTest, ADamagedFileIsNotReadAndACopyKeepsWhatWritingDrops) {
    const QByteArray cases[] = {"[General]\nVersion=1\n[S\nGood=5\n",    // a section that never ends
                                "[General]\nVersion=one\n[S]\nGood=5\n", // a version that is no number
                                "[General]\nVersion=0\n[S]\nGood=5\n"};  // nor any version there is
    for (const QByteArray& content : cases) {
        writeFile(content);
        // Removes the copy left by the previous case, so the check below sees only this case's
        // copy.
        QFile::remove(path() + QStringLiteral(".corrupt"));
        SettingsFile file(path());
        EXPECT_FALSE(file.trusted()) << content.constData();
        EXPECT_FALSE(file.readInt(QStringLiteral("S/Good"), 0, 10));
        EXPECT_EQ(file.report(),
                  QStringLiteral("The settings file ") + path() +
                      QStringLiteral(" is damaged: the default settings are used, and a copy of it "
                                     "is kept as ") +
                      path() + QStringLiteral(".corrupt"));
        // The first write after damage must not throw. The copy still holds the damaged bytes
        // exactly as they were, not what writing made of them.
        EXPECT_NO_THROW(file.write(QStringLiteral("S/New"), 1));
        EXPECT_EQ(fileContent(path() + QStringLiteral(".corrupt")), content);
    }
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenFailsTheWrite) {
    // A folder where the file should be: no user, root included, can write the file there.
    QDir().mkpath(path());
    SettingsFile file(path());
    EXPECT_THROW(file.write(QStringLiteral("S/Good"), 1), QeltoError);
    // A failed write throws only once, and later writes give no error.
    EXPECT_NO_THROW(file.write(QStringLiteral("S/Good"), 2)); // told once is enough
}

TEST_F(SettingsFileTest, TheFileLivesInTheXdgConfigFolder) {
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(SettingsFile::defaultPath(), path());
    // Restored on every path, because a failing EXPECT does not leave the test.
    qputenv("XDG_CONFIG_HOME", old);
}

TEST(KeptState, TheFirstSizeFitsTheScreen) {
    // Each side is four fifths of the screen: 1920 by 1040 gives 1536 by 832. For 1024 by 600, the
    // width 819.2 becomes 819.
    EXPECT_EQ(firstWindowSize(QRect(0, 0, 1920, 1040)), QSize(1536, 832));
    EXPECT_EQ(firstWindowSize(QRect(0, 0, 1024, 600)), QSize(819, 480));
}

TEST(KeptState, AKeptWindowIsFittedIntoTheWorkArea) {
    const QRect area(0, 30, 1280, 770);
    // The work area starts at y 30 and ends at 1280 by 800. Third case: 1000+900 overruns 1280, so
    // x becomes 1280−900 = 380, and 500+600 overruns 800, so y becomes 800−600 = 200. Fourth case:
    // a window larger than the area is cut down to the area.
    const std::pair<QRect, QRect> cases[] = {
        {QRect(100, 100, 900, 600), QRect(100, 100, 900, 600)},  // fits: as kept
        {QRect(-50, 0, 900, 600), QRect(0, 30, 900, 600)},       // moved into the area
        {QRect(1000, 500, 900, 600), QRect(380, 200, 900, 600)}, // a screen smaller than the place
        {QRect(0, 0, 2560, 1400), QRect(0, 30, 1280, 770)},      // larger than the screen
    };
    for (const auto& [kept, shown] : cases)
        EXPECT_EQ(fitKeptWindow(kept, area), shown) << kept.x() << ',' << kept.y();
}

TEST(KeptState, RecentAddressesKeepTheLastTenEachOnce) {
    QStringList list;
    // The newest address goes in front. After eleven, host1 has been dropped and host2 is last.
    for (int i = 1; i <= 11; ++i)
        list = rememberAddress(list, QStringLiteral("host%1").arg(i));
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), QStringLiteral("host11"));
    EXPECT_EQ(list.last(), QStringLiteral("host2"));
    // The blanks are trimmed. HOST5 replaces host5 regardless of letter case and moves to the
    // front, so the size stays 10. A blank-only address leaves the list unchanged.
    list = rememberAddress(list, QStringLiteral(" HOST5 "));
    EXPECT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), QStringLiteral("HOST5"));
    EXPECT_EQ(list.count(QStringLiteral("host5")), 0);
    EXPECT_EQ(rememberAddress(list, QStringLiteral("  ")), list);
    // Paths typed on a server are told apart by letter case.
    const QStringList paths = rememberRecent({QStringLiteral("/pub"), QStringLiteral("/x")}, QStringLiteral("/Pub"), 2,
                                             Qt::CaseSensitive);
    // A limit of 2 drops "/x". With case told apart, "/Pub" is added alongside "/pub" and does not
    // replace it.
    EXPECT_EQ(paths, QStringList({QStringLiteral("/Pub"), QStringLiteral("/pub")}));
}

TEST(KeptState, EachLoginHasAFolderKeyOfItsOwn) {
    const QString key = remoteFolderKey(QStringLiteral("Ftp.Example.org"), 21, QStringLiteral("a/b@c"));
    // The host's letter case does not change the key, but a different port or user does.
    EXPECT_EQ(key, remoteFolderKey(QStringLiteral("ftp.example.org"), 21, QStringLiteral("a/b@c")));
    EXPECT_NE(key, remoteFolderKey(QStringLiteral("ftp.example.org"), 2121, QStringLiteral("a/b@c")));
    EXPECT_NE(key, remoteFolderKey(QStringLiteral("ftp.example.org"), 21, QStringLiteral("a")));
    // One key, not a group per slash of a user name.
    EXPECT_EQ(key.count(u'/'), 1);
}
