// Remote delete, move and copy jobs and permission changes: command order on the scripted server, the
// resulting trees on a real one.
#include "JobBrowsing.h"
#include "core/base/Errors.h"
#include "core/ftp/TIdFTP.h"
#include "core/tables/Schemas.h"
#include "core/tables/Table.h"
#include "core/transfer/DownloadList.h"
#include "core/transfer/JobRows.h"
#include "core/transfer/RemoteChanges.h"
#include "core/transfer/TransferJob.h"
#include "support/FtpTestSupport.h"
#include "support/JobRun.h"
#include "support/JobTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ftptest;

namespace {

using testsupport::jobTable;
using testsupport::runJob;
using Outcome = testsupport::JobOutcome;

// Login script in which FEAT advertises MLSD, so the listings scripted below are MLSD listings; C
// lines are the commands the client must send in this order and S lines the replies to them.
const QStringList loginWithMlsd =
    ss({"S 220 Ready", "C USER alice", "S 230 Logged in", "C FEAT", "S 211-Features:", "S  MLSD", "S 211 End",
        "C TYPE A", "S 200 ok", "C SYST", "S 215 UNIX", "C TYPE A", "S 200 ok"});

// A listing over a passive data connection; each entry is "<facts> <name>".
QStringList mlsd(std::initializer_list<const char*> entries) {
    QStringList steps =
        ss({"L", "C PASV", "S 227 Entering Passive Mode ({pasv})", "C MLSD", "S 150 listing", "A"});
    for (const char* entry : entries) {
        const QString text = s(entry);
        // Entries split at their first space, so the facts may not hold a space. For example,
        // "type=file;size=1 f" becomes the data line "type=file;size=1;modify=20240102030405; f",
        // with a fixed modify fact and the "; " that separates facts from the name.
        const qsizetype space = text.indexOf(u' ');
        // The line end is spelled as an escape in the script text, as the \\x names further down
        // are.
        steps << s("D ") + text.left(space) + s(";modify=20240102030405; ") + text.mid(space + 1) +
                     s("\\r\\n");
    }
    steps << s("DX") << s("S 226 done");
    return steps;
}

// The list build of folder a in /pub, a holding f and folder b with g, as the server sees it.
QStringList buildOfTreeA() {
    // PWD comes first because the build needs an absolute current folder to make absolute rows.
    // The PWD test below shows that a reply without one stops the build.
    QStringList steps = ss({"C PWD", "S 257 \"/pub\""});
    // /pub also lists z.txt, but only a is selected, so z.txt never becomes a row. Each CWD goes
    // one level deeper, and the last one returns to /pub.
    steps << mlsd({"type=dir;size=0 a", "type=file;size=3 z.txt"}) << ss({"C CWD /pub/a", "S 250 ok"})
          << mlsd({"type=file;size=1 f", "type=dir;size=0 b"}) << ss({"C CWD /pub/a/b", "S 250 ok"})
          << mlsd({"type=file;size=2 g"}) << ss({"C CWD /pub", "S 250 ok"});
    return steps;
}

// The plain "LIST -a" that a walk which must tell links apart asks for after an MLSD listing; each
// entry is "<mode letter> <name>".
QStringList listAll(std::initializer_list<const char*> entries) {
    QStringList steps =
        ss({"L", "C PASV", "S 227 Entering Passive Mode ({pasv})", "C LIST -a", "S 150 listing", "A"});
    for (const char* entry : entries) {
        const QString text = s(entry);
        // The first letter picks the mode string: 'd' gives a folder, 'l' a link, and anything
        // else a plain file. text.mid(2) drops the letter and its space, so "d a" becomes
        // "drwxr-xr-x 1 u g 1 Jan 02  2024 a".
        const QString mode = text.startsWith(u'd') ? s("drwxr-xr-x") : text.startsWith(u'l') ? s("lrwxrwxrwx") : s("-rw-r--r--");
        steps << s("D ") + mode + s(" 1 u g 1 Jan 02  2024 ") + text.mid(2) + s("\\r\\n");
    }
    steps << s("DX") << s("S 226 done");
    return steps;
}

// Keeps the session lines that begin with any of the given commands, in session order. Lines
// beginning with "!!" are kept whatever the prefix, so they show up in, and break, any expected
// list they are compared with.
QStringList sent(const ScriptedServer& server, std::initializer_list<const char*> commands) {
    QStringList lines;
    for (const QString& line : server.session())
        for (const char* command : commands)
            if (line.startsWith(s(command)) || line.startsWith(u"!!")) {
                lines << line;
                // The break adds a line once even when it matches several prefixes.
                break;
            }
    return lines;
}

// Reads one field of every row as text, in row order, for comparing job events or paths row by
// row.
QStringList column(TTable& t, int field) {
    QStringList values;
    for (int row = 0; row < t.recordCount(); ++row)
        values << t.value(row, field).toString();
    return values;
}

// pyftpdlib serving /pub/a/f, /pub/a/b/g and an empty /dst, with the browsing connection in /pub.
class RemoteTreeTest : public ::testing::Test {
protected:
    // The tree is written to disk before the server starts, so the first listing already sees it.
    // A fatal ASSERT here skips the test body.
    void SetUp() override {
        ASSERT_TRUE(root.isValid() && temp.isValid());
        QDir(root.path()).mkpath(s("pub/a/b"));
        QDir(root.path()).mkpath(s("dst"));
        writeFile(root.filePath(s("pub/a/f")), "f");
        writeFile(root.filePath(s("pub/a/b/g")), "gg");
        server = std::make_unique<testsupport::PyFtpServer>(root.path());
        settings.host = s("127.0.0.1");
        settings.port = server->port();
        settings.user = s("demo");
        settings.password = s("demo");
        settings.applyTo(ftp);
        ftp.Connect();
        // Selections such as "a" are resolved relative to this folder.
        ftp.ChangeDir(s("/pub"));
    }

