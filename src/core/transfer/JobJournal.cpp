/*
 * Keeps the running job and the line of waiting jobs on disk in one folder, so that a job cut
 * short can be taken up again at the next start. Nothing is written until own() wins an exclusive
 * lock on Jobs.lock; begin, endJob, saveLine and clear do nothing without it. begin writes
 * Job.json as a header line followed by one line per row and empties Job.done, to which
 * markStarted and markDone then append as rows begin and end. load reads both files back and sets
 * any unusable file aside, and restoreRows turns a loaded job into table rows for the rows not yet
 * done.
 */
#include "core/transfer/JobJournal.h"

#include "core/base/Errors.h"
#include "core/tables/Table.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sys/file.h>

namespace {

// Written into every file; load reports a file carrying any other number and sets it aside instead
// of reading it.
constexpr int FormatVersion = 1;
// Set on the job, done, line and lock files, so only the owner can read the server names and paths
// they hold.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The names stored in the files, looked up in both directions by a linear scan; Cut is stored as
// "Move". A name missing from this table reads back as JobKind::None, which load treats as
// unusable.
const std::pair<JobKind, const char16_t*> KindNames[] = {{JobKind::Download, u"Download"},
                                                         {JobKind::Upload, u"Upload"},
                                                         {JobKind::Cut, u"Move"},
                                                         {JobKind::Copy, u"Copy"},
                                                         {JobKind::Delete, u"Delete"}};

// Server bytes are stored as base64 so that names which are not valid text come back unchanged
// through JSON; base64 output is ASCII, so Latin-1 is enough.
QString base64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray fromBase64(const QJsonValue& value) {
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
// leaves the earlier file whole. Permissions are set afterwards, on the file that replaced it.
void writeWhole(const QString& path, const QJsonObject& object) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
        throw QeltoError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), ErrorCategory::LocalFile);
    QFile::setPermissions(path, OwnerOnly);
}

// The file's object; nullopt with `problem` set when it is there but cannot be used.
std::optional<QJsonObject> readWhole(const QString& path, QString& problem) {
    QFile file(path);
    // An absent file gives nullopt with `problem` left empty, so a caller can tell "nothing saved"
    // apart from "damaged".
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        problem = QStringLiteral("%1 is damaged: %2").arg(path, error.errorString());
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A missing version reads as 0 and is reported like any other version.
    if (object.value(u"version").toInt() != FormatVersion) {
        problem = QStringLiteral("%1 was written by another version of Qelto").arg(path);
        return std::nullopt;
    }
    return object;
}

// A file that cannot be used is kept aside, so that it is neither lost nor read again at every start.
void putAside(const QString& path) {
    // The old .bad is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(path + QStringLiteral(".bad"));
    QFile::rename(path, path + QStringLiteral(".bad"));
}

// Its keys must match the ones lineEntryFrom reads back; a key missing on read gives an empty
// string or false.
QJsonObject lineEntryObject(const LineEntry& entry) {
    QJsonArray remote;
    for (const RemoteSelection& selected : entry.remote)
        remote.append(QJsonObject{{QStringLiteral("name"), selected.name}, {QStringLiteral("raw"), base64(selected.rawName)}, {QStringLiteral("folder"), selected.folder}});
    return {{QStringLiteral("kind"), jobKindName(entry.kind)},
            {QStringLiteral("server"), entry.server},
            {QStringLiteral("remoteFolder"), entry.remoteFolder},
            {QStringLiteral("remote"), remote},
            {QStringLiteral("localPaths"), QJsonArray::fromStringList(entry.localPaths)},
            {QStringLiteral("localFolder"), entry.localFolder},
            {QStringLiteral("destination"), entry.destination},
            {QStringLiteral("error"), entry.error}};
}

LineEntry lineEntryFrom(const QJsonObject& object) {
    LineEntry entry;
    entry.kind = jobKindFromName(object.value(u"kind").toString());
    entry.server = object.value(u"server").toString();
    entry.remoteFolder = object.value(u"remoteFolder").toString();
    for (const QJsonValue& value : object.value(u"remote").toArray()) {
        const QJsonObject selected = value.toObject();
        entry.remote.append({selected.value(u"name").toString(), fromBase64(selected.value(u"raw")),
                             selected.value(u"folder").toBool()});
    }
    for (const QJsonValue& path : object.value(u"localPaths").toArray())
        entry.localPaths << path.toString();
    entry.localFolder = object.value(u"localFolder").toString();
    entry.destination = object.value(u"destination").toString();
    entry.error = object.value(u"error").toString();
    return entry;
}

} // namespace

