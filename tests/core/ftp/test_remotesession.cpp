// FtpSession as a RemoteSession: listing, folders, transfers with offsets, renames, modes and cancelling,
// against pyftpdlib (MLSD) and Debian's vsftpd (LIST, names as the file system's bytes).
#include "VsftpdServer.h"
#include "core/ftp/FtpRemoteEntry.h"
#include "core/ftp/FtpSession.h"
#include "core/ftp/ListLineParse.h"
#include "core/ftp/MlstFacts.h"
#include "core/ftp/TIdFTP.h"
#include "core/remote/ModeText.h"
#include "support/FtpTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ftptest;

namespace {

// --- listed entries --------------------------------------------------------------------------------

TEST(FtpRemoteEntry, ListedLinesBecomeEntries) {
    // LIST lines that give a time and no year take their year from this now, so Mar 01 10:00
    // becomes 2024-03-01.
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
    // Each case gives a listed line, whether it came by MLSD, whether names are UTF-8, and the
    // entry remoteEntry should make of it; a mode of -1 means none. Special bits add to the plain
    // ones: drwsr-sr-t is 04000 + 02000 + 01000 over 0755, giving 07755. -rwS--x--T is 04000 +
    // 01000 over 0610, giving 05610, since a capital letter sets the bit with no x. A device has
    // size 0 whatever its two numbers.
    const struct {
        const char* name;
        QByteArray line;
        bool mlsd;
        bool utf8;
        RemoteEntry::Kind kind;
        QByteArray entryName;
        qint64 size;
        int mode;
        QByteArray target;
        QDateTime time; // UTC; invalid: none
    } cases[] = {
        {"LIST folder with special bits", "drwsr-sr-t 2 u g 4096 Mar 01 10:00 sub  dir", false, false,
         RemoteEntry::Kind::Folder, "sub  dir", 4096, 07755, "",
         QDateTime(QDate(2024, 3, 1), QTime(10, 0)).toUTC()},
        {"LIST Latin-1 name", "-rw-r----- 1 u g 7 Jan 02 2023 caf\xE9.txt", false, true,
         RemoteEntry::Kind::File, "caf\xE9.txt", 7, 0640, "",
         QDateTime(QDate(2023, 1, 2), QTime(0, 0)).toUTC()},
        {"LIST link, target in Latin-1", "lrwxrwxrwx 1 u g 5 Jan 02 2023 to -> caf\xE9", false, false,
         RemoteEntry::Kind::Link, "to", 5, 0777, "caf\xE9",
         QDateTime(QDate(2023, 1, 2), QTime(0, 0)).toUTC()},
        {"LIST link, target in UTF-8", "lrwxrwxrwx 1 u g 5 Jan 02 2023 to -> Größe", false, true,
         RemoteEntry::Kind::Link, "to", 5, 0777, "Größe", QDateTime(QDate(2023, 1, 2), QTime(0, 0)).toUTC()},
        {"LIST capital S: the special bit alone", "-rwS--x--T 1 u g 1 Jan 02 2023 s", false, false,
         RemoteEntry::Kind::File, "s", 1, 05610, "", QDateTime(QDate(2023, 1, 2), QTime(0, 0)).toUTC()},
        {"LIST device", "crw-rw---- 1 u g 4, 64 Jan 02 2023 tty", false, false, RemoteEntry::Kind::Other,
         "tty", 0, 0660, "", QDateTime(QDate(2023, 1, 2), QTime(0, 0)).toUTC()},
        {"MLSD with unix.mode", "type=file;size=3;modify=20240102030405;UNIX.mode=0640; a b", true, true,
         RemoteEntry::Kind::File, "a b", 3, 0640, "", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        {"MLSD perm letters give no mode", "type=dir;perm=elcmp;modify=20240102030405; d", true, true,
         RemoteEntry::Kind::Folder, "d", 0, -1, "", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        {"MLSD without a time", "type=OS.unix=slink:/etc/x;size=1; l", true, true, RemoteEntry::Kind::Link,
         "l", 1, -1, "/etc/x", QDateTime()},
        {"MLSD name of bytes that are not UTF-8", "type=file;size=2; \xE9t\xE9", true, true,
         RemoteEntry::Kind::File, "\xE9t\xE9", 2, -1, "", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // parseListLine gives a result holding the item; it is wrapped here so that both ways
        // share one optional type, and LIST also needs the UTF-8 choice and now.
        const std::optional<TIdFTPListItem> item =
            c.mlsd ? parseMlsdLine(QByteArrayView(c.line))
                   : std::optional(parseListLine(c.line, c.utf8, now).item);
        ASSERT_TRUE(item);
        // The entry's name and link target stay as the listed bytes, as the Latin-1 cases show.
        const std::optional<RemoteEntry> entry = remoteEntry(*item, c.utf8);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, c.entryName);
        EXPECT_EQ(entry->kind, c.kind);
        EXPECT_EQ(entry->size, c.size);
        EXPECT_EQ(entry->mode, c.mode);
        EXPECT_EQ(entry->linkTarget, c.target);
        EXPECT_EQ(entry->time, c.time);
        // An invalid time has no spec worth checking, so only a valid one must be UTC.
        if (c.time.isValid()) {
            EXPECT_EQ(entry->time.timeSpec(), Qt::UTC);
        }
    }
}

TEST(FtpRemoteEntry, TheListedFolderAndItsParentAreNoEntries) {
    // cdir and pdir mark the listed folder and its parent whatever name follows, so none of these
    // is an entry; a type=dir named ... is an ordinary one.
    for (const char* line : {"type=cdir;perm=el; .", "type=pdir;perm=el; ..", "type=cdir;perm=el; /pub/x"}) {
        SCOPED_TRACE(line);
        const std::optional<TIdFTPListItem> item = parseMlsdLine(QByteArrayView(line));
        ASSERT_TRUE(item);
        EXPECT_FALSE(remoteEntry(*item, true));
    }
    EXPECT_TRUE(remoteEntry(*parseMlsdLine(QByteArrayView("type=dir; ...")), true));
}

TEST(FtpRemoteEntry, ModeBitsOnlyFromAUnixPermissionText) {
    const struct {
        const char* text;
        int mode;
    } cases[] = {{"-rwxr-xr-x", 0755},  {"drwxrwsrwt", 03777},
                 {"-rwsr-Sr--", 06744}, {"----------", 0},
                 {"-rw-r--r--+", 0644}, {"elradfmw", -1},
                 {"-rwxr-xr-", -1},     {"-rwqr-xr-x", -1},
                 {"-rwtr-xr-x", 0755},  {"", -1}};
    // Only a type letter plus nine mode letters counts, with an optional + after them; a short
    // text, a stray q, MLSD perm letters or nothing give -1. -rwsr-Sr-- is 06744 (s keeps the
    // owner's x, S drops the group's x), and a t in the owner's place counts as x with no special
    // bit.
    for (const auto& c : cases)
        EXPECT_EQ(permissionBits(QString::fromLatin1(c.text)), c.mode) << c.text;
}

TEST(FtpSessionProtocol, FollowsTheTlsMode) {
    // Explicit and Require both give explicit FTPS; only Implicit gives the implicit kind.
    const std::pair<TlsMode, RemoteProtocol> cases[] = {{TlsMode::None, RemoteProtocol::Ftp},
                                                        {TlsMode::Explicit, RemoteProtocol::FtpsExplicit},
                                                        {TlsMode::Require, RemoteProtocol::FtpsExplicit},
                                                        {TlsMode::Implicit, RemoteProtocol::FtpsImplicit}};
    for (const auto& [tls, protocol] : cases) {
        // A new session for each case, so no setting carries over.
        FtpSession session(s("Linux"));
        ConnectionSettings settings;
        settings.tls = tls;
        session.configure(settings);
        EXPECT_EQ(session.protocol(), protocol) << int(tls);
    }
}

TEST(FtpSessionLog, AReplyCutOverSeveralReadsIsOneLine) {
    // The greeting comes in three pieces, its CR and LF apart.
    ScriptedServer server(ss({"R 220 Rea", "P 0.2", "R dy\\r", "P 0.2", "R \\n"}) + loggedIn.mid(1));
    FtpSession session(s("Linux"));
    ConnectionSettings settings;
    settings.host = s("127.0.0.1");
    settings.port = server.port();
    settings.user = s("alice");
    settings.password = s("secret");
    settings.useHOST = false;
    settings.autoIssueFEAT = false;
    settings.transferType = ftASCII;
    session.configure(settings);
    QStringList received;
    // Only received lines are kept; sent and status lines play no part here.
    QObject::connect(&session, &RemoteSession::logLine, [&](RemoteLogKind kind, const QString& line) {
        if (kind == RemoteLogKind::Received) received << line;
    });
    session.open();
    // The greeting arrives whole as one line, then the rest of the login script's replies follow
    // in order.
    EXPECT_EQ(received, ss({"220 Ready", "230 Logged in", "200 ok", "215 UNIX", "200 ok"}));
}

// --- against real servers --------------------------------------------------------------------------

QByteArray randomBytes(qsizetype size) {
    // A fixed seed makes every run send the same bytes, spread over all 256 values, so a transfer
    // that changes or drops any byte shows.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

// A server the session is tested against: how it starts and what it does.
struct Peer {
    const char* name;
    // start builds the server over root; slow caps its rate so that a transfer lasts long enough
    // to be cancelled.
    std::function<std::unique_ptr<testsupport::ServerProcess>(const QString& root, bool slow)> start;
    const char* user;
    const char* password;
    bool mlsd;       // lists by MLSD (exact UTC times), else by LIST
    bool keepsBytes; // lists and takes names as the file system's bytes, UTF-8 or not
    bool takesChmod; // SITE CHMOD
    bool showsLinks; // lists a link as one, with its target
};

// Lets gtest print a peer by its name in failure messages.
void PrintTo(const Peer& peer, std::ostream* out) {
    *out << peer.name;
}

// pyftpdlib lists by MLSD and takes SITE CHMOD; vsftpd lists by LIST, keeps name bytes and shows
// links, but is logged in to anonymously.
const Peer peers[] = {
    {"pyftpdlib",
     [](const QString& root, bool slow) {
         return std::make_unique<testsupport::PyFtpServer>(root, slow ? ss({"--max-rate", "65536"})
                                                                      : QStringList());
     },
     "demo", "demo", true, false, true, false},
    // Anonymous sessions never get SITE CHMOD on vsftpd.
    {"vsftpd",
     [](const QString& root, bool slow) {
         QStringList settings = ss({"--set", "utf8_filesystem=YES"});
         // Slow adds anon_max_rate, the anonymous limit, since these sessions log in anonymously.
         if (slow) settings << s("anon_max_rate=65536");
         return std::make_unique<VsftpdServer>(root, settings);
     },
     "anonymous", "guest", false, true, false, true},
};

// A session logged in to a server that serves `root`, in its folder pub, which holds a.txt. What the
// server is to find there is written before start(): run as root, vsftpd hands the tree to its session
// user when it starts.
class FtpRemoteSession : public ::testing::TestWithParam<Peer> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid() && m_local.isValid());
        // Only the tree is made here; each test adds its own files, then calls start.
        ASSERT_TRUE(QDir(m_root.path()).mkdir(s("pub")));
        writeFile(path("pub/a.txt"), "alpha");
    }

    void start(bool slow = false) {
        // The server starts only now, after the test has written what it serves.
        m_server = GetParam().start(m_root.path(), slow);
        ConnectionSettings settings;
        settings.host = s("127.0.0.1");
        settings.port = m_server->port();
        settings.user = s(GetParam().user);
        settings.password = s(GetParam().password);
        // A read timeout of 10000 makes a stalled reply fail the test rather than hang it.
        settings.readTimeout = 10000;
        m_session.configure(settings);
        // Every log line and the latest progress are kept for the tests to check.
        QObject::connect(&m_session, &RemoteSession::logLine,
                         [this](RemoteLogKind kind, const QString& line) {
                             m_log.append({kind, line});
                         });
        QObject::connect(&m_session, &RemoteSession::progress, [this](qint64 done, qint64 total) {
            m_done = done;
            m_total = total;
        });
        m_session.open();
        requestUnixMode(m_session.ftp()); // as the window does after connecting
        // A login starts in the served folder; vsftpd's may show it as "/" or by its real path.
        QByteArray top = m_session.currentFolder();
        // A top of / gives /pub, and a real path such as /srv/ftp gives /srv/ftp/pub.
        if (!top.endsWith('/')) top += '/';
        m_pub = top + "pub";
        m_session.changeFolder(m_pub);
    }

    // The local path of a file under the served root, its relative name read as UTF-8.
    QString path(const QByteArray& relative) const { return m_root.filePath(QString::fromUtf8(relative)); }
    QString local(const char* name) const { return m_local.filePath(s(name)); }

    // Made by their bytes: no file name encoding comes between.
    void writeRaw(const QByteArray& relative, const QByteArray& bytes) {
        // open(2) gets the encoded root and the raw relative bytes, so a name that is not UTF-8
        // reaches the disk as given.
        const QByteArray file = QFile::encodeName(m_root.path()) + '/' + relative;
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
        // Kept for TearDown, which unlinks it by the same bytes.
        m_rawFiles << file;
    }

    void TearDown() override {
        // Qt cannot name what is not UTF-8, so the folder would outlive its QTemporaryDir.
        for (const QByteArray& file : m_rawFiles)
            ::unlink(file.constData());
    }

    // Downloads a whole file from offset 0 into memory and returns its bytes.
    QByteArray download(const QByteArray& name) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        m_session.download(name, buffer, 0);
        return buffer.data();
    }

