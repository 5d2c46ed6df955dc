#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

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
    // The name and the permission text as the listing itself gave them, where the protocol decodes names
    // by facts of its own or lists a permission text; empty: RemoteSession::entryText and
    // permissionTextOf make them from `name` and `mode`.
    QString text;
    QString permissions;
};

// The permission text of an entry ("drwxr-xr-x"): as listed, else made from its kind and mode; empty
// when neither is known.
QString permissionTextOf(const RemoteEntry& entry);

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

    // A server's name or path as text, and text as the bytes the server is sent. UTF-8 unless the
    // protocol says otherwise; bytes that are no UTF-8 show one character per byte.
    virtual QString nameText(const QByteArray& name) const;
    virtual QByteArray nameBytes(const QString& text) const;
    // A listed entry's name as text: as its listing gave it, else nameText().
    QString entryText(const RemoteEntry& entry) const;

    // Whole files between the server and a local file, for the jobs. They report the bytes they moved so
    // far (from 0, whatever the offset) to `moved`; a protocol may do them its own way, the defaults go
    // through download() and upload().
    using MovedBytes = std::function<void(qint64 moved)>;
    // The file into `localFile` through a hidden file that takes its place when complete. Without
    // `canOverwrite` an existing target is refused; `resume` appends to the target from its length on.
    virtual void downloadFile(const QByteArray& path, const QString& localFile, bool canOverwrite,
                              bool resume, const MovedBytes& moved = {});
    // A download that may go on another time: the hidden file is named after `partKey`, kept when the
    // transfer fails, and a later call with the same key goes on from it ("Resuming the download at byte
    // N" in the log). `expectedSize` (-1: not known) is the listed size: a kept file that long or longer
    // starts over, and a resumed file must end at it exactly or it is discarded.
    virtual void downloadResumable(const QByteArray& path, const QString& localFile, const QString& partKey,
                                   qint64 expectedSize, const MovedBytes& moved = {});
    // `localFile` to the server. With `append` the remote file holds the first `from` bytes already and
    // the rest goes after them; otherwise it is made afresh.
    virtual void uploadFile(const QString& localFile, const QByteArray& path, bool append, qint64 from,
                            const MovedBytes& moved = {});

signals:
    // Bytes of the running download or upload so far, of `total` (-1: not known). A transfer's first
    // report comes before any byte moves: its count is where the transfer starts (0, or the offset, as
    // the protocol counts).
    void progress(qint64 done, qint64 total);
    // A line for the protocol log.
    void logLine(RemoteLogKind kind, const QString& text);
};