    // Selects a as a folder, with the same text and raw bytes, and writes its rows into events.
    ListBuild selectA() { return buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events); }

    bool exists(const char* relative) const { return QFileInfo::exists(root.filePath(s(relative))); }

    QTemporaryDir root;
    QTemporaryDir temp;
    std::unique_ptr<testsupport::PyFtpServer> server;
    ConnectionSettings settings;
    JobBrowsing ftpSession;
    // Members are initialised in declaration order, so ftpSession exists before this reference
    // binds to it.
    TIdFTP& ftp = ftpSession.ftp();
    // One table is shared by the list build, the job and the checks, and every test here starts
    // with it empty.
    std::unique_ptr<TTable> events = jobTable();
};

} // namespace

// The list build writes rows in listing order: a, a/f, a/b, a/b/g. The expected commands keep that
// order for files, then remove folders deepest first, even after the table is re-sorted.
TEST(RemoteDelete, FilesForwardThenFoldersBackwardWhateverTheGridSort) {
    QStringList script = loginWithMlsd + buildOfTreeA();
    script << ss({"C DELE /pub/a/f", "S 250 ok", "C DELE /pub/a/b/g", "S 250 ok", "C RMD /pub/a/b",
                  "S 250 ok", "C RMD /pub/a", "S 250 ok", "P 5"});
    ScriptedServer server(script);
    JobBrowsing ftpSession;
    TIdFTP& ftp = ftpSession.ftp();
    connectPassive(ftp, server.port());
    auto events = jobTable();
    const ListBuild build = buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events);
    // A title click sorts by Local: a, a/b, a/b/g, a/f.
    SortAndRenumber(*events, s("Local"));
    TransferJob job(*events, ftpSession);
    // Delete gets empty connection settings here, and every command is expected on the one
    // scripted session.
    const Outcome outcome = runJob(job, *events, [&] { job.startRemote(JobKind::Delete, {}, build); });
    EXPECT_TRUE(outcome.completed) << outcome.error.toStdString();
    // Disconnect before reading the session, so the recorded session is finished when it is
    // compared.
    ftp.Disconnect();
    EXPECT_EQ(sent(server, {"DELE", "RMD"}),
              ss({"DELE /pub/a/f", "DELE /pub/a/b/g", "RMD /pub/a/b", "RMD /pub/a"}));
    EXPECT_EQ(outcome.status, ss({"Delete file: /pub/a/f", "Delete file: /pub/a/b/g",
                                  "Delete directory: /pub/a/b", "Delete directory: /pub/a"}));
    // A delete that completes leaves no rows behind.
    EXPECT_EQ(events->recordCount(), 0);
}

