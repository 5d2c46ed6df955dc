#include "core/transfer/TransferSession.h"

#include "core/base/Errors.h"
#include "core/ftp/FtpSession.h"
#include "core/ftp/TIdFTP.h"
#include "core/sftp/SftpSession.h"

namespace {

constexpr int ProgressEveryMs = 50;

bool speaks(const RemoteSession& session, const TransferLogin& login) {
    return (session.protocol() == RemoteProtocol::Sftp) == login.settings.sftp;
}

// Takes the login for the session's next open().
void configure(RemoteSession& session, const TransferLogin& login) {
    if (auto* ftp = dynamic_cast<FtpSession*>(&session)) {
        // The job's credentials, proxy, protection and time-outs; always passive and binary.
        ConnectionSettings own = login.settings;
        own.passive = true;
        own.transferType = ftBinary;
        ftp->configure(own);
    } else if (auto* sftp = dynamic_cast<SftpSession*>(&session)) {
        sftp->configure(login.settings, login.sftp);
    }
}

} // namespace

std::unique_ptr<RemoteSession> makeTransferConnection(const TransferLogin& login, const QString& platform) {
    std::unique_ptr<RemoteSession> session;
    if (login.settings.sftp) {
        auto sftp = std::make_unique<SftpSession>();
        // Nobody is there to answer: what the browsing connection did not settle is refused.
        sftp->acceptUnknownHostKey = [](const QString&, const QString&) { return false; };
        sftp->askPassphrase = [](const QString&) { return std::optional<QString>(); };
        session = std::move(sftp);
    } else {
        auto ftp = std::make_unique<FtpSession>(platform);
        // The data connection goes where the server's PASV reply says, as on any transfer connection.
        ftp->ftp().setPassiveUseControlHost(false);
        session = std::move(ftp);
    }
    configure(*session, login);
    return session;
}

TransferSession::TransferSession(int slot, const QString& platform) : m_slot(slot), m_platform(platform) {}

TransferSession::~TransferSession() = default;

void TransferSession::cancel() {
    m_cancel.store(true);
    const std::lock_guard lock(m_sessionLock);
    if (m_session) m_session->cancel();
}

void TransferSession::clearCancel() {
    m_cancel.store(false);
    const std::lock_guard lock(m_sessionLock);
    if (m_session) m_session->clearCancel();
}

RemoteSession& TransferSession::connection(const TransferLogin& login) {
    // A connection is closed after each file unless it is kept; one still open here was kept or made
    // ready for this job, and serves only the login it was made with.
    if (m_session && m_session->isOpen() && !(login == m_bound)) close();
    if (!m_session || !speaks(*m_session, login)) {
        std::unique_ptr<RemoteSession> made = makeTransferConnection(login, m_platform);
        if (m_cancel.load()) made->cancel();
        const std::lock_guard lock(m_sessionLock);
        std::swap(m_session, made);
    }
    // A kept connection the server ended meanwhile (421, reset, end of stream) is replaced, not failed on.
    if (auto* ftp = dynamic_cast<FtpSession*>(m_session.get());
        ftp && ftp->isOpen() && !ftp->ftp().stillUsableWhenIdle())
        ftp->ftp().closeSocket();
    if (!m_session->isOpen()) {
        if (m_cancel.load()) throw QeltoError(QStringLiteral("Operation aborted."), ErrorCategory::Aborted);
        configure(*m_session, login);
        m_bound = login;
        m_session->open();
        // An open starts afresh; a cancel that came meanwhile still ends what follows.
        if (m_cancel.load()) m_session->cancel();
    }
    return *m_session;
}

void TransferSession::moved(qint64 bytes) {
    m_moved = bytes;
    if (!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= ProgressEveryMs) {
        m_sinceProgress.restart();
        emit progress(m_slot, bytes);
    }
}

void TransferSession::transfer(const TransferLogin& login, const TransferRequest& request) {
    QString error;
    m_moved = 0;
    try {
        RemoteSession& session = connection(login);
        m_sinceProgress.invalidate();
        m_moved = 0;
        const auto report = [this](qint64 bytes) { moved(bytes); };
        if (request.download && !request.resume && !request.partKey.isEmpty())
            session.downloadResumable(request.remote, request.local, request.partKey, request.expectedSize,
                                      report);
        else if (request.download)
            session.downloadFile(request.remote, request.local, true, request.resume, report);
        else
            session.uploadFile(request.local, request.remote, request.resume,
                               request.resume ? request.uploadFrom : 0, report);
    } catch (const QeltoError& e) {
        error = e.text();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // The job hears first: a failure stops it at once, and the next file does not wait for a goodbye.
    // Whatever the job asks of this session next is queued behind the close.
    emit finished(m_slot, error.isEmpty(), error, m_moved);
    if (!error.isEmpty() || !login.settings.keepTransferConnectionOpen) close();
}

void TransferSession::prepare(const TransferLogin& login) {
    try {
        connection(login);
    } catch (const QeltoError&) {
        // The first file connects again and reports what fails.
        close();
    }
}

void TransferSession::release() {
    close();
    m_bound = TransferLogin();
}

void TransferSession::close() {
    if (!m_session) return;
    // FTP says goodbye with QUIT alone: nothing runs that an ABOR would have to end.
    if (auto* ftp = dynamic_cast<FtpSession*>(m_session.get()))
        ftp->quit();
    else
        m_session->close();
}
