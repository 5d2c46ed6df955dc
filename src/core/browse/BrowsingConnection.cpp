/*
 * Routes the window's remote commands either to the FTP session it is given or to an SFTP session
 * it creates on first need, depending on the protocol the last configure() picked. The
 * closedOnPurpose flag is set by close() and quit() and cleared by open(), and it lets
 * unlessClosed() tell a deliberate disconnect from a failure.
 */
#include "core/browse/BrowsingConnection.h"

#include "core/ftp/FtpSession.h"
#include "core/ftp/TIdFTP.h"
#include "core/sftp/SftpSession.h"

BrowsingConnection::BrowsingConnection(FtpSession& ftp, QObject* parent) : QObject(parent), m_ftp(ftp) {}

BrowsingConnection::~BrowsingConnection() = default;

TIdFTP& BrowsingConnection::ftp() const {
    return m_ftp.ftp();
}

SftpSession& BrowsingConnection::sftp() {
    // The log signal is connected once, at creation, so a later configure() never connects it
    // twice.
    if (!m_sftp) {
        m_sftp = std::make_unique<SftpSession>();
        connect(m_sftp.get(), &RemoteSession::logLine, this, &BrowsingConnection::sftpLog);
    }
    return *m_sftp;
}

RemoteSession& BrowsingConnection::remote() const {
    // configure() creates the SFTP session whenever it chooses SFTP, so before the first SFTP
    // configure this falls back to FTP.
    if (m_useSftp && m_sftp) return *m_sftp;
    return m_ftp;
}

void BrowsingConnection::configure(const ConnectionSettings& settings) {
    // The old session is closed while m_useSftp still names its protocol; changing the flag first
    // would close the wrong session.
    if (isOpen()) close();
    m_settings = settings;
    m_useSftp = settings.sftp;
    if (m_useSftp)
        sftp().configure(settings, SftpOptions::defaults());
    else
        m_ftp.configure(settings);
    emit sessionChosen(remote());
}

void BrowsingConnection::open() {
    m_closedOnPurpose = false;
    // Clears a cancel that an earlier close() may have left pending, so the new connection's calls
    // are not cut short.
    if (m_useSftp) remote().clearCancel();
    remote().open();
}

bool BrowsingConnection::isOpen() const {
    return remote().isOpen();
}

void BrowsingConnection::close() {
    m_closedOnPurpose = true;
    // A call that waits on the SFTP connection ends at once; FTP's close aborts what runs itself.
    if (m_useSftp && m_sftp) m_sftp->cancel();
    remote().close();
    // Cleared afterwards, so the cancel ends only the calls that were running when close() began.
    if (m_useSftp && m_sftp) m_sftp->clearCancel();
}

void BrowsingConnection::quit() {
    m_closedOnPurpose = true;
    if (m_useSftp)
        remote().close();
    else
        m_ftp.quit();
}

QByteArray BrowsingConnection::bytesOf(const QString& text) const {
    return remote().nameBytes(text);
}

QString BrowsingConnection::currentFolderText() {
    return m_useSftp ? remote().nameText(remote().currentFolder()) : ftp().RetrieveCurrentDir();
}

void BrowsingConnection::changeFolderUp() {
    if (m_useSftp)
        remote().changeFolder("..");
    else
        ftp().ChangeDirUp();
}
