// Transfers on a real sshd: a gigabyte each way, resume from an offset, cancel from another thread, a
// line that drops or a server that stalls in the middle.
#include "SshdServer.h"

#include "core/base/Errors.h"

#include <QElapsedTimer>
#include <atomic>
#include <fcntl.h>
#include <iostream>
#include <thread>
#include <unistd.h>

using namespace sftptest;

namespace {

// A large file that costs no disk: holes, with a marker naming its offset every MiB and an odd tail, so
// a block put in the wrong place shows.
void makeSparseFile(const QString& path, qint64 size) {
    // O_TRUNC starts the file empty; only the markers are written, so everything else stays holes
    // that read as zeros.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Markers fall every 1 MiB + 4099 bytes (0, 1052675, 2105350, ...), off any power-of-two
    // boundary. The bound keeps each marker at least 64 bytes before the end.
    for (qint64 at = 0; at + 64 < size; at += 1024 * 1024 + 4099) {
        const QByteArray marker = "marker at " + QByteArray::number(at);
        ASSERT_EQ(::pwrite(fd, marker.constData(), size_t(marker.size()), at), marker.size());
    }
    // Sets the full size; then the last three bytes become "end".
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
    ::close(fd);
}

// A fixed-seed xorshift sequence: the same size gives the same bytes every run, and a block moved
// to the wrong place shows.
QByteArray pattern(qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the low 8 bits of each state go into the buffer.
        data[i] = char(x);
    }
    return data;
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing file reads as "(missing)", so it never equals expected content, even empty
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The served folder, a work folder and a server per test. SetUp opens the session by key with a 20
// s read timeout.
class SftpTransfer : public ::testing::Test {
protected:
    QTemporaryDir served;
    QTemporaryDir work;
    SshdServer server{served.path()};
    TestHome home;
    SftpSession session;

    void SetUp() override {
        home.addKey(server.keyFile(), QStringLiteral("id_ed25519"));
        session.acceptUnknownHostKey = [](const QString&, const QString&) { return true; };
        open(20000);
    }
    // The stall tests reopen with a short read timeout so it fires within their time limits.
    void open(int readTimeout) {
        ConnectionSettings settings = server.settings(false);
        settings.readTimeout = readTimeout;
        session.configure(settings, home.options());
        session.open();
    }
    QString servedFile(const char* name) const { return served.path() + u'/' + QLatin1StringView(name); }
    QString workFile(const char* name) const { return work.path() + u'/' + QLatin1StringView(name); }
    // Runs a transfer of `name` (served) to or from `local`; `during` runs once the first bytes moved.
    void transfer(bool down, const char* name, const QString& local,
                  const std::function<void()>& during = {}) {
        // `fired` makes `during` run at most once, on the first report with bytes moved.
        bool fired = false;
        const QMetaObject::Connection c =
            QObject::connect(&session, &RemoteSession::progress, [&](qint64 done, qint64) {
                if (done > 0 && !fired && during) {
                    fired = true;
                    during();
                }
            });
        // The guard disconnects on every exit, including an exception, so no later progress signal
        // calls a lambda whose locals are gone.
        const auto disconnect = qScopeGuard([&] { QObject::disconnect(c); });
        QFile file(local);
        if (down) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            session.download(name, file, 0);
        } else {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            session.upload(file, name, 0);
        }
    }
};

} // namespace

TEST_F(SftpTransfer, GigabyteDownAndUpComparesEqualWithThrottledProgress) {
    // 1 GiB plus 12345 bytes, so the last piece is not a whole MiB.
    const qint64 size = (qint64(1) << 30) + 12345;
    makeSparseFile(servedFile("big"), size);
    QList<std::pair<qint64, qint64>> reports;
    // Stays connected through both transfers and collects every progress report.
    QObject::connect(&session, &RemoteSession::progress, [&](qint64 done, qint64 total) {
        reports.append({done, total});
    });

    QElapsedTimer clock;
    clock.start();
    transfer(true, "big", workFile("big"));
    const qint64 downMs = clock.restart();
    EXPECT_EQ(shell(QStringLiteral("cmp '%1' '%2'").arg(servedFile("big"), workFile("big"))), 0);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), std::make_pair(size, size));
    // At most one report per 100 ms plus 3, e.g. a 4000 ms download allows 43 reports.
    EXPECT_LE(reports.size(), downMs / 100 + 3);

    clock.restart();
    transfer(false, "up", workFile("big"));
    const qint64 upMs = clock.elapsed();
    EXPECT_EQ(shell(QStringLiteral("cmp '%1' '%2'").arg(workFile("big"), servedFile("up"))), 0);
    EXPECT_EQ(reports.last(), std::make_pair(size, size));
    // The times are printed for information only.
    std::cout << "1 GiB down in " << downMs << " ms, up in " << upMs << " ms\n";
}

