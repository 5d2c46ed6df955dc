#pragma once

#include "core/base/Errors.h"
#include "core/ftp/ConnectionSettings.h"
#include "core/remote/RemoteSession.h"
#include "core/sftp/SftpOptions.h"
#include "core/sftp/SftpPipe.h"
#include "core/sftp/SftpWatchdog.h"

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <optional>

struct ssh_session_struct;
struct sftp_session_struct;
struct sftp_file_struct;

// A connection to an SSH server's file service. Logs in with the SSH agent, then the user's keys, then
// the password; checks the server's host key against the user's and Qelto's known hosts first. Reads
// and writes keep several requests in flight, so a file moves at the line's speed rather than one round
// trip per block.
class SftpSession : public RemoteSession {
    Q_OBJECT
public:
    explicit SftpSession(QObject* parent = nullptr);
    ~SftpSession() override;

    // Takes the settings (host, port, user, password, readTimeout) and options for the next open().
    void configure(const ConnectionSettings& settings, const SftpOptions& options = SftpOptions::defaults());
    const ConnectionSettings& settings() const { return m_settings; }
    const SftpOptions& options() const { return m_options; }

    // Asked for the passphrase of a protected key file; nullopt: the user declined, the key is skipped.
    std::function<std::optional<QString>(const QString& keyFile)> askPassphrase;
    // Asked whether to trust a host key that no known-hosts file holds ("SHA256:..." form). False, or
    // no hook: the connection is refused. A key that differs from a kept one is never asked about.
    std::function<bool(const QString& host, const QString& sha256Fingerprint)> acceptUnknownHostKey;

    // The fingerprint of the host key the open connection's server showed ("SHA256:...").
    QString hostKeyFingerprint() const { return m_hostKeyFingerprint; }

    RemoteProtocol protocol() const override { return RemoteProtocol::Sftp; }
    void open() override;
    bool isOpen() const override;
    void close() override;

    QByteArray currentFolder() override;
    void changeFolder(const QByteArray& path) override;
    QList<RemoteEntry> list(const QByteArray& folder) override;

    void download(const QByteArray& path, QIODevice& target, qint64 offset) override;
    // Takes the listed size as what the file holds, so no round trip asks for it (a file that turns out
    // longer is read to its end all the same).
    void downloadResumable(const QByteArray& path, const QString& localFile, const QString& partKey,
                           qint64 expectedSize, const MovedBytes& moved = {}) override;
    void upload(QIODevice& source, const QByteArray& path, qint64 offset) override;

    void makeFolder(const QByteArray& path) override;
    void removeFolder(const QByteArray& path) override;
    void remove(const QByteArray& path) override;
    void rename(const QByteArray& from, const QByteArray& to) override;
    void changeMode(const QByteArray& path, int mode) override;

    void cancel() override;
    void clearCancel() override { m_cancel.store(false); }

private:
    // SftpConnect.cpp
    void connectSocket();
    void checkHostKey();
    void authenticate();
    bool tryKeyFile(const QString& file, QStringList& tried);

    // SftpTransfer.cpp
    // Reads from `offset` on into `target`. With `closeEarly`, the file's CLOSE goes out right behind
    // the last read it needs when the file is `total` long (no round trip of its own); the file is then
    // closed on return. Returns where the file was read to, and whether it is read to its end.
    struct ReadEnd {
        qint64 written = 0;
        bool complete = true;
        bool closed = false;
    };
    ReadEnd readPipelined(sftp_file_struct* file, QIODevice& target, qint64 offset, qint64 total,
                          bool closeEarly = false);
    // Writes what `source` holds from `offset` on. With a `closeName`, the file's CLOSE goes right
    // behind the last write and its answer is checked: true then, and the file is closed.
    bool writePipelined(sftp_file_struct* file, QIODevice& source, qint64 offset, qint64 total,
                        const QByteArray& closeName = QByteArray());
    void reportProgress(qint64 done, qint64 total, bool last = false);
    // Moves the pipe's bytes and hands each complete answer to `take` (false: not an answer to us).
    // Without answers it waits a slice; the read timeout counts from `sinceData`. True when answers came.
    bool moveAnswers(SftpPipe& pipe, const QElapsedTimer& sinceData,
                     const std::function<bool(const SftpPipe::Reply&)>& take);

    // SftpSession.cpp
    sftp_session_struct* requireOpen(const char* operation);
    // Watches the blocking calls of the caller's scope (see SftpWatchdog).
    SftpWatched watched();
    QByteArray resolve(const QByteArray& path) const;
    void sent(const QString& text);
    void received(const QString& text);
    // Turns the failure of the last libssh call into a QeltoError (and a log line), closing the
    // connection when it is gone or timed out.
    [[noreturn]] void fail(const QString& what);
    // Logs `text` as an error line and throws it.
    [[noreturn]] void refuse(const QString& text, ErrorCategory category);
    void throwIfCancelled();

    ConnectionSettings m_settings;
    SftpOptions m_options;
    // The listed size of the file the running download reads; -1: not known, asked of the server.
    qint64 m_sizeHint = -1;
    ssh_session_struct* m_ssh = nullptr;
    sftp_session_struct* m_sftp = nullptr;
    QByteArray m_folder;
    QString m_hostKeyFingerprint;
    // The connection failed under a call (lost, timed out): nothing more goes over it.
    bool m_broken = false;
    QElapsedTimer m_progressClock;
    std::atomic<bool> m_cancel{false};
    SftpWatchdog m_watchdog;
};
