// Folders and names on a real sshd: hostile names listed and used as the server's bytes, folder
// operations and their refusals, a tree down and up.
#include "SshdServer.h"

#include "core/base/Errors.h"

#include <QBuffer>
#include <QDirIterator>
#include <QSet>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sftptest;

namespace {

// Each test gets its own served folder, a fresh sshd rooted there, a private home holding the
// fixture's key as id_ed25519, and a session opened in SetUp. The members are declared in the
// order they need: `served` comes before `server`, so its path exists when the server starts.
// Members are destroyed in reverse order, so the session goes before the server it talks to.
class SftpFiles : public ::testing::Test {
protected:
    QTemporaryDir served;
    SshdServer server{served.path()};
    TestHome home;
    SftpSession session;
    QStringList log;

    void SetUp() override {
        // The settings below carry no password (settings(false)), so the login can only come from
        // this key file in the home's ssh folder.
        home.addKey(server.keyFile(), QStringLiteral("id_ed25519"));
        // Every unknown host key is accepted, so the empty known-hosts file never blocks open().
        session.acceptUnknownHostKey = [](const QString&, const QString&) { return true; };
        session.configure(server.settings(false), home.options());
        // Every log line is kept so that tests can check what the session wrote, such as the
        // OPENDIR line and the entry count.
        QObject::connect(&session, &RemoteSession::logLine,
                         [this](RemoteLogKind, const QString& t) { log << t; });
        session.open();
    }
    // Joins a name to the served folder as raw bytes, so names that are not UTF-8 reach the file
    // system unchanged.
    QByteArray local(const QByteArray& name) const { return QFile::encodeName(served.path()) + '/' + name; }
    void makeLocalFile(const QByteArray& path, const QByteArray& content) const {
        // POSIX open and write take the path bytes exactly as given. O_TRUNC means a second call
        // on the same name leaves only the newer content. Mode 0644 is what the listing test
        // expects back as each entry's mode.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path.toStdString();
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    // Downloads a remote path from offset 0 into memory and returns its bytes. Errors from
    // download() pass straight through as exceptions, which failure() relies on for "download
    // nothing".
    QByteArray fetch(const QByteArray& path) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        session.download(path, buffer, 0);
        return buffer.data();
    }
    // Returns the category of the QeltoError the call throws. General is returned when nothing is
    // thrown, so a call that succeeds fails an expectation of Refused.
    ErrorCategory failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const QeltoError& e) {
            return e.category();
        }
        return ErrorCategory::General;
    }
};

// Local folder walks: the session only ever gets names it listed.
void uploadTree(SftpSession& session, const QString& from, const QByteArray& to) {
    // The target folder is made before any of its entries. Recursion is depth-first, so every
    // folder exists before its contents go up.
    session.makeFolder(to);
    const QDir dir(from);
    // Hidden and System take in dot-entries such as the tree's .hidden folder. NoDotAndDotDot
    // keeps out . and .., which would otherwise recurse without end.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        // The local name is encoded to 8-bit bytes and joined with '/', so the server gets the
        // name's encoded bytes, not a decoded string.
        const QByteArray target = to + '/' + QFile::encodeName(info.fileName());
        if (info.isDir()) {
            uploadTree(session, info.filePath(), target);
        } else {
            QFile source(info.filePath());
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            // Offset 0 means each file goes up whole.
            session.upload(source, target, 0);
        }
    }
}

void downloadTree(SftpSession& session, const QByteArray& from, const QString& to) {
    ASSERT_TRUE(QDir().mkpath(to));
    // Only names the server listed are used as paths, so the walk checks that listed bytes work
    // when sent back.
    for (const RemoteEntry& entry : session.list(from)) {
        // A listed name containing '/' would reach outside the target folder once joined; no
        // listed name may hold one.
        ASSERT_FALSE(entry.name.contains('/'));
        const QString target = to + u'/' + QFile::decodeName(entry.name);
        // Only Folder entries recurse; an entry of any other kind is downloaded as a file.
        if (entry.kind == RemoteEntry::Kind::Folder) {
            downloadTree(session, from + '/' + entry.name, target);
        } else {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            session.download(from + '/' + entry.name, file, 0);
        }
    }
}

} // namespace