TEST(RemoteDelete, ARowIsDeletedOnlyWhenItsCommandWasAndRowsFromElsewhereNeverReachTheServer) {
    // The server goes away after the first file.
    QStringList script = loginWithMlsd + buildOfTreeA();
    script << ss({"C DELE /pub/a/f", "S 250 ok", "X"});
    ScriptedServer server(script);
    JobBrowsing ftpSession;
    TIdFTP& ftp = ftpSession.ftp();
    connectPassive(ftp, server.port());
    auto events = jobTable();
    const ListBuild build = buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events);
    TransferJob job(*events, ftpSession);
    Outcome outcome = runJob(job, *events, [&] { job.startRemote(JobKind::Delete, {}, build); });
    EXPECT_FALSE(outcome.completed);
    // Rows are a, a/f, a/b, a/b/g. Only a/f got its 250 before the server went away, so only it
    // reads Deleted. g keeps its list-build event and the folders keep "-".
    EXPECT_EQ(column(*events, JobField::Event), ss({"-", "Deleted", "-", "Download Ready"}));

    // A row the list build did not write (a table changed behind the job's back) stops the job before
    // anything is sent for it.
    ScriptedServer second(loggedIn + ss({"P 5"}));
    JobBrowsing otherSession;
    TIdFTP& other = otherSession.ftp();
    connectQuietly(other, second.port());
    auto foreign = jobTable();
    JobRow row;
    row.name = s("passwd");
    row.remote = s("/etc/passwd");
    row.local = s("passwd");
    // The row is appended by hand, so the empty build below holds no raw path for it.
    appendJobRow(*foreign, row);
    ListBuild empty;
    empty.rawFolder = "/pub";
    TransferJob other_job(*foreign, otherSession);
    outcome = runJob(other_job, *foreign, [&] { other_job.startRemote(JobKind::Delete, {}, empty); });
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.error.contains(s("/etc/passwd"))) << outcome.error.toStdString();
    other.Disconnect();
    // Only the login and QUIT reach the second server: the job stopped before any DELE.
    EXPECT_EQ(second.session(), loginCommands + ss({"QUIT"}));
}

// rawPathBelow returns the raw bytes below the folder, or empty when the path is outside it or is
// the folder itself. It also returns empty for a path with a ".", ".." or empty segment, or a line
// break. "/pubx/a" shares a prefix with "/pub" but is not below it, and a trailing slash on the
// folder changes nothing.
TEST(RawPathBelow, OnlyPlainNamesBelowTheFolderOfTheSelection) {
    struct Case {
        QByteArray folder, raw, below;
    } cases[] = {
        {"/pub", "/pub/a/f", "a/f"},
        {"/", "/a", "a"},
        {"/pub/", "/pub/a", "a"},
        {"/pub", "/pubx/a", ""},
        {"/pub", "/pub", ""},
        {"/pub", "/pub/../etc/passwd", ""},
        {"/pub", "/pub/a/./b", ""},
        {"/pub", "/pub/a//b", ""},
        {"/pub", "/pub/a\r\nDELE x", ""},
        {"/pub", "/pub/\xC3\xA9t\xE9", "\xC3\xA9t\xE9"}, // the server's bytes, whatever their encoding
    };
    for (const Case& c : cases)
        EXPECT_EQ(rawPathBelow(c.folder, c.raw), c.below) << c.raw.toStdString();
}