    // The entry with exactly these name bytes, or nullptr; the pointer is into entries and lives
    // as long as that list.
    static const RemoteEntry* named(const QList<RemoteEntry>& entries, const QByteArray& name) {
        for (const RemoteEntry& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }

    // Sorted, so the server's listing order plays no part in a comparison.
    static QByteArrayList names(const QList<RemoteEntry>& entries) {
        QByteArrayList list;
        for (const RemoteEntry& e : entries)
            list << e.name;
        std::sort(list.begin(), list.end());
        return list;
    }

    // The permission and special bits of a local file, or 0 when stat fails.
    unsigned modeOf(const QByteArray& relative) const {
        struct stat st {};
        return ::stat(QFile::encodeName(path(relative)).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_local;
    QByteArrayList m_rawFiles;
    std::unique_ptr<testsupport::ServerProcess> m_server;
    FtpSession m_session{s("Linux")};
    QByteArray m_pub;
    QList<std::pair<RemoteLogKind, QString>> m_log;
    // -2 means no progress seen; it differs from the -1 a download reports as its total.
    qint64 m_done = -2;
    qint64 m_total = -2;
};

TEST_P(FtpRemoteSession, ListsEveryNameAsItsBytesAndFetchesItByThem) {
    const Peer& peer = GetParam();
    QList<std::pair<QByteArray, QByteArray>> files = {{"a.txt", "alpha"},
                                                      {"two  blanks.txt", "bb"},
                                                      {" lead", "l"},
                                                      {"Größe.txt", "utf"},
                                                      {".hidden", "dot"}};
    // A name that is not UTF-8 is written only where the server keeps name bytes.
    if (peer.keepsBytes) files.append(std::pair<QByteArray, QByteArray>("caf\xE9.txt", "latin"));
    for (const auto& [name, bytes] : files)
        writeRaw("pub/" + name, bytes);
    ASSERT_TRUE(QDir(m_root.path()).mkdir(s("pub/sub folder")));
    // 0640 differs from the 0644 that writeRaw asks for, so the listed mode is checked against a
    // changed value.
    ASSERT_EQ(::chmod(QFile::encodeName(path("pub/a.txt")).constData(), 0640), 0);
    // A relative link to a.txt; only peers that show links report its target.
    ASSERT_TRUE(QFile::link(s("a.txt"), path("pub/link")));
    start();

    // An empty name lists the current folder, pub.
    const QList<RemoteEntry> entries = m_session.list(QByteArray());
    // The folder and the link come back beside the files, including the hidden one and those with
    // leading or double blanks.
    QByteArrayList expected = {"sub folder", "link"};
    for (const auto& file : std::as_const(files))
        expected << file.first;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(entries), expected);

    for (const auto& [name, bytes] : std::as_const(files)) {
        SCOPED_TRACE(name.toStdString());
        const RemoteEntry* e = named(entries, name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, RemoteEntry::Kind::File);
        EXPECT_EQ(e->size, bytes.size());
        // Each file is fetched by the very bytes it was listed with.
        EXPECT_EQ(download(name), bytes);
    }

    const RemoteEntry* a = named(entries, "a.txt");
    ASSERT_NE(a, nullptr);
    const QDateTime modified = QFileInfo(path("pub/a.txt")).lastModified().toUTC();
    ASSERT_TRUE(a->time.isValid());
    EXPECT_EQ(a->time.timeSpec(), Qt::UTC);
    // MLSD times are exact to the second.
    if (peer.mlsd)
        EXPECT_EQ(a->time.toSecsSinceEpoch(), modified.toSecsSinceEpoch());
    else // vsftpd lists minutes in GMT, which the listing takes for local time
        EXPECT_LT(std::abs(a->time.secsTo(modified)), 86400 + 3600);
    // The listed mode matches the file's 0640 on disk for both peers.
    EXPECT_EQ(a->mode, int(modeOf("pub/a.txt")));
    const RemoteEntry* folder = named(entries, "sub folder");
    const RemoteEntry* link = named(entries, "link");
    ASSERT_TRUE(folder && link);
    EXPECT_EQ(folder->kind, RemoteEntry::Kind::Folder);
    if (peer.showsLinks) {
        EXPECT_EQ(link->kind, RemoteEntry::Kind::Link);
        EXPECT_EQ(link->linkTarget, QByteArray("a.txt"));
    }

    // The log shows the dialogue line by line, the password masked, and the status texts.
    auto logged = [&](RemoteLogKind kind, const QString& start) {
        return std::any_of(m_log.cbegin(), m_log.cend(), [&](const auto& line) {
            return line.first == kind && line.second.startsWith(start);
        });
    };
    EXPECT_TRUE(logged(RemoteLogKind::Sent, s("USER ") + s(peer.user)));
    // Every PASS line sent is logged masked, never with the password.
    for (const auto& [kind, line] : std::as_const(m_log))
        if (kind == RemoteLogKind::Sent && line.startsWith(s("PASS "))) {
            EXPECT_EQ(line, s("PASS ****"));
        }
    EXPECT_TRUE(logged(RemoteLogKind::Received, s("230")));
    EXPECT_TRUE(logged(RemoteLogKind::Status, s("Starting FTP transfer")));
    // No logged line is empty or carries an <EOL> marker, so replies are split at their line ends.
    for (const auto& line : std::as_const(m_log))
        EXPECT_FALSE(line.second.contains(s("<EOL>")) || line.second.isEmpty()) << line.second.toStdString();
}

TEST_P(FtpRemoteSession, MakesListsAndRemovesATree) {
    start();
    m_session.makeFolder("t");
    // A folder name with a blank, under a folder made just before.
    m_session.makeFolder("t/u v");
    QBuffer source;
    source.setData("inner");
    source.open(QIODevice::ReadOnly);
    // Uploads from offset 0 straight into the nested folder.
    m_session.upload(source, "t/u v/f.bin", 0);

    // A named folder is listed without leaving the current one.
    const QList<RemoteEntry> t = m_session.list("t");
    EXPECT_EQ(names(t), QByteArrayList{"u v"});
    EXPECT_EQ(t.first().kind, RemoteEntry::Kind::Folder);
    const QList<RemoteEntry> uv = m_session.list("t/u v");
    ASSERT_EQ(names(uv), QByteArrayList{"f.bin"});
    EXPECT_EQ(uv.first().size, 5);
    // Listing other folders left the session in pub.
    EXPECT_EQ(m_session.currentFolder(), m_pub);
    EXPECT_EQ(readFile(path("pub/t/u v/f.bin")), QByteArray("inner"));

    m_session.changeFolder("t/u v");
    // A relative change goes below pub; the absolute m_pub takes it back.
    EXPECT_EQ(m_session.currentFolder(), m_pub + "/t/u v");
    m_session.changeFolder(m_pub);

    // A folder that still holds something stays; the error says so and the session goes on.
    const Failure notEmpty = failureOf([&] { m_session.removeFolder("t/u v"); });
    EXPECT_EQ(notEmpty.category, ErrorCategory::Refused) << notEmpty.text.toStdString();
    // With the folder emptied first, it and then its parent can go.
    m_session.remove("t/u v/f.bin");
    m_session.removeFolder("t/u v");
    m_session.removeFolder("t");
    EXPECT_EQ(names(m_session.list(QByteArray())), QByteArrayList{"a.txt"});
    EXPECT_FALSE(QFileInfo::exists(path("pub/t")));

    // Each call on a missing name fails as Refused and leaves the session open in pub.
    for (const auto& [what, call] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"list", [&] { m_session.list("gone"); }},
             {"remove", [&] { m_session.remove("gone"); }},
             {"removeFolder", [&] { m_session.removeFolder("gone"); }},
             {"changeFolder", [&] { m_session.changeFolder("gone"); }}}) {
        const Failure failure = failureOf(call);
        EXPECT_EQ(failure.category, ErrorCategory::Refused) << what << ": " << failure.text.toStdString();
        EXPECT_TRUE(m_session.isOpen()) << what;
    }
    EXPECT_EQ(m_session.currentFolder(), m_pub);
}

