/*
 * Keeps a growing set of TransferSession objects, each moved onto a QThread of its own, and passes
 * on their queued progress and finished signals as its own. begin() adds sessions up to the count
 * asked for and clears their cancel flags. prepare() also queues a login on the first sessions.
 * cancel() calls the sessions directly from the caller's thread, while releaseAll() queues
 * release() into each session's thread. The static helpers derive a job's login from the browsing
 * connection.
 */
#include "core/transfer/TransferPool.h"

#include "core/ftp/FtpSession.h"
#include "core/ftp/TIdFTP.h"
#include "core/sftp/SftpSession.h"
#include "core/transfer/TransferSession.h"

#include <QThread>

TransferPool::TransferPool(QObject* parent) : QObject(parent) {}

// Cancelling first lets a transfer blocked in a wait return, so each thread's event loop can act
// on quit(). wait() blocks until every thread has ended, so deleting the sessions afterwards
// cannot overlap with a slot still running on them.
TransferPool::~TransferPool() {
    cancel();
    for (QThread* thread : std::as_const(m_threads)) {
        thread->quit();
        thread->wait();
    }
    // The threads are done: their sessions go with the sockets they still hold.
    qDeleteAll(m_sessions);
}

ConnectionSettings TransferPool::sessionSettings(const ConnectionSettings& browsingSettings,
                                                 const RemoteSession& browsing) {
    ConnectionSettings settings = browsingSettings;
    settings.passive = true;
    settings.transferType = ftBinary;
    // For example, 0 becomes 1 and 25 becomes MaxSessions (10).
    settings.simultaneousTransfers = std::clamp(settings.simultaneousTransfers, 1, MaxSessions);
    // The jobs speak what the browsing connection speaks.
    settings.sftp = browsing.protocol() == RemoteProtocol::Sftp;
    // A session of neither kind keeps tls and pinnedCertificate as copied from browsingSettings.
    if (const auto* ftp = dynamic_cast<const FtpSession*>(&browsing)) {
        settings.tls = tlsModeBeside(settings.tls, ftp->ftp().usingTls());
        settings.pinnedCertificate = ftp->ftp().peerCertificateFingerprint();
    } else if (const auto* sftp = dynamic_cast<const SftpSession*>(&browsing)) {
        settings.pinnedCertificate = sftp->hostKeyFingerprint();
    }
    return settings;
}

TransferLogin TransferPool::sessionLogin(const ConnectionSettings& browsingSettings,
                                         const RemoteSession& browsing) {
    // Over FTP the SftpOptions stay default-constructed.
    TransferLogin login{sessionSettings(browsingSettings, browsing), SftpOptions()};
    if (const auto* sftp = dynamic_cast<const SftpSession*>(&browsing)) login.sftp = sftp->options();
    return login;
}

void TransferPool::begin(int count) {
    // The loop below only adds sessions: begin(3) after begin(5) keeps all five, and the extra two
    // stay idle.
    count = std::clamp(count, 1, MaxSessions);
    while (m_sessions.size() < count) {
        // The slot is the session's index in m_sessions, which its signals carry back. The session
        // has no parent because QObject::moveToThread refuses objects that have one; the
        // destructor deletes it explicitly.
        auto* session = new TransferSession(int(m_sessions.size()), QStringLiteral("MS Windows"));
        auto* thread = new QThread(this);
        thread->setObjectName(QStringLiteral("TransferFTP%1").arg(m_sessions.size()));
        session->moveToThread(thread);
        // The sender lives in another thread, so these connections are queued and the pool
        // re-emits in its own thread.
        connect(session, &TransferSession::progress, this, &TransferPool::progress);
        connect(session, &TransferSession::finished, this, &TransferPool::finished);
        thread->start();
        m_sessions << session;
        m_threads << thread;
    }
    for (TransferSession* session : std::as_const(m_sessions))
        session->clearCancel();
}

void TransferPool::prepare(const TransferLogin& login, int count) {
    begin(count);
    for (int slot = 0; slot < std::clamp(count, 1, MaxSessions); ++slot) {
        TransferSession* session = m_sessions[slot];
        // The lambda holds its own copy of login and runs in the session's thread, queued ahead of
        // any transfer invoked later.
        QMetaObject::invokeMethod(session, [session, login] { session->prepare(login); });
    }
}

void TransferPool::cancel() {
    // A direct call from this thread; TransferSession::cancel only sets an atomic and takes a
    // lock, so it reaches sessions while their transfers run.
    for (TransferSession* session : std::as_const(m_sessions))
        session->cancel();
}

void TransferPool::releaseAll() {
    // Queued, so each close runs in the session's own thread, after whatever was queued there
    // before.
    for (TransferSession* session : std::as_const(m_sessions))
        QMetaObject::invokeMethod(session, &TransferSession::release);
}
