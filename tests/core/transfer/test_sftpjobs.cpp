// Jobs over SFTP: the list builders and the job runner on an SftpSession as the browsing connection, the
// transfer sessions SFTP sessions of their own, against a real sshd.
#include "core/base/Errors.h"
#include "core/sftp/SshdServer.h"
#include "core/tables/Table.h"
#include "core/transfer/DownloadList.h"
#include "core/transfer/TransferJob.h"
#include "core/transfer/UploadList.h"
#include "support/JobRun.h"
#include "support/JobTable.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace sftptest;
using testsupport::jobTable;
using testsupport::runJob;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// Whether two trees hold the same folders and files, byte for byte.
bool sameTree(const QString& a, const QString& b) {
    return shell(QStringLiteral("diff -r '%1' '%2'").arg(a, b)) == 0;
}

// The browsing connection on a real sshd, logged in with a key and standing in the served folder.
class SftpJobs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(served.isValid() && local.isValid());
        home.addKey(server.keyFile(), QStringLiteral("id_ed25519"));
        // The user accepted the host key for the browsing connection; the jobs' sessions are never asked.
        browsing.acceptUnknownHostKey = [](const QString&, const QString&) { return true; };
        browsing.configure(server.settings(false), home.options());
        browsing.open();
        browsing.changeFolder(serverPath(served.path()));
        settings = server.settings(false);
        settings.sftp = true;
        settings.simultaneousTransfers = 3;
    }

    QString servedPath(const char* relative) const { return served.filePath(s(relative)); }
    QString localPath(const char* relative) const { return local.filePath(s(relative)); }

    testsupport::JobOutcome download(const QList<RemoteSelection>& selection, ListBuild* build = nullptr) {
        ListBuild made = buildDownloadList(browsing, selection, *events);
        if (build) *build = made;
        return runJob(job, *events, [&] { job.startDownload(settings, local.path(), made); });
    }

    QTemporaryDir served, local;
    SshdServer server{served.path()};
    TestHome home;
    SftpSession browsing;
    ConnectionSettings settings;
    std::unique_ptr<TTable> events = jobTable();
    TransferJob job{*events, browsing};
};

} // namespace

TEST_F(SftpJobs, ATreeGoesDownAndUpAgainOnThreeSessionsAtOnce) {
    qint64 total = 0;
    const auto put = [&](const char* relative, const QByteArray& data) {
        writeFile(servedPath(relative), data);
        total += data.size();
    };
    put("tree/a.txt", "alpha");
    put("tree/empty.txt", "");
    put("tree/name with blanks \xC3\xA9.txt", "accented");
    for (int i = 0; i < 5; ++i)
        put(QByteArray("tree/sub/f" + QByteArray::number(i) + ".bin").constData(),
            QByteArray(100 * 1024 + i * 70001, char('a' + i)));
    put("tree/sub/deeper/c", QByteArray(3 * 1024 * 1024 + 17, 'c'));
    QDir().mkpath(servedPath("tree/void"));

    const auto down = download({{s("tree"), "tree", true}});
    ASSERT_TRUE(down.completed) << down.error.toStdString();
    EXPECT_EQ(down.mostRunning, 3);
    EXPECT_EQ(down.progress.last(), total);
    EXPECT_TRUE(sameTree(servedPath("tree"), localPath("tree")));
    // Nothing hidden is left beside the files.
    EXPECT_TRUE(QDir(localPath("tree")).entryList(QDir::Hidden | QDir::Files).filter(s(".part-")).isEmpty());

    // Up again, into another folder, over connections kept for the whole job.
    QDir().mkpath(servedPath("up"));
    settings.keepTransferConnectionOpen = true;
    events->emptyDataSet();
    buildUploadList({localPath("tree")}, local.path(), QString::fromUtf8(serverPath(servedPath("up"))),
                    *events);
    const auto up = runJob(job, *events, [&] { job.startUpload(settings); });
    ASSERT_TRUE(up.completed) << up.error.toStdString();
    EXPECT_EQ(up.mostRunning, 3);
    EXPECT_EQ(up.progress.last(), total);
    EXPECT_TRUE(sameTree(localPath("tree"), servedPath("up/tree")));
    // The browsing connection made the folders and went back to where it was.
    EXPECT_EQ(browsing.currentFolder(), serverPath(served.path()));
}

// A download cancelled on the way keeps its hidden file; the next download of the same file goes on from
// it and moves only the rest.
TEST_F(SftpJobs, ACancelledDownloadKeepsItsPartAndTheNextOneGoesOnFromIt) {
    const qint64 size = 64 * 1024 * 1024 + 4099;
    {
        // Holes with a marker naming its offset every MiB: a block put in the wrong place shows.
        const int fd = ::open(QFile::encodeName(servedPath("big.bin")).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        for (qint64 at = 0; at < size - 64; at += 1024 * 1024 + 7) {
            const QByteArray marker = "marker at " + QByteArray::number(at);
            ASSERT_EQ(::pwrite(fd, marker.constData(), size_t(marker.size()), at), marker.size());
        }
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    settings.simultaneousTransfers = 1;
    const auto cancelOnFirstBytes =
        QObject::connect(&job, &TransferJob::progress, &job, [&](bool, qint64 bytes, int) {
            if (bytes > 0) job.cancel();
        });
    ListBuild build;
    const auto first = download({{s("big.bin"), "big.bin", false}}, &build);
    QObject::disconnect(cancelOnFirstBytes);
    ASSERT_TRUE(first.done);
    EXPECT_EQ(first.error, s("Job cancelled"));
    EXPECT_FALSE(QFileInfo::exists(localPath("big.bin")));
    const QStringList parts = QDir(local.path()).entryList(QDir::Hidden | QDir::Files);
    ASSERT_EQ(parts.size(), 1);
    ASSERT_TRUE(parts.first().startsWith(s(".big.bin.part-"))) << parts.first().toStdString();
    const qint64 kept = QFileInfo(local.filePath(parts.first())).size();
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, size);

    // The rows the cancelled job left run again.
    const auto second = runJob(job, *events, [&] { job.startDownload(settings, local.path(), build); });
    ASSERT_TRUE(second.completed) << second.error.toStdString();
    EXPECT_EQ(second.progress.last(), size - kept);
    EXPECT_EQ(shell(QStringLiteral("cmp '%1' '%2'").arg(servedPath("big.bin"), localPath("big.bin"))), 0);
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Hidden | QDir::Files), QStringList{s("big.bin")});
}