QString jobKindName(JobKind kind) {
    for (const auto& [k, name] : KindNames)
        if (k == kind) return QString::fromUtf16(name);
    return {};
}

JobKind jobKindFromName(const QString& name) {
    for (const auto& [k, text] : KindNames)
        if (name == QStringView(text)) return k;
    return JobKind::None;
}

// Folder rows are not counted, only rows of type "File" whose row number is not in `done`.
int SavedJob::filesLeft() const {
    int left = 0;
    for (int row = 0; row < rows.size(); ++row)
        if (!done.contains(row) && rows[row].value(JobField::Type) == u"File") ++left;
    return left;
}

JobJournal::JobJournal(QString folder) : m_folder(std::move(folder)) {}

JobJournal::~JobJournal() = default;

QString JobJournal::jobFile() const {
    return m_folder + QStringLiteral("/Job.json");
}
QString JobJournal::doneFile() const {
    return m_folder + QStringLiteral("/Job.done");
}
QString JobJournal::lineFile() const {
    return m_folder + QStringLiteral("/Line.json");
}

// Once the lock is held this returns true at once. LOCK_NB makes flock fail immediately when
// another process holds the lock, instead of waiting for it. The open QFile is kept in m_lock
// because closing it would release the lock.
bool JobJournal::own() {
    if (m_lock) return true;
    auto lock = std::make_unique<QFile>(m_folder + QStringLiteral("/Jobs.lock"));
    if (!lock->open(QIODevice::ReadWrite)) return false;
    lock->setPermissions(OwnerOnly);
    if (::flock(lock->handle(), LOCK_EX | LOCK_NB) != 0) return false;
    m_lock = std::move(lock);
    return true;
}

