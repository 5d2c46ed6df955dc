#pragma once

#include "core/transfer/DownloadList.h"
#include "core/transfer/JobLine.h"
#include "core/transfer/JobRows.h"

#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TTable;

// A job as it started, kept on disk so that a job the program did not live to end (killed, crashed,
// closed during the job) can go on at the next start from the rows not done.
struct SavedJob {
    JobKind kind = JobKind::None;
    QString server;      // "user@host:port" of the browsing connection it ran on
    QString host;
    quint16 port = 21;
    QString user;
    QString localRoot;   // Download: the folder the rows land below
    QByteArray rawDestination; // Cut and Copy: the folder the rows go into, as the server's bytes
    ListBuild build;     // the server's bytes and sizes by row, the selection's folder
    QList<QStringList> rows; // every field of every row, in the order the job runs them
    QSet<int> done;      // the rows done before the job was interrupted
    QSet<int> started;   // the file rows begun, done or not

    int filesLeft() const;
};

// The files beside the tables that keep the job under way and the jobs waiting in line. Each is written
// whole through a temporary file; the rows done are appended one line each as they end, so a job killed
// at any moment leaves at most the row under way to be done again. Files that cannot be read are put
// aside (".bad") and reported, never used or overwritten.
//
// The files belong to one running program at a time: the first to own() them keeps them until it ends.
// In any other window of the same user nothing is written or removed, so a second window neither
// offers the first one's live job nor overwrites it.
class JobJournal {
public:
    // `folder`: where the files go (the tables' folder).
    explicit JobJournal(QString folder);
    ~JobJournal();

    // Takes the files for this program, for as long as it runs; false when another program has them.
    bool own();
    bool owned() const { return bool(m_lock); }

    // A job starts: its rows and what it needs to run them again. Throws when it cannot be written.
    // This and the other changes below do nothing unless the files are owned.
    void begin(const SavedJob& job, const TTable& events);
    void markDone(int row);
    void markStarted(int row);
    // The job ended: nothing of it is kept.
    void endJob();
    // The line changed: kept as it is now (an empty line removes the file).
    void saveLine(const JobLine& line);

    // What the files hold: the job and the line; a file that could not be read is named in `problems`.
    struct Contents {
        std::optional<SavedJob> job;
        QList<LineEntry> line;
        QStringList problems;
    };
    Contents load();
    // Both files are removed (the user declined to go on with them).
    void clear();

    QString jobFile() const;
    QString doneFile() const;
    QString lineFile() const;

private:
    QString m_folder;
    std::unique_ptr<QFile> m_lock; // locked while this program owns the files
    std::unique_ptr<QFile> m_done; // open for appending while a job runs
    std::unique_ptr<QFile> m_reading; // the job file while load() reads it

    // Opens the job file and reads its first line; nullopt with `problem` set when it cannot be used.
    std::optional<QJsonObject> readJobHeader(QString& problem);
};

// The rows of `job` not done, written to `events` (emptied first); the returned build holds their
// server bytes and sizes by their new positions, and `begun` (when given) the new positions of the rows
// the interrupted run had begun.
ListBuild restoreRows(const SavedJob& job, TTable& events, QSet<int>* begun = nullptr);

QString jobKindName(JobKind kind);
JobKind jobKindFromName(const QString& name);