// The expected order is children before their folder: g, b, f, a, then the single file. The 550
// for g does not stop the walk.
TEST(RemotePermissions, ATreeChangesEachEntryBeforeItsFolderAndGoesOnAfterARefusal) {
    // Each MLSD listing is followed by the plain LIST that tells links apart.
    QStringList script = loginWithMlsd + ss({"C PWD", "S 257 \"/pub\""});
    script << mlsd({"type=dir;size=0 a", "type=file;size=3 z.txt"}) << listAll({"d a", "- z.txt"})
           << ss({"C CWD /pub/a", "S 250 ok"}) << mlsd({"type=file;size=1 f", "type=dir;size=0 b"})
           << listAll({"- f", "d b"}) << ss({"C CWD /pub/a/b", "S 250 ok"}) << mlsd({"type=file;size=2 g"})
           << listAll({"- g"}) << ss({"C CWD /pub", "S 250 ok"});
    // From one mode of 0644, files get 644 and folders 755.
    script << ss({"C SITE CHMOD 644 /pub/a/b/g", "S 550 Not allowed", "C SITE CHMOD 755 /pub/a/b", "S 200 ok",
                  "C SITE CHMOD 644 /pub/a/f", "S 200 ok", "C SITE CHMOD 755 /pub/a", "S 200 ok",
                  "C SITE CHMOD 4750 z.txt", "S 200 ok", "P 5"});
    ScriptedServer server(script);
    JobBrowsing ftpSession;
    TIdFTP& ftp = ftpSession.ftp();
    connectPassive(ftp, server.port());
    PermissionChange change = changePermissions(ftpSession, {s("a"), "a", true}, 0644, true);
    // Four SITE commands went out for the tree and one was refused, so 3 changed.
    EXPECT_EQ(change.changed, 3);
    ASSERT_EQ(change.refused.size(), 1);
    EXPECT_TRUE(change.refused.first().startsWith(s("/pub/a/b/g: Not allowed")))
        << change.refused.first().toStdString();
    // A single file is named as the listing has it, relative to the folder.
    change = changePermissions(ftpSession, {s("z.txt"), "z.txt", false}, 04750, true);
    // 04750 goes out as "4750", setuid bit kept, and the name stays relative as listed.
    EXPECT_EQ(change.changed, 1);
    // Names that would reach another entry are never sent.
    for (const char* name : {"..", ".", "a/b", "x\r\nDELE y"}) {
        // Each name is refused before sending. It counts as one skip and no change, and the final
        // check shows no SITE command for any of them.
        change = changePermissions(ftpSession, {s(name), QByteArray(name), false}, 0777, false);
        EXPECT_EQ(change.changed, 0) << name;
        EXPECT_EQ(change.skipped.size(), 1) << name;
    }
    ftp.Disconnect();
    EXPECT_EQ(sent(server, {"SITE"}),
              ss({"SITE CHMOD 644 /pub/a/b/g", "SITE CHMOD 755 /pub/a/b", "SITE CHMOD 644 /pub/a/f",
                  "SITE CHMOD 755 /pub/a", "SITE CHMOD 4750 z.txt"}));
}

// Copy downloads each file into temp and uploads it under the current folder /dst. The source
// stays, temp ends empty, and no rows remain.
TEST_F(RemoteTreeTest, CopyRecreatesTheTreeInTheCurrentFolderThroughTemporaryFiles) {
    const ListBuild build = selectA();
    // The destination is the browsing connection's current folder when the job starts, not the
    // folder of the list build.
    ftp.ChangeDir(s("/dst"));
    TransferJob job(*events, ftpSession);
    const Outcome outcome =
        runJob(job, *events, [&] { job.startRemote(JobKind::Copy, settings, build, temp.path()); });
    EXPECT_TRUE(outcome.completed) << outcome.error.toStdString();
    EXPECT_EQ(readFile(root.filePath(s("dst/a/f"))), QByteArray("f"));
    EXPECT_EQ(readFile(root.filePath(s("dst/a/b/g"))), QByteArray("gg"));
    EXPECT_TRUE(exists("pub/a/b/g"));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    EXPECT_EQ(events->recordCount(), 0);
    EXPECT_TRUE(outcome.events.contains(s("Copied")) && outcome.events.contains(s("Created")));
    EXPECT_FALSE(outcome.events.contains(s("Deleted")));
    EXPECT_TRUE(outcome.status.contains(s("Copy file: /pub/a/b/g")));
}

// Cut renames files on the server, with no temporary files and so no temp folder.
TEST_F(RemoteTreeTest, MoveRenamesEachFileIntoTheCurrentFolderAndLeavesTheSourceFoldersEmpty) {
    const ListBuild build = selectA();
    ftp.ChangeDir(s("/dst"));
    TransferJob job(*events, ftpSession);
    const Outcome outcome = runJob(job, *events, [&] { job.startRemote(JobKind::Cut, settings, build); });
    EXPECT_TRUE(outcome.completed) << outcome.error.toStdString();
    EXPECT_EQ(readFile(root.filePath(s("dst/a/f"))), QByteArray("f"));
    EXPECT_EQ(readFile(root.filePath(s("dst/a/b/g"))), QByteArray("gg"));
    // Files leave the source, but its folders stay, empty.
    EXPECT_FALSE(exists("pub/a/f") || exists("pub/a/b/g"));
    EXPECT_TRUE(exists("pub/a/b"));
    EXPECT_TRUE(outcome.events.contains(s("Moved")));
    EXPECT_TRUE(outcome.status.contains(s("Move file: /pub/a/f")));
}

