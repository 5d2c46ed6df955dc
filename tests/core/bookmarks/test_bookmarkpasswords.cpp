// Bookmark passwords kept in a password store instead of the table file's Password column.
#include "core/bookmarks/BookmarkEditing.h"
#include "core/bookmarks/BookmarkPasswords.h"
#include "core/keyring/PasswordKeys.h"
#include "core/keyring/PasswordStore.h"
#include "core/tables/Schemas.h"
#include "core/tables/Table.h"
#include "core/tables/TableStorage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A store in memory that can fail after a number of calls, as a keyring that is not there or goes away:
// it is available until a call fails.
class MemoryStore : public PasswordStore {
public:
    bool available() const override { return !failed; }
    std::optional<QString> password(const QString& key) override {
        if (!call()) return std::nullopt;
        const auto it = kept.constFind(key);
        return it == kept.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool setPassword(const QString& key, const QString& password) override {
        if (!call()) return false;
        kept.insert(key, password);
        return true;
    }
    bool removePassword(const QString& key) override {
        if (!call()) return false;
        kept.remove(key);
        return true;
    }

    QMap<QString, QString> kept;
    int callsLeft = -1; // calls that succeed; -1: all
    bool failed = false;

private:
    bool call() {
        if (failed || callsLeft == 0) {
            failed = true;
            return false;
        }
        if (callsLeft > 0) --callsLeft;
        return true;
    }
};

struct Login {
    const char* alias;
    const char* user;
    const char* address;
    const char* port;
    const char* password;
};

class BookmarkPasswordsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file() const { return dir.filePath(QStringLiteral("FTPServers.XML")); }

    // A table file as an older version wrote it: passwords in their column.
    void writeFile(const std::vector<Login>& logins) {
        TTable plain(QStringLiteral("FTPServers"), ftpServersSchema());
        plain.setFileName(file());
        plain.createDataSet();
        for (const Login& l : logins) {
            addBookmark(plain);
            applyBookmark(plain, {QString::fromUtf8(l.alias), QString::fromUtf8(l.address),
                                  QString::fromUtf8(l.user), QString::fromUtf8(l.password), QString(),
                                  QString::fromUtf8(l.port)});
        }
        plain.close();
    }

    // The Password column as the file holds it, by alias.
    QMap<QString, QString> filePasswords() const {
        QMap<QString, QString> out;
        for (const auto& record : readTableFile(QStringLiteral("FTPServers"), file(), ftpServersSchema()))
            out.insert(record[1].toString(), record[5].toString());
        return out;
    }

    // The passwords a table opened through the filter holds in memory, by alias.
    static QMap<QString, QString> memoryPasswords(const TTable& table) {
        QMap<QString, QString> out;
        for (int row = 0; row < table.recordCount(); ++row)
            out.insert(table.value(row, 1).toString(), table.value(row, 5).toString());
        return out;
    }

    std::unique_ptr<TTable> openFiltered(BookmarkPasswords& filter) {
        auto table = std::make_unique<TTable>(QStringLiteral("FTPServers"), ftpServersSchema());
        table->setFileName(file());
        table->setFileFilter(&filter);
        table->open();
        return table;
    }

    static QString key(const char* user, const char* host, const char* port) {
        return serverPasswordKey(QString::fromUtf8(user), QString::fromUtf8(host), QString::fromUtf8(port));
    }

    using Map = QMap<QString, QString>;
    static Map texts(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        Map out;
        for (const auto& [k, v] : pairs)
            out.insert(QString::fromUtf8(k), QString::fromUtf8(v));
        return out;
    }
    static Map entries(std::initializer_list<std::pair<QString, const char*>> pairs) {
        Map out;
        for (const auto& [k, v] : pairs)
            out.insert(k, QString::fromUtf8(v));
        return out;
    }

    QTemporaryDir dir;
    MemoryStore store;
};

// An older file's passwords move into the store at the first save, which comes at close without any
// edit; the column is then empty and the next start reads them back. Logins differ by user, address
// and port (none given is 21).
TEST_F(BookmarkPasswordsTest, AnOlderFilesPasswordsMoveAtTheNextSaveAndComeBack) {
    writeFile({{"one", "alice", "ftp.example.com", "", "s1"},
               {"two", "bob", "ftp.example.com", "2121", "s2:@%"},
               {"three", "alice", "ftp.example.com", "2121", "s3"},
               {"none", "carol", "ftp.example.com", "", ""}});
    {
        BookmarkPasswords filter(store, ftpServersSchema());
        auto table = openFiltered(filter);
        EXPECT_EQ(memoryPasswords(*table), (texts({{"one", "s1"}, {"two", "s2:@%"}, {"three", "s3"}, {"none", ""}})));
        EXPECT_TRUE(store.kept.isEmpty());
        table->close();
    }
    EXPECT_EQ(filePasswords(), (texts({{"one", ""}, {"two", ""}, {"three", ""}, {"none", ""}})));
    EXPECT_EQ(store.kept, (entries({{key("alice", "ftp.example.com", "21"), "s1"},
                               {key("bob", "ftp.example.com", "2121"), "s2:@%"},
                               {key("alice", "ftp.example.com", "2121"), "s3"}})));
    EXPECT_EQ(key("alice", "ftp.example.com", ""), QStringLiteral("ftp://alice@ftp.example.com:21"));

    BookmarkPasswords restarted(store, ftpServersSchema());
    auto table = openFiltered(restarted);
    EXPECT_EQ(memoryPasswords(*table), (texts({{"one", "s1"}, {"two", "s2:@%"}, {"three", "s3"}, {"none", ""}})));
}

