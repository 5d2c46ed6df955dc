#pragma once

#include "core/ftp/ConnectionSettings.h"
#include "core/ftp/FtpTypes.h"
#include "core/remote/RemoteSession.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class TIdFTP;
class TIdLogEvent;

// One FTP connection with its protocol intercept, configured from one settings value. The client's
// callbacks arrive as signals, on the thread the session lives on: directly while a call of the same
// thread waits, queued when the receiver lives on another thread. A session may be created on a worker
// thread; cancel() is then the one call that is safe from other threads. As a RemoteSession it also
// reports its transfers' bytes as progress and its dialogue and status texts as log lines.
class FtpSession : public RemoteSession {
    Q_OBJECT
public:
    // `platform` is what the client names as its platform in CLNT.
    explicit FtpSession(const QString& platform, QObject* parent = nullptr);
    ~FtpSession() override;

    TIdFTP& ftp() const { return *m_ftp; }
    const ConnectionSettings& settings() const { return m_settings; }

    // Takes the settings for the next open().
    void configure(const ConnectionSettings& settings);
    // FTP, or FTPS explicit or implicit, as the configured TLS mode says.
    RemoteProtocol protocol() const override;
    // Connects and logs in with the configured settings.
    void open() override;
    bool isOpen() const override;
    // Drops the connection: aborts what runs, says goodbye when the server still listens, closes the
    // socket. Never throws; a server that no longer answers cannot hold it up.
    void close() override;

    QByteArray currentFolder() override;
    void changeFolder(const QByteArray& path) override;
    // MLSD of the folder when the server offers it. Otherwise LIST (with "-a" where the server takes it)
    // run inside the folder, which the session then leaves for the one it was in: a LIST argument is a
    // pattern to some servers and leaves out hidden entries on others.
    QList<RemoteEntry> list(const QByteArray& folder) override;
    void download(const QByteArray& path, QIODevice& target, qint64 offset) override;
    void upload(QIODevice& source, const QByteArray& path, qint64 offset) override;
    void makeFolder(const QByteArray& path) override;
    void removeFolder(const QByteArray& path) override;
    void remove(const QByteArray& path) override;
    void rename(const QByteArray& from, const QByteArray& to) override;
    // SITE CHMOD with the octal mode.
    void changeMode(const QByteArray& path, int mode) override;

    // As the connection's character encoding says: UTF-8 once the server agreed to it, else one byte per
    // character. Text it cannot carry is refused, never sent with a stand-in.
    QString nameText(const QByteArray& name) const override;
    QByteArray nameBytes(const QString& text) const override;
    // TIdFTP's own Get, GetResumable and Put: a resume only where the server takes REST, and a download
    // that ends short of the listed size asks the server's SIZE whether the line was cut.
    void downloadFile(const QByteArray& path, const QString& localFile, bool canOverwrite, bool resume,
                      const MovedBytes& moved = {}) override;
    void downloadResumable(const QByteArray& path, const QString& localFile, const QString& partKey,
                           qint64 expectedSize, const MovedBytes& moved = {}) override;
    void uploadFile(const QString& localFile, const QByteArray& path, bool append, qint64 from,
                    const MovedBytes& moved = {}) override;


    // Says goodbye (QUIT) and closes the socket; for a session nothing runs on. Never throws.
    void quit();

    // Ends the current or next wait of this session with "Operation aborted."; safe from any thread.
    void cancel() override;
    void clearCancel() override;
    bool cancelled() const { return m_cancel.load(); }

signals:
    void connected();
    void disconnected();
    void status(TIdStatus status, const QString& text);
    void workBegin(TWorkMode mode, qint64 expected);
    void work(TWorkMode mode, qint64 count);
    void workEnd(TWorkMode mode);
    // Blocks of the control connection, as the intercept shows them.
    void sent(const QString& block);
    void received(const QString& block);

private:
    // Runs one transfer, reporting its bytes as progress of `total` (-1: not known).
    template <class F> void transferring(qint64 total, F&& transfer);
    // Runs one whole-file transfer, reporting its bytes to `moved`.
    template <class F> void movingFile(const MovedBytes& moved, F&& transfer);
    // Log lines of a block of the dialogue; a line cut between two blocks waits in `pending`.
    void logBlock(RemoteLogKind kind, QString& pending, const QString& block);

    std::unique_ptr<TIdLogEvent> m_log;
    std::unique_ptr<TIdFTP> m_ftp;
    ConnectionSettings m_settings;
    std::atomic<bool> m_cancel{false};
    std::optional<qint64> m_progressTotal; // while a download or upload runs
    MovedBytes m_moved;                    // while a whole-file transfer runs
    QString m_sentPending;
    QString m_receivedPending;
};