TEST_F(RemoteTreeTest, AFolderThatExistsAtTheDestinationStopsTheCopyBeforeAnyFile) {
    // dst/a already exists, so creating the first folder fails.
    QDir(root.path()).mkpath(s("dst/a"));
    const ListBuild build = selectA();
    ftp.ChangeDir(s("/dst"));
    TransferJob job(*events, ftpSession);
    const Outcome outcome =
        runJob(job, *events, [&] { job.startRemote(JobKind::Copy, settings, build, temp.path()); });
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.error.isEmpty());
    // Every row keeps its list-build event: no folder was created and no file copied.
    EXPECT_EQ(column(*events, JobField::Event), ss({"-", "Download Ready", "-", "Download Ready"}));
    EXPECT_FALSE(exists("dst/a/f"));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

TEST_F(RemoteTreeTest, ACopyThatFailsRemovesItsTemporaryFile) {
    const ListBuild build = selectA();
    ftp.ChangeDir(s("/dst"));
    // The file vanishes between the list and the copy.
    QFile::remove(root.filePath(s("pub/a/f")));
    // a/f is gone, so its copy fails. The rows show both folders were made first, and g, after the
    // failure, was never copied.
    TransferJob job(*events, ftpSession);
    const Outcome outcome =
        runJob(job, *events, [&] { job.startRemote(JobKind::Copy, settings, build, temp.path()); });
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    EXPECT_EQ(column(*events, JobField::Event),
              ss({"Created", "Download Ready", "Created", "Download Ready"}));
}

// pyftpdlib's MLSD describes a link by what it leads to: a/lnk -> ../shared reads as a folder, and
// a/flink -> ../shared/keep.txt as a file. Delete, move and permissions must reach neither target.
class LinkedTreeTest : public RemoteTreeTest {
protected:
    // The base SetUp runs first, so pub/a exists before the links are made inside it. keep.txt is
    // set to 0644 so the later mode check does not depend on the umask. The link targets are
    // relative to pub/a.
    void SetUp() override {
        RemoteTreeTest::SetUp();
        QDir(root.path()).mkpath(s("pub/shared"));
        writeFile(root.filePath(s("pub/shared/keep.txt")), "keep");
        ::chmod(root.filePath(s("pub/shared/keep.txt")).toLocal8Bit().constData(), 0644);
        ASSERT_EQ(::symlink("../shared", root.filePath(s("pub/a/lnk")).toLocal8Bit().constData()), 0);
        ASSERT_EQ(::symlink("../shared/keep.txt", root.filePath(s("pub/a/flink")).toLocal8Bit().constData()), 0);
    }

