#pragma once

#include "core/ftp/ConnectionSettings.h"
#include "core/sftp/SftpOptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

class RemoteSession;

// Whom a transfer connection logs in to, and how: the settings (SFTP, or FTP with its protection) and,
// over SFTP, where host keys are kept and which of the user's keys may be offered.
struct TransferLogin {
    ConnectionSettings settings;
    SftpOptions sftp;

    bool operator==(const TransferLogin&) const = default;
};

// One file to move over a transfer connection.
struct TransferRequest {
    bool download = true;
    QByteArray remote; // the server's bytes of the remote path
    QString local;
    // A download goes on from the local file's length when the server can resume, and writes it anew
    // otherwise.
    bool resume = false;
    // An upload with `resume` appends from here on: the length of the remote file.
    qint64 uploadFrom = 0;
    // Otherwise, when set: the download's hidden file is named after this key, kept when it fails, and a
    // later download with the same key goes on from it (RemoteSession::downloadResumable);
    // `expectedSize` is the listed size a resumed file must reach.
    QString partKey;
    qint64 expectedSize = -1;
};

// A session for a job's transfers, of the login's protocol and configured with it: an SftpSession, or an
// FtpSession (FTP, FTPS) that names Qelto and `platform` to the server, always passive and binary. It
// asks the user nothing: a host key that no known-hosts file holds (and that the login does not pin) and
// a key file's passphrase are declined.
std::unique_ptr<RemoteSession> makeTransferConnection(const TransferLogin& login, const QString& platform);

// A transfer connection on a worker thread of the pool: its session is made in that thread, logs in per
// file (or once per job when the settings keep it open) and reports back through queued signals, its
// progress at most about 20 times a second. A login binds the session to what it used (server, user,
// protection, accepted certificate or host key): a file asked for with another login never goes over
// that connection, which is closed first. A kept FTP connection that the server ended while it was idle
// is replaced once, before the file starts. cancel() is safe from any thread.
class TransferSession : public QObject {
    Q_OBJECT
public:
    TransferSession(int slot, const QString& platform);
    ~TransferSession() override;

    int slot() const { return m_slot; }
    void cancel();
    // For the next job: only the pool calls it, while nothing runs on the session.
    void clearCancel();

public slots:
    void transfer(const TransferLogin& login, const TransferRequest& request);
    // Logs in ahead of the job's first file, while the job is still being made.
    void prepare(const TransferLogin& login);
    // The job is over: the connection says goodbye when it is alive, and is closed in any case.
    void release();

signals:
    void progress(int slot, qint64 bytes);
    // `bytes`: what the transfer really moved.
    void finished(int slot, bool ok, const QString& error, qint64 bytes);

private:
    RemoteSession& connection(const TransferLogin& login);
    void close();
    void moved(qint64 bytes);

    const int m_slot;
    QString m_platform;
    // Made and replaced on the worker thread; cancel() reaches it from others under the lock.
    std::unique_ptr<RemoteSession> m_session;
    std::mutex m_sessionLock;
    TransferLogin m_bound; // what the open connection logged in with
    std::atomic<bool> m_cancel{false};
    QElapsedTimer m_sinceProgress;
    qint64 m_moved = 0;
};