TEST_P(FtpRemoteSession, TransfersWithAndWithoutAnOffset) {
    // Three MiB and 7 bytes, so the size is no multiple of any block, with an odd offset of
    // 1234567 for the parts.
    const QByteArray content = randomBytes(3 * 1024 * 1024 + 7);
    const qint64 half = 1234567;
    writeFile(path("pub/source.bin"), content);
    const struct {
        const char* name;
        bool upload;
        qint64 offset;
        bool file; // a local file; else a buffer in memory
    } cases[] = {
        {"download into a file", false, 0, true},
        {"download the rest into a file", false, half, true},
        {"download the rest into a buffer", false, half, false},
        {"upload from a file", true, 0, true},
        {"upload the rest from a file", true, half, true},
        {"upload the rest from a buffer", true, half, false},
    };
    // The server holds the part of an upload that went before.
    auto remoteName = [](int n) -> QByteArray { return "up" + QByteArray::number(n) + ".bin"; };
    // For each upload case the server already holds the first offset bytes; at offset 0 that is an
    // empty file.
    for (int n = 0; n < int(std::size(cases)); ++n)
        if (cases[n].upload) writeFile(path("pub/" + remoteName(n)), content.first(cases[n].offset));
    start();
    for (int n = 0; n < int(std::size(cases)); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.name);
        // The local side holds what is there already (a download) or the whole file (an upload),
        // positioned at the offset.
        const QByteArray before = c.upload ? content : content.first(c.offset);
        std::unique_ptr<QIODevice> device;
        if (c.file) {
            const QString name = local("local.bin");
            writeFile(name, before);
            device = std::make_unique<QFile>(name);
        } else {
            device = std::make_unique<QBuffer>();
            static_cast<QBuffer&>(*device).setData(before);
        }
        // A download opens the device read-write and seeks to the offset, so what was there stays
        // and the rest follows it.
        ASSERT_TRUE(device->open(c.upload ? QIODevice::ReadOnly : QIODevice::ReadWrite));
        ASSERT_TRUE(device->seek(c.offset));
        const QByteArray remote = remoteName(n);
        m_done = m_total = -2;
        if (c.upload) {
            m_session.upload(*device, remote, c.offset);
            EXPECT_EQ(readFile(path("pub/" + remote)), content);
            // An upload's total is what is still to send: 3145735 - 1234567 = 1911168 bytes at the
            // half offset.
            EXPECT_EQ(m_total, content.size() - c.offset);
        } else {
            m_session.download("source.bin", *device, c.offset);
            device->close();
            const QByteArray got =
                c.file ? readFile(local("local.bin")) : static_cast<QBuffer&>(*device).data();
            EXPECT_TRUE(got == content) << got.size() << " bytes of " << content.size();
            // A download reports -1 as its total.
            EXPECT_EQ(m_total, -1);
        }
        // done counts only this transfer's bytes, not the part already in place.
        EXPECT_EQ(m_done, content.size() - c.offset);
    }
}

