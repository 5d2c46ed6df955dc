#pragma once

#include "core/ftp/ConnectionSettings.h"
#include "core/remote/RemoteSession.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class FtpSession;
class TIdFTP;
class SftpSession;

// The window's connection to the server it browses: its FTP session or an SFTP session, whichever the
// last connect chose. The views and commands go through remote(); only what
// FTP alone has (the console, TLS, the client's own events) reaches for ftp().
class BrowsingConnection : public QObject {
    Q_OBJECT
public:
    explicit BrowsingConnection(FtpSession& ftp, QObject* parent = nullptr);
    ~BrowsingConnection() override;

    FtpSession& ftpSession() const { return m_ftp; }
    // The FTP client, for what FTP alone does.
    TIdFTP& ftp() const;
    // Made on first use.
    SftpSession& sftp();
    bool isSftp() const { return m_useSftp; }
    // The session of the protocol chosen last.
    RemoteSession& remote() const;

    // Closes whatever is open and takes the settings (and with them the protocol) for the next open().
    void configure(const ConnectionSettings& settings);
    const ConnectionSettings& settings() const { return m_settings; }
    void open();
    bool isOpen() const;
    // Drops the connection; never throws.
    void close();
    // Says goodbye where the protocol has one, for a session nothing runs on; never throws.
    void quit();
    // True from a close() until the next open(): the user (or the program) ended the connection.
    bool closedOnPurpose() const { return m_closedOnPurpose; }
    // Runs commands on the session; when they fail because the session was closed on purpose meanwhile
    // (a disconnect clicked during a listing, the window closed during a connect), that is no error.
    template <class F> void unlessClosed(F&& commands);

    // A path or name as the server's bytes (FTP: the connection's encoding; SFTP: UTF-8).
    QByteArray bytesOf(const QString& text) const;
    // The current folder as text.
    QString currentFolderText();
    // The bytes of the current folder whose text `current` the caller already asked for: FTP encodes the
    // text again rather than ask the server twice; SFTP knows the bytes themselves.
    QByteArray currentFolderBytes(const QString& current) {
        return m_useSftp ? remote().currentFolder() : bytesOf(current);
    }
    // "sftp" or "ftp", for the addresses the window shows and copies.
    QString scheme() const { return m_useSftp ? QStringLiteral("sftp") : QStringLiteral("ftp"); }
    // Goes one folder up.
    void changeFolderUp();

signals:
    // configure() chose the session that remote() gives from now on.
    void sessionChosen(RemoteSession& session);
    // The SFTP session's log lines (FTP's dialogue reaches the log through the FTP session's own signals).
    void sftpLog(RemoteLogKind kind, const QString& text);

private:
    FtpSession& m_ftp;
    std::unique_ptr<SftpSession> m_sftp;
    ConnectionSettings m_settings;
    bool m_useSftp = false;
    bool m_closedOnPurpose = false;
};

template <class F> void BrowsingConnection::unlessClosed(F&& commands) {
    try {
        commands();
    } catch (...) {
        if (m_closedOnPurpose && !isOpen()) return;
        throw;
    }
}