// Makes one file per hostile name, plus a folder and a symlink, lists the root, and checks that
// every name comes back byte for byte and fetches its own file.
TEST_F(SftpFiles, HostileNamesListAsTheirBytesAndGoBackUnchanged) {
    const QList<QByteArray> names = {
        "with space",
        "new\nline",
        "tab\there",
        "\xff\xfe not utf-8",
        "...",
        "..hidden",
        "-dash",
        "back\\slash",
        "<b>markup&amp;",
        "%s%n",
        "a\xe2\x81\x84"
        "b", // FRACTION SLASH, looks like "/"
        "a\xef\xbc\x8f"
        "b", // FULLWIDTH SOLIDUS
        "a\xc0\xaf"
        "b", // an overlong "/", not UTF-8
        "trailing ",
        "caf\xc3\xa9",
        "esc\x1b[31m",
    };
    // Each file holds "content of " plus its own name, so the size and content show which file a
    // listed name reached.
    for (const QByteArray& name : names)
        makeLocalFile(local(name), "content of " + name);
    // "folder\nnl" and "link" are not in `names`, so the else branch below sees only the regular
    // files.
    ASSERT_EQ(::mkdir(local("folder\nnl").constData(), 0755), 0);
    ASSERT_EQ(::symlink("with space", local("link").constData()), 0);

    // An empty path lists the current folder, which right after open() is the served root (see the
    // OPENDIR check below).
    const QList<RemoteEntry> entries = session.list({});
    QSet<QByteArray> listed;
    for (const RemoteEntry& e : entries) {
        listed.insert(e.name);
        if (e.name == "folder\nnl") {
            EXPECT_EQ(e.kind, RemoteEntry::Kind::Folder);
        } else if (e.name == "link") {
            EXPECT_EQ(e.kind, RemoteEntry::Kind::Link);
            EXPECT_EQ(e.linkTarget, "with space");
        } else {
            EXPECT_EQ(e.kind, RemoteEntry::Kind::File) << e.name.toStdString();
            // The size is recomputed from the listed name: "-dash" gives 11 + 5 = 16 bytes. A name
            // changed by the listing would give the wrong size or no file at all.
            EXPECT_EQ(e.size, qint64(QByteArray("content of " + e.name).size()));
            EXPECT_EQ(e.mode, 0644);
            struct stat st {};
            // The file is looked up by its listed bytes, and its mtime is compared with the remote
            // time in whole seconds.
            ASSERT_EQ(::stat(local(e.name).constData(), &st), 0);
            EXPECT_EQ(e.time.toSecsSinceEpoch(), st.st_mtime);
            EXPECT_EQ(e.time.timeSpec(), Qt::UTC);
            // Each name, as listed, reaches its own file.
            EXPECT_EQ(fetch(e.name), "content of " + e.name) << e.name.toStdString();
        }
    }
    // The 16 names plus the folder and the link make the 18 entries that the log line below
    // counts.
    QSet<QByteArray> expected(names.begin(), names.end());
    expected << "folder\nnl"
             << "link";
    EXPECT_EQ(listed, expected);

    // The log names the folder as the server resolves it; serverPath follows any link in the
    // temporary path.
    EXPECT_TRUE(log.contains(QStringLiteral("OPENDIR ") + QString::fromUtf8(serverPath(served.path()))));
    EXPECT_TRUE(log.contains(QStringLiteral("18 entries")));
    // No log line may hold a character below 0x20, so newlines, tabs and escape bytes from names
    // never reach the log raw.
    for (const QString& line : log)
        for (QChar c : line)
            EXPECT_GE(c.unicode(), 0x20) << line.toStdString();

    // The temporary folder's removal goes through Qt, which cannot name what is not UTF-8.
    for (const QByteArray& name : names)
        ::unlink(local(name).constData());
}