// What the server lists never lands outside the chosen folder: a name that cannot be a local name is left
// out of the list, and a folder the local side holds as a link to elsewhere stops the job at that folder.
TEST_F(SftpJobs, ServerNamesNeverReachOutsideTheChosenFolder) {
    QTemporaryDir outside;
    writeFile(servedPath("tree/line\nbreak.txt"), "control");
    writeFile(servedPath("tree/sub/planted"), "planted");
    QDir().mkpath(localPath("tree"));
    ASSERT_TRUE(QFile::link(outside.path(), localPath("tree/sub")));

    ListBuild build;
    const auto outcome = download({{s("tree"), "tree", true}}, &build);
    EXPECT_TRUE(build.skipped.join(u'|').contains(s("line\nbreak.txt (not a usable file name)")))
        << build.skipped.join(u'|').toStdString();
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.error.contains(s("leads outside the folder"))) << outcome.error.toStdString();
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

// The jobs' sessions meet the host key the browsing connection met, and no other: here the job's settings
// lead to another server, whose key differs.
TEST_F(SftpJobs, AServerWithAnotherHostKeyIsRefused) {
    writeFile(servedPath("f.txt"), "for the first server only");
    QTemporaryDir otherRoot;
    writeFile(otherRoot.filePath(s("f.txt")), "from the other server");
    SshdServer other(otherRoot.path());
    ASSERT_NE(other.fingerprint(), server.fingerprint());
    ListBuild build = buildDownloadList(browsing, {{s("f.txt"), "f.txt", false}}, *events);
    settings.port = other.port();
    const auto outcome = runJob(job, *events, [&] { job.startDownload(settings, local.path(), build); });
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.error.contains(s("is not the one the browsing connection met")))
        << outcome.error.toStdString();
    EXPECT_TRUE(QDir(local.path()).isEmpty());
}

namespace {

// A session whose folders list what a test says, whatever a server would send: SFTP hands names over as
// the server wrote them.
class ListedSession : public RemoteSession {
public:
    QHash<QByteArray, QList<RemoteEntry>> folders;
    QByteArray folder = "/pub";

    RemoteProtocol protocol() const override { return RemoteProtocol::Sftp; }
    void open() override {}
    bool isOpen() const override { return true; }
    void close() override {}
    QByteArray currentFolder() override { return folder; }
    void changeFolder(const QByteArray& path) override { folder = path; }
    QList<RemoteEntry> list(const QByteArray& path) override {
        return folders.value(path.isEmpty() ? folder : path);
    }
    void download(const QByteArray&, QIODevice&, qint64) override {}
    void upload(QIODevice&, const QByteArray&, qint64) override {}
    void makeFolder(const QByteArray&) override {}
    void removeFolder(const QByteArray&) override {}
    void remove(const QByteArray&) override {}
    void rename(const QByteArray&, const QByteArray&) override {}
    void changeMode(const QByteArray&, int) override {}
    void cancel() override {}
    void clearCancel() override {}
};

RemoteEntry entry(const QByteArray& name, RemoteEntry::Kind kind = RemoteEntry::Kind::File) {
    RemoteEntry e;
    e.name = name;
    e.kind = kind;
    e.size = 1;
    return e;
}

} // namespace

TEST(SftpJobLists, NamesThatWouldLeaveTheFolderAreLeftOutWhereverTheyAreListed) {
    ListedSession session;
    session.folders["/pub"] = {entry("a", RemoteEntry::Kind::Folder), entry("../top")};
    session.folders["/pub/a"] = {entry("ok"),
                                 entry("../../etc/passwd"),
                                 entry("b/../../x"),
                                 entry(".."),
                                 entry("."),
                                 entry("tab\there"),
                                 entry("..", RemoteEntry::Kind::Folder)};
    auto events = jobTable();
    const ListBuild build =
        buildDownloadList(session, {{s("a"), "a", true}, {s("../top"), "../top", false}}, *events);
    QStringList locals;
    for (int row = 0; row < events->recordCount(); ++row)
        locals << events->value(row, JobField::Local).toString();
    EXPECT_EQ(locals, QStringList({s("a"), s("a/ok")}));
    EXPECT_EQ(build.rawRemote, QList<QByteArray>({"/pub/a", "/pub/a/ok"}));
    EXPECT_EQ(build.skipped.size(), 4) << build.skipped.join(u'|').toStdString();
    EXPECT_EQ(session.folder, QByteArray("/pub"));
}