TEST_P(FtpRemoteSession, RenamesAndChangesModes) {
    start();
    // The new name keeps its two blanks on the server.
    m_session.rename("a.txt", "b  c.txt");
    EXPECT_FALSE(QFileInfo::exists(path("pub/a.txt")));
    EXPECT_EQ(readFile(path("pub/b  c.txt")), QByteArray("alpha"));
    // The old name is gone, so renaming it again is refused.
    EXPECT_EQ(failureOf([&] { m_session.rename("a.txt", "d.txt"); }).category, ErrorCategory::Refused);

    const Failure chmod = failureOf([&] { m_session.changeMode("b  c.txt", 0604); });
    if (GetParam().takesChmod) {
        // failureOf gives the text <no error> when the call throws nothing.
        EXPECT_EQ(chmod.text, s("<no error>"));
        EXPECT_EQ(modeOf("pub/b  c.txt"), 0604u);
        const QList<RemoteEntry> entries = m_session.list(QByteArray());
        ASSERT_NE(named(entries, "b  c.txt"), nullptr);
        EXPECT_EQ(named(entries, "b  c.txt")->mode, 0604);
    } else {
        EXPECT_EQ(chmod.category, ErrorCategory::Refused) << chmod.text.toStdString();
    }
    // The command carries the mode in octal without a leading 0, whether or not the server takes
    // it.
    EXPECT_TRUE(m_log.contains(std::pair(RemoteLogKind::Sent, s("SITE CHMOD 604 b  c.txt"))));
    // A value that is no mode is refused before anything is sent.
    const qsizetype logged = m_log.size();
    // 010000 is past 07777, so changeMode refuses it and the log gains no line.
    EXPECT_NE(failureOf([&] { m_session.changeMode("b  c.txt", 010000); }).text, s("<no error>"));
    EXPECT_EQ(m_log.size(), logged);
}

