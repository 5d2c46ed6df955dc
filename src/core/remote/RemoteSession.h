#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class QIODevice;

// The protocols a remote session speaks.
enum class RemoteProtocol { Ftp, FtpsExplicit, FtpsImplicit, Sftp };

// One entry of a remote folder, as every protocol lists it.
struct RemoteEntry {
    enum class Kind { File, Folder, Link, Other };
    QByteArray name;       // exactly as the server named it
    Kind kind = Kind::File;
    qint64 size = -1;      // -1: not known
    QDateTime time;        // UTC; invalid: not known
    int mode = -1;         // permission bits (07777); -1: not known
    QByteArray linkTarget; // for a link, where it points, when the server says
};

// What a line of the protocol log is, so the log can colour it.
enum class RemoteLogKind { Sent, Received, Status, Error };

// A connection to a server that the window and the jobs browse and transfer through, whatever protocol
// it speaks. Calls block and fail with QeltoError (category as in core/base/Errors.h). Paths are the
// server's bytes: an entry's name goes back to the server exactly as it was listed. A session lives on
// one thread; cancel() is the one call that is safe from others.
class RemoteSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RemoteSession() override = default;

    virtual RemoteProtocol protocol() const = 0;

    // Connects and logs in with the settings the session was configured with.
    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    // Drops the connection; never throws.
    virtual void close() = 0;

    virtual QByteArray currentFolder() = 0;
    virtual void changeFolder(const QByteArray& path) = 0;
    // The entries of a folder (an empty path: the current one), without "." and "..".
    virtual QList<RemoteEntry> list(const QByteArray& folder) = 0;

    // Reads the remote file from `offset` on into `target`, which is positioned where the bytes go.
    virtual void download(const QByteArray& path, QIODevice& target, qint64 offset) = 0;
    // Writes what `source` holds from its position on into the remote file from `offset` on (0: the file
    // is made afresh; more: the rest of a file the server holds `offset` bytes of).
    virtual void upload(QIODevice& source, const QByteArray& path, qint64 offset) = 0;

    virtual void makeFolder(const QByteArray& path) = 0;
    virtual void removeFolder(const QByteArray& path) = 0;
    virtual void remove(const QByteArray& path) = 0;
    virtual void rename(const QByteArray& from, const QByteArray& to) = 0;
    virtual void changeMode(const QByteArray& path, int mode) = 0;

    // Ends the current or next wait with "Operation aborted." (category Aborted); safe from any thread.
    virtual void cancel() = 0;
    virtual void clearCancel() = 0;

signals:
    // Bytes of the running download or upload so far, of `total` (-1: not known).
    void progress(qint64 done, qint64 total);
    // A line for the protocol log.
    void logLine(RemoteLogKind kind, const QString& text);
};