// Without a store the passwords stay in the column, and a file read without a change is not written
// again; a store that goes away in the middle of a save leaves the bookmarks it did not take in the
// column, so no password is lost.
TEST_F(BookmarkPasswordsTest, WithoutTheStorePasswordsStayInTheFile) {
    writeFile({{"one", "alice", "a.example", "", "s1"}, {"two", "bob", "b.example", "", "s2"}});
    const QDateTime written(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    store.callsLeft = 0;
    {
        BookmarkPasswords filter(store, ftpServersSchema());
        auto table = openFiltered(filter);
        EXPECT_EQ(memoryPasswords(*table), (texts({{"one", "s1"}, {"two", "s2"}})));
        table->close();
    }
    EXPECT_EQ(QFileInfo(file()).lastModified(), written);
    {
        BookmarkPasswords filter(store, ftpServersSchema());
        auto table = openFiltered(filter);
        table->edit();
        table->fieldByName(QStringLiteral("URLAlias")).setAsString(QStringLiteral("first"));
        table->post();
        table->close();
    }
    EXPECT_EQ(filePasswords(), (texts({{"first", "s1"}, {"two", "s2"}})));

    store.callsLeft = 3; // the two bookmarks are looked up, then one is taken
    store.failed = false;
    {
        BookmarkPasswords filter(store, ftpServersSchema());
        openFiltered(filter)->close();
    }
    EXPECT_EQ(store.kept.size(), 1);
    const Map file = filePasswords();
    EXPECT_EQ(file.values().count(QString()), 1) << file.values().join(u',').toStdString();
    EXPECT_TRUE(file.values().contains(QStringLiteral("s1")) || file.values().contains(QStringLiteral("s2")));
}

// One login in two bookmarks: one entry when they agree; when they differ, both stay in the file and
// the login has no entry.
TEST_F(BookmarkPasswordsTest, BookmarksOfOneLoginShareAnEntryUnlessTheyDiffer) {
    writeFile({{"one", "alice", "a.example", "", "same"}, {"two", "alice", "a.example", "21", "same"}});
    {
        BookmarkPasswords filter(store, ftpServersSchema());
        auto table = openFiltered(filter);
        table->close();
        EXPECT_EQ(filePasswords(), (texts({{"one", ""}, {"two", ""}})));
        EXPECT_EQ(store.kept, (entries({{key("alice", "a.example", "21"), "same"}})));

        table->open();
        table->last();
        table->edit();
        table->fieldByName(QStringLiteral("Password")).setAsString(QStringLiteral("other"));
        table->post();
        table->close();
    }
    EXPECT_EQ(filePasswords(), (texts({{"one", "same"}, {"two", "other"}})));
    EXPECT_TRUE(store.kept.isEmpty());
}

// A cleared password, a changed login and a deleted bookmark leave no entry behind, so nothing comes
// back at the next start.
TEST_F(BookmarkPasswordsTest, EntriesNoBookmarkNeedsAreRemovedAtTheSave) {
    writeFile({{"one", "alice", "a.example", "", "s1"},
               {"two", "bob", "b.example", "", "s2"},
               {"three", "carol", "c.example", "", "s3"}});
    BookmarkPasswords filter(store, ftpServersSchema());
    auto table = openFiltered(filter);
    table->close();
    ASSERT_EQ(store.kept.size(), 3);

    table->open();
    table->first();
    table->edit();
    table->fieldByName(QStringLiteral("Password")).clear();
    table->post();
    table->next();
    table->edit();
    table->fieldByName(QStringLiteral("Address")).setAsString(QStringLiteral("b2.example"));
    table->post();
    table->next();
    table->remove();
    table->close();
    EXPECT_EQ(store.kept, (entries({{key("bob", "b2.example", "21"), "s2"}})));
    EXPECT_EQ(filePasswords(), (texts({{"one", ""}, {"two", ""}})));

    BookmarkPasswords restarted(store, ftpServersSchema());
    EXPECT_EQ(memoryPasswords(*openFiltered(restarted)), (texts({{"one", ""}, {"two", "s2"}})));
}

} // namespace
