// The interface's own parts: names as text, and the whole-file transfers any protocol can do through
// download() and upload().
#include "core/remote/RemoteSession.h"

#include "core/base/Errors.h"
#include "core/remote/ModeText.h"
#include "core/remote/TransferFile.h"

#include <QFile>
#include <optional>

namespace {

// Hands the bytes the session's progress reports to `moved`, while it lives: counted from the first
// report, which gives where the transfer starts.
class MovedReport {
public:
    MovedReport(RemoteSession& session, const RemoteSession::MovedBytes& moved) {
        if (!moved) return;
        m_connection =
            QObject::connect(&session, &RemoteSession::progress, [this, &moved](qint64 done, qint64) {
                if (!m_start) m_start = done;
                moved(std::max<qint64>(done - *m_start, 0));
            });
    }
    ~MovedReport() { QObject::disconnect(m_connection); }
    MovedReport(const MovedReport&) = delete;
    MovedReport& operator=(const MovedReport&) = delete;

private:
    QMetaObject::Connection m_connection;
    std::optional<qint64> m_start;
};

char typeLetter(RemoteEntry::Kind kind) {
    switch (kind) {
    case RemoteEntry::Kind::Folder:
        return 'd';
    case RemoteEntry::Kind::Link:
        return 'l';
    case RemoteEntry::Kind::File:
    case RemoteEntry::Kind::Other:
        break;
    }
    return '-';
}

} // namespace

QString permissionTextOf(const RemoteEntry& entry) {
    if (!entry.permissions.isEmpty()) return entry.permissions;
    return permissionText(entry.mode, typeLetter(entry.kind));
}

QString RemoteSession::nameText(const QByteArray& name) const {
    return name.isValidUtf8() ? QString::fromUtf8(name) : QString::fromLatin1(name);
}

QByteArray RemoteSession::nameBytes(const QString& text) const {
    return text.toUtf8();
}

QString RemoteSession::entryText(const RemoteEntry& entry) const {
    return entry.text.isEmpty() ? nameText(entry.name) : entry.text;
}

void RemoteSession::downloadFile(const QByteArray& path, const QString& localFile, bool canOverwrite,
                                 bool resume, const MovedBytes& moved) {
    DownloadFile file(localFile, canOverwrite, resume);
    {
        MovedReport report(*this, moved);
        download(path, file.device(), file.restartAt());
    }
    file.commit();
}

void RemoteSession::downloadResumable(const QByteArray& path, const QString& localFile,
                                      const QString& partKey, qint64 expectedSize, const MovedBytes& moved) {
    DownloadFile file(localFile, partKey);
    qint64 from = file.partLength();
    // A kept file as long as the listed one (or longer) cannot tell a finished download from another
    // version: the file comes anew.
    if (from > 0 && expectedSize >= 0 && from >= expectedSize) {
        file.startOver();
        from = 0;
    }
    if (from > 0)
        emit logLine(RemoteLogKind::Status, QStringLiteral("Resuming the download at byte %1").arg(from));
    {
        MovedReport report(*this, moved);
        download(path, file.device(), from);
    }
    // A line cut on the way ends download() with an error, which keeps the hidden file; a shorter file
    // that ended well shrank since it was listed.
    const qint64 length = file.device().size();
    if (from > 0 && expectedSize >= 0 && length != expectedSize) {
        file.discard();
        throw QeltoError(
            QStringLiteral("The resumed file has %1 bytes where the server listed %2; it was discarded")
                .arg(length)
                .arg(expectedSize),
            ErrorCategory::Protocol);
    }
    file.commit();
}

void RemoteSession::uploadFile(const QString& localFile, const QByteArray& path, bool append, qint64 from,
                               const MovedBytes& moved) {
    if (path.isEmpty()) throw QeltoError(QStringLiteral("The destination filename can not be empty"));
    QFile file(localFile);
    openUploadSource(file);
    const qint64 offset = append ? from : 0;
    if (offset > 0 && !file.seek(offset))
        throw QeltoError(QStringLiteral("Cannot read file \"%1\". %2").arg(localFile, file.errorString()),
                         ErrorCategory::LocalFile);
    MovedReport report(*this, moved);
    upload(file, path, offset);
}