void JobJournal::begin(const SavedJob& job, const TTable& events) {
    if (!owned()) return;
    // Closes and removes the files of any earlier job before the new one is written.
    endJob();
    QJsonArray fields;
    for (const FieldDef& field : events.schema())
        fields.append(field.name);
    const int count = events.recordCount();
    const QJsonObject header{{QStringLiteral("version"), FormatVersion},
                             {QStringLiteral("kind"), jobKindName(job.kind)},
                             {QStringLiteral("server"), job.server},
                             {QStringLiteral("host"), job.host},
                             {QStringLiteral("port"), int(job.port)},
                             {QStringLiteral("user"), job.user},
                             {QStringLiteral("localRoot"), job.localRoot},
                             {QStringLiteral("destination"), base64(job.rawDestination)},
                             {QStringLiteral("folder"), job.build.folder},
                             {QStringLiteral("rawFolder"), base64(job.build.rawFolder)},
                             {QStringLiteral("fields"), fields},
                             {QStringLiteral("rows"), count}};
    // The rows done go first: a job file never stands beside the done rows of an older job.
    m_done = std::make_unique<QFile>(doneFile());
    // Truncate empties the rows done by an earlier job. The file stays open so that markStarted
    // and markDone can append to it.
    if (!m_done->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString error = m_done->errorString();
        // Reset so that markDone and markStarted do nothing after a failed open.
        m_done.reset();
        throw QeltoError(QStringLiteral("Cannot write %1: %2").arg(doneFile(), error), ErrorCategory::LocalFile);
    }
    m_done->setPermissions(OwnerOnly);
    // The header, then a line per row: its server bytes, its size and its fields. Written row by row, so
    // a job of many rows never has its whole text in memory.
    QSaveFile file(jobFile());
    bool written = file.open(QIODevice::WriteOnly);
    written = written && file.write(QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n') >= 0;
    // The loop stops at the first failed write. Each row line reads [base64 server path, size,
    // field texts...]; the size is -1 when the build holds no size for that row.
    for (int row = 0; written && row < count; ++row) {
        QJsonArray values{base64(job.build.rawAt(row)), double(job.build.sizeAt(row, -1))};
        for (int field = 0; field < events.fieldCount(); ++field)
            values.append(events.value(row, field).toString());
        written = file.write(QJsonDocument(values).toJson(QJsonDocument::Compact) + '\n') >= 0;
    }
    if (!written || !file.commit())
        throw QeltoError(QStringLiteral("Cannot write %1: %2").arg(jobFile(), file.errorString()),
                         ErrorCategory::LocalFile);
    QFile::setPermissions(jobFile(), OwnerOnly);
}

// Reads only the first line, which leaves m_reading at the first row line for load to go on from.
std::optional<QJsonObject> JobJournal::readJobHeader(QString& problem) {
    m_reading = std::make_unique<QFile>(jobFile());
    if (!m_reading->exists()) return std::nullopt;
    if (!m_reading->open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("Cannot read %1: %2").arg(jobFile(), m_reading->errorString());
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument header = QJsonDocument::fromJson(m_reading->readLine(), &error);
    if (!header.isObject()) {
        problem = QStringLiteral("%1 is damaged: %2").arg(jobFile(), error.errorString());
        return std::nullopt;
    }
    if (header.object().value(u"version").toInt() != FormatVersion) {
        problem = QStringLiteral("%1 was written by another version of Qelto").arg(jobFile());
        return std::nullopt;
    }
    return header.object();
}

// Done rows are written as "N" and started rows as "sN", one per line; both calls do nothing
// unless begin opened the done file. The flush after each line hands the line to the system at
// once.
void JobJournal::markDone(int row) {
    if (!m_done) return;
    // Unbuffered enough: what is written reaches the system at once and outlives a killed program.
    m_done->write(QByteArray::number(row) + '\n');
    m_done->flush();
}

void JobJournal::markStarted(int row) {
    if (!m_done) return;
    m_done->write('s' + QByteArray::number(row) + '\n');
    m_done->flush();
}

void JobJournal::endJob() {
    if (!owned()) return;
    m_done.reset();
    QFile::remove(jobFile());
    QFile::remove(doneFile());
}

// An empty line removes the file instead of writing an empty array.
void JobJournal::saveLine(const JobLine& line) {
    if (!owned()) return;
    if (line.isEmpty()) {
        QFile::remove(lineFile());
        return;
    }
    QJsonArray entries;
    for (int i = 0; i < line.size(); ++i)
        entries.append(lineEntryObject(line.at(i)));
    writeWhole(lineFile(), {{QStringLiteral("version"), FormatVersion}, {QStringLiteral("line"), entries}});
}

JobJournal::Contents JobJournal::load() {
    Contents contents;
    QString problem;
    if (const auto object = readJobHeader(problem)) {
        SavedJob job;
        job.kind = jobKindFromName(object->value(u"kind").toString());
        job.server = object->value(u"server").toString();
        job.host = object->value(u"host").toString();
        // Port 21 is used when the header names none.
        job.port = quint16(object->value(u"port").toInt(21));
        job.user = object->value(u"user").toString();
        job.localRoot = object->value(u"localRoot").toString();
        job.rawDestination = fromBase64(object->value(u"destination"));
        job.build.folder = object->value(u"folder").toString();
        job.build.rawFolder = fromBase64(object->value(u"rawFolder"));
        // A header with no row count gives -1, which makes `whole` false and the file damaged.
        const int rows = object->value(u"rows").toInt(-1);
        const qsizetype fieldCount = object->value(u"fields").toArray().size();
        bool whole = job.kind != JobKind::None && rows >= 0;
        for (int row = 0; whole && row < rows; ++row) {
            const QJsonArray values = QJsonDocument::fromJson(m_reading->readLine()).array();
            // Each row line must hold exactly the header's field count plus two values. For
            // example, with 10 fields every line needs 12 values; a short line or an unparsable
            // one ends the loop.
            whole = values.size() == fieldCount + 2;
            job.build.rawRemote << fromBase64(values.at(0));
            job.build.sizes << qint64(values.at(1).toDouble(-1));
            QStringList fields;
            for (qsizetype i = 2; i < values.size(); ++i)
                fields << values.at(i).toString();
            job.rows << fields;
        }
        // Lines left after the announced rows also make the file damaged.
        whole = whole && m_reading->atEnd();
        m_reading.reset();
        if (!whole) {
            problem = QStringLiteral("%1 is damaged: its rows are incomplete").arg(jobFile());
        } else {
            QFile done(doneFile());
            if (done.open(QIODevice::ReadOnly)) {
                // Only whole lines count: a last one cut short by the end of the program is no row.
                QList<QByteArray> lines = done.readAll().split('\n');
                // Splitting "0\ns7\n" gives "0", "s7" and an empty piece; removing the last piece
                // drops that empty piece, or a final line cut short without its newline.
                lines.removeLast();
                for (const QByteArray& line : lines) {
                    const bool begun = line.startsWith('s');
                    bool ok = false;
                    const int row = (begun ? line.mid(1) : line).toInt(&ok);
                    // Numbers outside the saved rows are ignored. A row that was both started and
                    // finished ends up in both sets.
                    if (ok && row >= 0 && row < job.rows.size()) (begun ? job.started : job.done).insert(row);
                }
            }
            contents.job = job;
        }
    }
    // Also closes the file on the paths where readJobHeader returned early.
    m_reading.reset();
    // A damaged job file is set aside and its done file removed, so neither is read again at the
    // next start.
    if (!problem.isEmpty()) {
        contents.problems << problem;
        putAside(jobFile());
        QFile::remove(doneFile());
        problem.clear();
    }
    // The line file is checked on its own, so a problem there leaves the loaded job as it is.
    if (const auto object = readWhole(lineFile(), problem)) {
        // The file is still set aside, but the loop below then adds nothing, because a value that
        // is not an array reads as an empty array.
        if (!object->value(u"line").isArray()) problem = QStringLiteral("%1 is damaged: it holds no line").arg(lineFile());
        for (const QJsonValue& value : object->value(u"line").toArray()) {
            const LineEntry entry = lineEntryFrom(value.toObject());
            // Entries of an unknown kind are dropped without a report.
            if (entry.kind != JobKind::None) contents.line << entry;
        }
    }
    if (!problem.isEmpty()) {
        contents.problems << problem;
        putAside(lineFile());
    }
    return contents;
}

void JobJournal::clear() {
    if (!owned()) return;
    endJob();
    QFile::remove(lineFile());
}

// Done rows are left out, so the remaining rows are renumbered by their new position. rawRemote
// and sizes are filled in the same order, so build.rawAt(i) matches table row i.
ListBuild restoreRows(const SavedJob& job, TTable& events, QSet<int>* begun) {
    ListBuild build;
    build.folder = job.build.folder;
    build.rawFolder = job.build.rawFolder;
    DropSortIndex(events);
    events.beginBulkUpdate();
    events.emptyDataSet();
    const int fieldCount = events.fieldCount();
    for (int row = 0; row < job.rows.size(); ++row) {
        if (job.done.contains(row)) continue;
        const QStringList& values = job.rows[row];
        events.last();
        events.append();
        for (int field = 0; field < fieldCount && field < values.size(); ++field)
            events.fields(field).setAsString(values[field]);
        // Numbered again, and started afresh: the row under way when the job was interrupted shows 0%.
        events.fields(JobField::No).setAsString(QString::number(build.rawRemote.size() + 1));
        if (values.value(JobField::Type) == u"File") events.fields(JobField::Status).setAsString(QStringLiteral("0%"));
        events.fields(JobField::StartTime).setAsString(QStringLiteral("00:00:00"));
        events.fields(JobField::EndTime).setAsString(QStringLiteral("00:00:00"));
        events.post();
        // `begun` receives new positions: in the example above, a started saved row 2 is entered
        // as 1.
        if (begun && job.started.contains(row)) begun->insert(int(build.rawRemote.size()));
        build.rawRemote << job.build.rawRemote.value(row);
        const qint64 size = job.build.sizes.value(row, -1);
        // When the saved size is missing or -1, the size is taken from the row's SizeValue text,
        // which gives 0 if that text is not a number.
        build.sizes << (size >= 0 ? size : values.value(JobField::SizeValue).toLongLong());
    }
    events.endBulkUpdate();
    events.first();
    return build;
}