TEST_P(FtpRemoteSession, CancelFromAnotherThreadEndsADownload) {
    writeFile(path("pub/slow.bin"), randomBytes(2 * 1024 * 1024));
    // A rate-limited server, so the download is still running when cancel comes.
    start(true);
    std::atomic<qint64> moved{0};
    QObject::connect(&m_session, &RemoteSession::progress, [&](qint64 done, qint64) { moved = done; });
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        // Waits for the first progress, or for stop if the download ends before any.
        while (moved.load() == 0 && !stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // cancel is called from this other thread while download blocks the test's thread.
        m_session.cancel();
    });
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const Failure failure = failureOf([&] { m_session.download("slow.bin", target, 0); });
    // Lets the canceller leave its loop if it never saw progress.
    stop = true;
    canceller.join();
    EXPECT_EQ(failure.text, s("Operation aborted."));
    EXPECT_EQ(failure.category, ErrorCategory::Aborted);
    EXPECT_GT(moved.load(), 0);
    // Less than the whole file arrived, and the cancel closed the session.
    EXPECT_LT(target.data().size(), 2 * 1024 * 1024);
    EXPECT_FALSE(m_session.isOpen());

    // Once the flag is cleared the session opens again.
    m_session.clearCancel();
    m_session.open();
    m_session.changeFolder(m_pub);
    EXPECT_NE(named(m_session.list(QByteArray()), "slow.bin"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpRemoteSession, ::testing::ValuesIn(peers),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