// Builds sub/g and checks its name, mode and size. Then each call in a list must fail as Refused,
// leaving the session open and its folder unchanged, before everything is removed.
TEST_F(SftpFiles, FolderOperationsAndTheirRefusals) {
    const QByteArray root = serverPath(served.path());
    session.makeFolder("sub");
    session.changeFolder("sub");
    // The current folder is the server's absolute path, so relative names after this resolve
    // inside sub.
    EXPECT_EQ(session.currentFolder(), root + "/sub");
    QBuffer data;
    data.setData("12345");
    data.open(QIODevice::ReadOnly);
    // Sends the 5 bytes "12345" from offset 0; the listing below expects size 5.
    session.upload(data, "f", 0);
    session.rename("f", "g");
    session.changeMode("g", 0600);
    const QList<RemoteEntry> entries = session.list({});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "g");
    EXPECT_EQ(entries[0].mode, 0600);
    EXPECT_EQ(entries[0].size, 5);
    // ".." comes back resolved, so the folder equals root and not root + "/sub/..".
    session.changeFolder("..");
    EXPECT_EQ(session.currentFolder(), root);

    // Each refusal pairs a label with a call; the label goes into any failure message.
    const struct {
        const char* what;
        std::function<void()> call;
    } refusals[] = {
        {"remove a missing file", [&] { session.remove("sub/missing"); }},
        {"remove a folder with a file", [&] { session.removeFolder("sub"); }},
        {"make a folder that exists", [&] { session.makeFolder("sub"); }},
        {"change into a file", [&] { session.changeFolder("sub/g"); }},
        {"change into nothing", [&] { session.changeFolder("nothing"); }},
        {"list nothing", [&] { session.list("nothing"); }},
        {"download nothing", [&] { fetch("nothing"); }},
        {"rename nothing", [&] { session.rename("nothing", "else"); }},
    };
    // A server's refusal must end only that one request: each call throws Refused and the
    // connection stays open.
    for (const auto& r : refusals) {
        EXPECT_EQ(failure(r.call), ErrorCategory::Refused) << r.what;
        EXPECT_TRUE(session.isOpen()) << r.what;
    }
    // The failed changeFolder calls left the current folder where it was.
    EXPECT_EQ(session.currentFolder(), root);

    // The file is removed first, because removeFolder on a folder that still holds a file was
    // refused above.
    session.remove("sub/g");
    session.removeFolder("sub");
    EXPECT_TRUE(session.list({}).isEmpty());
}

// Builds a local tree, uploads it, downloads it again, and diffs both copies against the original.
TEST_F(SftpFiles, TreeGoesUpAndComesDownTheSame) {
    QTemporaryDir work;
    const QString tree = work.path() + QStringLiteral("/tree");
    // Covers deep nesting, an empty folder, a non-ASCII name and a hidden folder.
    for (const char* folder : {"tree/a/b/c", "tree/empty", "tree/odd \xc3\xa9 name", "tree/.hidden"})
        ASSERT_TRUE(QDir(work.path()).mkpath(QFile::decodeName(folder)));
    // The sizes include zero, exactly 64 KiB and 3 × 64 KiB + 17, so transfers that end on a 64
    // KiB multiple and ones that end past it are both checked.
    const struct {
        const char* name;
        qint64 size;
    } files[] = {{"tree/top.txt", 10},
                 {"tree/a/zero", 0},
                 {"tree/a/b/block", 64 * 1024},
                 {"tree/a/b/c/odd size", 3 * 64 * 1024 + 17},
                 {"tree/odd \xc3\xa9 name/n\nl", 1000},
                 {"tree/.hidden/x", 1}};
    for (const auto& f : files) {
        QByteArray content;
        // Each byte depends on both its index and the file size, e.g. size 10 gives 10, 17, 24,
        // ...; files of different sizes differ, and a shifted block shows.
        for (qint64 i = 0; i < f.size; ++i)
            content += char((i * 7 + f.size) % 251);
        makeLocalFile(QFile::encodeName(work.path()) + '/' + f.name, content);
    }

    // The remote root uses the canonical path, so it matches the server's view of the served
    // folder.
    const QByteArray remote = serverPath(served.path()) + "/up";
    uploadTree(session, tree, remote);
    downloadTree(session, remote, work.path() + QStringLiteral("/down"));
    // diff -r exits with 0 only when the trees match: first the uploaded copy on the server's
    // disk, then the downloaded one.
    EXPECT_EQ(shell(QStringLiteral("diff -r '%1' '%2/up'").arg(tree, served.path())), 0);
    EXPECT_EQ(shell(QStringLiteral("diff -r '%1' '%2/down'").arg(tree, work.path())), 0);
}