TEST_F(SftpTransfer, ResumeFromAnOffsetGivesTheWholeFile) {
    const QByteArray content = pattern(1024 * 1024 + 333);
    writeFile(servedFile("whole"), content);
    // Offsets of 1, 3 × 64 KiB + 7, one byte short of the end, and the end itself, where nothing
    // is left to move.
    for (qint64 offset : {qint64(1), qint64(3 * 64 * 1024 + 7), content.size() - 1, content.size()}) {
        // Down: the local file holds the first `offset` bytes.
        writeFile(workFile("part"), content.left(offset));
        QFile target(workFile("part"));
        // Append mode makes the downloaded rest land after the first `offset` bytes already in the
        // file.
        ASSERT_TRUE(target.open(QIODevice::Append));
        session.download("whole", target, offset);
        target.close();
        EXPECT_EQ(readFile(workFile("part")), content) << "download from " << offset;

        // Up: the server's file holds the first `offset` bytes.
        writeFile(servedFile("part"), content.left(offset));
        QFile source(servedFile("whole"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // The source is seeked to the same offset the upload is given, so both sides start at the
        // same byte.
        ASSERT_TRUE(source.seek(offset));
        session.upload(source, "part", offset);
        EXPECT_EQ(readFile(servedFile("part")), content) << "upload from " << offset;
    }
}

// A download by its listed size sends the file's CLOSE behind its reads; a file that is no longer the
// listed size comes whole all the same: one that grew is opened again for the rest.
TEST_F(SftpTransfer, ADownloadByTheListedSizeGetsTheFileAsItIsNow) {
    // Pairs of the file's real size and the size passed as listed: equal, listed smaller (the file
    // grew), listed larger (it shrank), and zero.
    const struct {
        qint64 size;
        qint64 listed;
    } cases[] = {{0, 0},           {4096, 4096},        {65536, 65536},   {200000, 200000},
                 {4096, 100},      {200000, 4096},      {200000, 65536},  {3 * 1024 * 1024, 70000},
                 {4096, 9000},     {0, 10},             {70000, 200000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " listed as " << c.listed);
        const QByteArray content = pattern(c.size);
        writeFile(servedFile("now"), content);
        QFile::remove(workFile("now"));
        // Whatever size was listed, the local file must equal the served file as it is now.
        session.downloadResumable("now", workFile("now"), QStringLiteral("k"), c.listed);
        EXPECT_EQ(readFile(workFile("now")), content);
        // The session goes on over the same connection: no answer was left behind.
        EXPECT_EQ(session.list({}).size(), 1);
    }
}

TEST_F(SftpTransfer, CancelFromAnotherThreadEndsTheTransferAndTheSessionGoesOn) {
    // Sparse 1 GiB files on both sides, so neither transfer can finish before the cancel arrives.
    makeSparseFile(servedFile("big"), qint64(1) << 30);
    makeSparseFile(workFile("big"), qint64(1) << 30);
    for (bool down : {true, false}) {
        std::atomic<bool> moving{false};
        // The canceller waits for the first progress report with bytes moved, then cancels from
        // its own thread.
        std::thread canceller([&] {
            while (!moving.load())
                std::this_thread::yield();
            session.cancel();
        });
        QElapsedTimer clock;
        clock.start();
        try {
            transfer(down, down ? "big" : "up", down ? workFile("down") : workFile("big"),
                     [&] { moving = true; });
            ADD_FAILURE() << "the transfer ended before the cancel";
        } catch (const QeltoError& e) {
            EXPECT_EQ(e.category(), ErrorCategory::Aborted);
            EXPECT_EQ(e.text(), QStringLiteral("Operation aborted."));
        }
        // Set in any case, so the canceller leaves its loop and join() cannot hang if no progress
        // was reported.
        moving = true;
        canceller.join();
        // The cancel must end the transfer within 5 s.
        EXPECT_LT(clock.elapsed(), 5000) << (down ? "down" : "up");
        // The cancel is cleared before the session is used again.
        session.clearCancel();
        EXPECT_TRUE(session.isOpen());
        EXPECT_FALSE(session.list({}).isEmpty());
        QFile small(workFile("small"));
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        // Downloading the last 5 bytes gives two zero bytes from the hole and the "end" marker,
        // which shows the connection still carries data.
        session.download("big", small, (qint64(1) << 30) - 5);
        small.close();
        EXPECT_EQ(readFile(workFile("small")), QByteArray("\0\0end", 5));
    }
}

TEST_F(SftpTransfer, LineThatDropsOrStallsMidTransferEndsTheCallNotTheProgram) {
    makeSparseFile(servedFile("big"), qint64(1) << 30);
    makeSparseFile(workFile("big"), qint64(1) << 30);
    // SIGKILL on the connection's sshd drops the line and must give ConnectionLost. SIGSTOP
    // freezes it and must give Timeout after the 1500 ms read timeout.
    const struct {
        bool down;
        int signal;
        ErrorCategory expected;
    } cases[] = {
        {true, SIGKILL, ErrorCategory::ConnectionLost},
        {false, SIGKILL, ErrorCategory::ConnectionLost},
        {true, SIGSTOP, ErrorCategory::Timeout},
        {false, SIGSTOP, ErrorCategory::Timeout},
    };
    for (const auto& c : cases) {
        const std::string what =
            std::string(c.down ? "download, " : "upload, ") + (c.signal == SIGKILL ? "killed" : "stalled");
        // Every case gets a fresh connection, since the previous one ended with its sshd killed or
        // stopped.
        session.close();
        open(1500);
        QElapsedTimer clock;
        clock.start();
        try {
            transfer(c.down, c.down ? "big" : "up", c.down ? workFile("down") : workFile("big"),
                     [&] { server.signalSessions(c.signal); });
            ADD_FAILURE() << what << ": the transfer ended";
        } catch (const QeltoError& e) {
            EXPECT_EQ(e.category(), c.expected) << what << ": " << e.text().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 15000) << what;
        // Both a dropped line and a stall leave the session closed.
        EXPECT_FALSE(session.isOpen()) << what;
        // The next call finds the connection gone, and closing it does not wait on a stalled server.
        clock.restart();
        try {
            session.list({});
            ADD_FAILURE() << what << ": a listing went through";
        } catch (const QeltoError& e) {
            EXPECT_EQ(e.category(), ErrorCategory::ConnectionLost) << what;
        }
        // The next call fails with ConnectionLost within 1 s, without waiting on the dead
        // connection.
        EXPECT_LT(clock.elapsed(), 1000) << what;
        // SIGKILL also ends a process stopped by SIGSTOP, so no frozen sshd is left for the next
        // case.
        server.signalSessions(SIGKILL);
    }
}

TEST_F(SftpTransfer, StalledServerEndsABlockingCallByTimeoutOrCancel) {
    const struct {
        int readTimeout;
        bool cancel;
        ErrorCategory expected;
    } cases[] = {
        {1500, false, ErrorCategory::Timeout},
        {60000, true, ErrorCategory::Aborted},
    };
    // A 1500 ms timeout with no cancel must give Timeout; a 60 s timeout with a cancel must give
    // Aborted well before it.
    for (const auto& c : cases) {
        session.close();
        open(c.readTimeout);
        // The connection's sshd is stopped before the request, so list() blocks waiting for an
        // answer.
        server.signalSessions(SIGSTOP);
        // The cancel comes once the request is on its way, from another thread.
        std::atomic<bool> asked{false};
        const QMetaObject::Connection logged =
            QObject::connect(&session, &RemoteSession::logLine, [&](RemoteLogKind kind, const QString& text) {
                // The canceller is released only once OPENDIR is logged as sent, so the cancel
                // hits a request already on its way.
                if (kind == RemoteLogKind::Sent && text.startsWith(QStringLiteral("OPENDIR"))) asked = true;
            });
        std::thread canceller;
        if (c.cancel)
            canceller = std::thread([&] {
                while (!asked.load())
                    std::this_thread::yield();
                session.cancel();
            });
        QElapsedTimer clock;
        clock.start();
        try {
            session.list({});
            ADD_FAILURE() << "a stalled server listed";
        } catch (const QeltoError& e) {
            EXPECT_EQ(e.category(), c.expected) << e.text().toStdString();
        }
        // Releases the canceller even if OPENDIR was never logged.
        asked = true;
        if (canceller.joinable()) canceller.join();
        QObject::disconnect(logged);
        EXPECT_LT(clock.elapsed(), 10000);
        // A stalled request ended by either timeout or cancel leaves the session closed.
        EXPECT_FALSE(session.isOpen());
        // Kills the stopped sshd before the next case.
        server.signalSessions(SIGKILL);
        session.clearCancel();
    }
}
