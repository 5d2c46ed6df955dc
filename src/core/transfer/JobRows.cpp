/*
 * Helpers the list builders share. They turn a remote entry into a JobRow and append a row to the
 * job table with its display fields. They also check server names and local targets before these
 * become paths, and key kept partial downloads. appendJobRow numbers each row from the table's
 * current count, so rows get consecutive numbers only while they are appended in order.
 */
#include "core/transfer/JobRows.h"

#include "core/base/Errors.h"
#include "core/base/TextFormat.h"
#include "core/browse/RemoteListing.h"
#include "core/ftp/ListParse.h"
#include "core/remote/RemoteSession.h"
#include "core/tables/Table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

void appendJobRow(TTable& events, const JobRow& row) {
    const QString zero = QStringLiteral("00:00:00");
    // Moving to the last record before append places the new row at the end; No is count+1, so a
    // table of 3 rows gets row 4.
    events.last();
    const int count = events.recordCount();
    events.append();
    events.fields(JobField::No).setAsString(QString::number(count + 1));
    events.fields(JobField::Name).setAsString(row.folder ? u'<' + row.name + u'>' : row.name);
    events.fields(JobField::Type).setAsString(row.folder ? QStringLiteral("<DIR>") : QStringLiteral("File"));
    events.fields(JobField::Size).setAsString(ByteSizeText(row.size));
    // SizeValue keeps only the low 32 bits of the size, so a 5368709120-byte file stores
    // 1073741824.
    events.fields(JobField::SizeValue).setAsInteger(qint32(quint32(quint64(row.size) & 0xFFFFFFFFu)));
    events.fields(JobField::Date).setAsString(formatDateTime(QStringLiteral("dd.mm.yyyy"), row.modified));
    events.fields(JobField::Time).setAsString(formatDateTime(QStringLiteral("hh:nn:ss"), row.modified));
    events.fields(JobField::Permissions).setAsString(row.permissions);
    events.fields(JobField::Status).setAsString(row.folder ? QStringLiteral("-") : QStringLiteral("0%"));
    events.fields(JobField::Remote).setAsString(row.remote);
    events.fields(JobField::Local).setAsString(row.local);
    events.fields(JobField::Event).setAsString(row.event);
    events.fields(JobField::StartTime).setAsString(zero);
    events.fields(JobField::EndTime).setAsString(zero);
    events.fields(JobField::EventDate)
        .setAsString(formatDateTime(QStringLiteral("dd.mm.yyyy"), QDateTime::currentDateTime()));
    events.post();
}

JobRow remoteJobRow(const RemoteSession& session, const RemoteEntry& entry, const QString& folder,
                    const QString& localFolder) {
    const QString name = session.entryText(entry);
    JobRow row;
    row.folder = entry.kind == RemoteEntry::Kind::Folder;
    row.name = name;
    // A negative listing size is shown as 0.
    row.size = std::max<qint64>(entry.size, 0);
    // The grid shows times as the user's clock reads them.
    row.modified = entry.time.isValid() ? entry.time.toLocalTime() : zeroDateTime();
    row.permissions = permissionTextOf(entry);
    row.remote = folder + u'/' + name;
    row.local = localFolder + name;
    row.event = row.folder ? QStringLiteral("-") : QStringLiteral("Download Ready");
    return row;
}

bool isSafeRemoteName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    for (const QChar c : name)
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

QString localTargetBelow(const QString& root, const QString& relative) {
    // The chosen folder may itself be reached through a link: the check works below its real path.
    const QString base = QDir(root).canonicalPath();
    const QString target = QDir::cleanPath(base + u'/' + relative);
    // The deepest existing part decides where a symbolic link on the way really leads.
    QString existing = target;
    // Walks up by parent until a part exists or the path is no longer than base; with base /d and
    // target /d/a/b where only /d/a exists, it stops at /d/a.
    while (!QFileInfo::exists(existing) && existing.size() > base.size())
        existing = QFileInfo(existing).path();
    const QString real = QFileInfo(existing).canonicalFilePath();
    // The part not yet on disk is appended unresolved to the real path of the part that exists.
    const QString rest = target.mid(existing.size());
    const QString resolved = real + rest;
    // An empty base, when root cannot be resolved, is refused too; the base + '/' prefix keeps
    // /data2 from passing as below /data.
    if (base.isEmpty() || !(resolved == base || resolved.startsWith(base + u'/')))
        throw QeltoError(QStringLiteral("The path \"%1\" leads outside the folder %2").arg(relative, root),
                         ErrorCategory::LocalFile);
    return target; // the path that was checked
}

QString downloadPartKey(const QByteArray& remote, qint64 size, const QString& modified) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(remote);
    // The NUL bytes keep the parts from running together: size 12 with time "3" hashes differently
    // from size 1 with time "23".
    const QByteArray version = QByteArray(1, '\0') + QByteArray::number(size) + '\0' + modified.toUtf8();
    hash.addData(version);
    // Only the first 12 hex digits (48 bits) of the SHA-256 are used.
    return QString::fromLatin1(hash.result().toHex().left(12));
}
