/*
 * Applies mode changes on the server and holds the byte-level name checks the job code uses.
 * changePermissions checks the entry's name first. It then changes that one entry, or builds a
 * download list of everything below it into a private table and changes each row from the last
 * back. Server refusals are collected while any other error propagates. The other helpers check
 * raw names, cut a raw path to its part below a folder, and relabel file rows.
 */
#include "core/transfer/RemoteChanges.h"

#include "core/base/Errors.h"
#include "core/browse/RemoteEditing.h"
#include "core/remote/RemoteSession.h"
#include "core/tables/Schemas.h"
#include "core/tables/Table.h"
#include "core/transfer/JobRows.h"

PermissionChange changePermissions(RemoteSession& session, const RemoteSelection& entry, int mode,
                                   bool recursive) {
    PermissionChange change;
    // Without raw bytes, the session turns the shown name into the server's bytes.
    const QByteArray raw = entry.rawName.isEmpty() ? session.nameBytes(entry.name) : entry.rawName;
    if (!isSafeRemoteName(entry.name) || !isSafeRawName(raw)) {
        change.skipped << entry.name + QStringLiteral(" (not a usable file name)");
        return change;
    }
    auto chmod = [&](const QByteArray& path, const QString& shown, int bits) {
        try {
            session.changeMode(path, bits);
            ++change.changed;
        } catch (const QeltoError& e) {
            // Anything but a refusal of this one command is rethrown and ends the whole change.
            if (!isServerRefusal(e)) throw;
            change.refused << shown + QStringLiteral(": ") + e.text().trimmed();
        }
    };
    // Files, and folders without recursion, get one command with the mode as given.
    if (!recursive || !entry.folder) {
        chmod(raw, entry.name, mode);
        return change;
    }
    // The walk of the job lists, into a table of its own: the job grid keeps what it shows.
    const TableSpec spec = ftpEventsTable();
    TTable rows(spec.tableName, spec.fields);
    rows.createDataSet();
    ListOptions options;
    options.confirmLinks = true; // a link to a folder elsewhere must keep its files' modes
    const ListBuild build = buildDownloadList(session, {entry}, rows, options);
    change.skipped = build.skipped;
    // The rows hold every folder before its contents: backwards, each entry comes before its folder.
    for (int row = rows.recordCount() - 1; row >= 0; --row) {
        const QString remote = rows.value(row, JobField::Remote).toString();
        const bool folder = rows.value(row, JobField::Type).toString() == u"<DIR>";
        const QByteArray path = build.rawAt(row);
        // Rows for which the build holds no bytes are skipped rather than sent.
        if (path.isEmpty()) continue;
        chmod(path, remote, folder ? folderMode(mode) : mode);
    }
    return change;
}

bool isServerRefusal(const QeltoError& error) {
    return dynamic_cast<const FtpReplyError*>(&error) || error.category() == ErrorCategory::Refused ||
           error.category() == ErrorCategory::Transient;
}

bool isSafeRawName(const QByteArray& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

QByteArray rawPathBelow(const QByteArray& rawFolder, const QByteArray& raw) {
    QByteArray folder = rawFolder;
    // Trailing slashes are dropped so "/pub/" and "/pub" give the same rest; for "/pub" and
    // "/pub/a/b/g" the rest is "a/b/g".
    while (folder.endsWith('/'))
        folder.chop(1);
    if (!raw.startsWith(QByteArray(folder + '/'))) return {};
    const QByteArray rest = raw.mid(folder.size() + 1);
    for (const QByteArray& part : rest.split('/'))
        if (!isSafeRawName(part)) return {};
    return rest;
}

void markFileRows(TTable& events, const QString& event) {
    for (int row = 0; row < events.recordCount(); ++row) {
        if (events.value(row, JobField::Type).toString() != u"File") continue;
        events.moveTo(row);
        events.edit();
        events.fields(JobField::Event).setAsString(event);
        events.post();
    }
    // The table is left on its first row after the edits.
    events.first();
}