    // stat follows links, so a link reports its target's mode. Returns the permission bits
    // including setuid, setgid and sticky, or 0 when stat fails.
    unsigned mode(const char* relative) const {
        struct stat st {};
        return ::stat(root.filePath(s(relative)).toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(LinkedTreeTest, DeleteRemovesTheLinksAndNeverWhatTheyLeadTo) {
    ListOptions options;
    options.confirmLinks = true;
    // With links listed as files, each link gets a DELE of its own, which removes the link and
    // leaves its target.
    options.linksAsFiles = true;
    const ListBuild build = buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events, options);
    TransferJob job(*events, ftpSession);
    const Outcome outcome = runJob(job, *events, [&] { job.startRemote(JobKind::Delete, settings, build); });
    EXPECT_TRUE(outcome.completed) << outcome.error.toStdString();
    // The whole of pub/a is gone, links included, while keep.txt outside it keeps its bytes.
    EXPECT_FALSE(exists("pub/a"));
    EXPECT_EQ(readFile(root.filePath(s("pub/shared/keep.txt"))), QByteArray("keep"));
    EXPECT_TRUE(outcome.status.contains(s("Delete file: /pub/a/lnk")));
}

TEST_F(LinkedTreeTest, RecursivePermissionsAndMovesLeaveLinksAndTheirTargetsAlone) {
    const PermissionChange change = changePermissions(ftpSession, {s("a"), "a", true}, 0600, true);
    // The change reached a/f but not keep.txt through flink, and each link is reported as skipped.
    EXPECT_EQ(mode("pub/shared/keep.txt"), 0644u);
    EXPECT_EQ(mode("pub/a/f"), 0600u);
    const QString skipped = change.skipped.join(u'|');
    EXPECT_TRUE(skipped.contains(s("/pub/a/lnk")) && skipped.contains(s("/pub/a/flink"))) << skipped.toStdString();

    ListOptions options;
    options.confirmLinks = true;
    // confirmLinks without linksAsFiles leaves the links out of the move.
    const ListBuild build = buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events, options);
    ftp.ChangeDir(s("/dst"));
    TransferJob job(*events, ftpSession);
    const Outcome outcome = runJob(job, *events, [&] { job.startRemote(JobKind::Cut, settings, build); });
    EXPECT_TRUE(outcome.completed) << outcome.error.toStdString();
    EXPECT_EQ(readFile(root.filePath(s("pub/shared/keep.txt"))), QByteArray("keep"));
    // Neither link was moved while a regular file was, and the links' targets keep their content.
    EXPECT_FALSE(exists("dst/a/lnk") || exists("dst/a/flink"));
    EXPECT_TRUE(exists("dst/a/b/g"));
}

// Two server names that decode to one text ("\xC3\xA9" is UTF-8 for the "\xE9" of Latin-1).
TEST(DownloadList, NamesThatDecodeAlikeKeepTheirOwnBytesAndOneLocalTarget) {
    // Both encodings plus a case pair share one folder. Exact local names collide once and
    // case-insensitive ones twice.
    QStringList script = loginWithMlsd;
    script << ss({"C PWD", "S 257 \"/pub\""})
           << mlsd({"type=dir;size=0 coll"}) << ss({"C CWD /pub/coll", "S 250 ok"})
           << mlsd({"type=file;size=1 \\xC3\\xA9", "type=file;size=2 \\xE9", "type=file;size=3 README",
                    "type=file;size=4 readme"})
           << ss({"C CWD /pub", "S 250 ok", "P 5"});
    // Each pass gets a fresh server playing the same script.
    for (const LocalNames names : {LocalNames::Exact, LocalNames::IgnoreCase}) {
        ScriptedServer server(script);
        JobBrowsing ftpSession;
        TIdFTP& ftp = ftpSession.ftp();
        connectPassive(ftp, server.port());
        auto events = jobTable();
        ListOptions options;
        options.localNames = names;
        const ListBuild build = buildDownloadList(ftpSession, {{s("coll"), "coll", true}}, *events, options);
        // Each row keeps the bytes the server listed, by row.
        ASSERT_EQ(build.rawRemote.size(), events->recordCount());
        // Row 0 is coll, so row 1 is the first file listed, kept with its exact bytes.
        EXPECT_EQ(build.rawRemote.value(1), QByteArray("/pub/coll/\xC3\xA9"));
        const QString skipped = build.skipped.join(u'|');
        // The second name that lands on one local file is left out, and said.
        EXPECT_EQ(build.skipped.size(), names == LocalNames::IgnoreCase ? 2 : 1) << skipped.toStdString();
        // Exact keeps coll and three files, while IgnoreCase also drops readme, leaving 3.
        EXPECT_EQ(events->recordCount(), names == LocalNames::IgnoreCase ? 3 : 4);
        // The later of the two colliding names is the one dropped, in both modes.
        EXPECT_EQ(build.rawRemote.contains(QByteArray("/pub/coll/\xE9")), false);
    }
}

// Downloaded folders are the user's like any other: made under the umask, not private to the user.
TEST_F(RemoteTreeTest, DownloadedFoldersFollowTheUmask) {
    QTemporaryDir local;
    const ListBuild build = selectA();
    // The umask is restored right after the job, so later tests see the old one. With 022, new
    // folders come out 0755.
    const mode_t old = ::umask(022);
    TransferJob job(*events, ftpSession);
    const Outcome outcome = runJob(job, *events, [&] { job.startDownload(settings, local.path(), build); });
    ::umask(old);
    EXPECT_TRUE(outcome.completed) << outcome.error.toStdString();
    for (const char* folder : {"a", "a/b"}) {
        struct stat st {};
        ASSERT_EQ(::stat(local.filePath(s(folder)).toLocal8Bit().constData(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0755u) << folder;
    }
    EXPECT_EQ(readFile(local.filePath(s("a/b/g"))), QByteArray("gg"));
}

// A PWD reply without quotes: an absolute path at its start is the folder; one that names none stops the
// list, whose rows would otherwise be relative and name other files on a transfer connection.
TEST(DownloadList, APwdReplyWithoutQuotesGivesAbsoluteRowsOrNoList) {
    // Each case is a PWD reply and the first row it must give, or nullptr when the build must
    // throw.
    const struct {
        const char* reply;
        const char* firstRow; // nullptr: the build is refused
    } cases[] = {
        {"S 257 /pub is the current directory", "/pub/z.txt"},
        {"S 257 \"/pub\"", "/pub/z.txt"},
        {"S 257 current directory is pub", nullptr},
        {"S 257", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        QStringList script = loginWithMlsd;
        script << ss({"C PWD", c.reply});
        // Refused cases script no listing: the build must stop before asking for one.
        if (c.firstRow) script << mlsd({"type=file;size=3 z.txt"});
        script << ss({"P 5"});
        ScriptedServer server(script);
        JobBrowsing ftpSession;
        TIdFTP& ftp = ftpSession.ftp();
        connectPassive(ftp, server.port());
        auto events = jobTable();
        if (!c.firstRow) {
            // A refused build throws and writes no row.
            EXPECT_THROW(buildDownloadList(ftpSession, {{s("z.txt"), "z.txt", false}}, *events), QeltoError);
            EXPECT_EQ(events->recordCount(), 0);
            continue;
        }
        const ListBuild build = buildDownloadList(ftpSession, {{s("z.txt"), "z.txt", false}}, *events);
        EXPECT_EQ(column(*events, JobField::Remote), ss({c.firstRow}));
        EXPECT_EQ(build.rawRemote.value(0), QByteArray(c.firstRow));
    }
}

// pyftpdlib describes a link by its target, so a/loop -> . reads as a folder inside itself: the walk of a
// download must end with an error at the depth limit, not run on; a cancel ends it at the next folder.
TEST_F(RemoteTreeTest, AnEndlessTreeStopsAtTheDepthLimitAndACancelStopsItAtOnce) {
    // The link sits inside a and leads to a itself, so each level lists another a/loop.
    ASSERT_EQ(::symlink(".", root.filePath(s("pub/a/loop")).toLocal8Bit().constData()), 0);
    ListOptions options;
    // With a depth of 12 the walk gives up with an error naming the limit, instead of descending
    // for ever.
    options.maxDepth = 12;
    try {
        buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events, options);
        ADD_FAILURE() << "the endless tree was listed";
    } catch (const QeltoError& e) {
        EXPECT_TRUE(e.text().contains(s("more than 12 levels deep"))) << e.text().toStdString();
    }
    int asked = 0;
    options.maxDepth = 64;
    // The callback returns true on its third call only: two false answers let the walk go on, the
    // third throws "Job cancelled".
    options.cancelled = [&] { return ++asked == 3; };
    try {
        buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events, options);
        ADD_FAILURE() << "the cancel was not taken";
    } catch (const QeltoError& e) {
        EXPECT_EQ(e.text(), s("Job cancelled"));
        EXPECT_EQ(e.category(), ErrorCategory::Aborted);
    }
    // Exactly 3 shows the walk stopped asking once the cancel was taken.
    EXPECT_EQ(asked, 3);
    // A walk that must tell links apart never enters it at all.
    options.cancelled = {};
    // With confirmLinks set and no cancel callback, the walk skips loop as a link and completes.
    options.confirmLinks = true;
    const ListBuild build = buildDownloadList(ftpSession, {{s("a"), "a", true}}, *events, options);
    EXPECT_TRUE(build.skipped.join(u'|').contains(s("/pub/a/loop (a link)"))) << build.skipped.join(u'|').toStdString();
}
