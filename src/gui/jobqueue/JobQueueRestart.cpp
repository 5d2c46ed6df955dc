// A job that outlives the program: each job is written beside the tables as it starts, with its rows
// done as they end, and so is the line of jobs waiting. At the next start what was left is offered, and
// goes on once the browsing connection reaches its server again.
#include "core/base/DataFolder.h"
#include "core/base/Errors.h"
#include "core/browse/RemoteListing.h"
#include "core/ftp/FtpSession.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/TIdFTP.h"
#include "core/tables/DataTables.h"
#include "core/tables/Table.h"
#include "core/transfer/TransferJob.h"
#include "gui/common/UserAction.h"
#include "gui/jobqueue/JobQueue.h"
#include "ui_MyMenu.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

void JobQueue::startKept(JobKind kind, const ListBuild* build, const std::function<void()>& start,
                         const QString& localRoot, const QByteArray& destination) {
    SavedJob job;
    job.kind = kind;
    const ConnectionSettings& settings = m_browsing.settings();
    job.server = serverOf(settings);
    job.host = settings.host;
    job.port = settings.port;
    job.user = settings.user;
    job.localRoot = localRoot;
    job.rawDestination = destination;
    if (build) job.build = *build;
    m_ending = false;
    if (m_journalReady) {
        try {
            m_journal.begin(job, *m_tables.FTPEvents);
        } catch (const QeltoError& e) {
            // The job runs all the same; only a restart could not take it up again.
            qWarning("%s", qPrintable(e.text()));
        }
    }
    try {
        start();
    } catch (...) {
        if (!running()) m_journal.endJob();
        throw;
    }
}

void JobQueue::endKept(bool completed, bool fromLine) {
    if (completed || fromLine || (m_stopRequested && !m_ending)) m_journal.endJob();
    m_ending = false;
}

void JobQueue::offerInterrupted() {
    // Another window of the same user keeps its jobs: this one neither offers nor keeps any.
    if (!m_journal.own()) return;
    JobJournal::Contents saved = m_journal.load();
    m_journalReady = true;
    const int rowsLeft = saved.job ? int(saved.job->rows.size() - saved.job->done.size()) : 0;
    if (rowsLeft > 0 || !saved.line.isEmpty()) {
        const int files = saved.job ? saved.job->filesLeft() : 0;
        const QString text =
            rowsLeft > 0 ? QStringLiteral("Resume the interrupted job (%1 %2 left)?")
                               .arg(files)
                               .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                         : QStringLiteral("Resume the %1 jobs that waited in line?").arg(saved.line.size());
        QMessageBox box(QMessageBox::Question, QStringLiteral("Qelto"), text, QMessageBox::Yes | QMessageBox::No,
                        m_window);
        box.setObjectName(QStringLiteral("ResumeJobQuestion"));
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        if (box.exec() == QMessageBox::Yes) {
            if (rowsLeft > 0) m_resume = saved.job;
            for (const LineEntry& entry : saved.line)
                m_line.append(entry);
            showLine();
            m_resumeWaiting = true;
            const QString server = m_resume ? m_resume->server : saved.line.first().server;
            m_ui.ProcessEdit->setText(
                QStringLiteral("The interrupted job goes on once Qelto is connected to %1").arg(server));
            if (m_browsing.isOpen())
                resumeInterrupted();
            else if (m_resume)
                emit serverWanted(m_resume->host, m_resume->port, m_resume->user);
        } else {
            m_journal.clear();
        }
    } else {
        m_journal.clear();
    }
    if (!saved.problems.isEmpty())
        throw QeltoError(QStringLiteral("The interrupted job could not be taken up again:\n") +
                         saved.problems.join(u'\n'));
}

void JobQueue::setRemoteFolder(const QString& folder) {
    m_remoteFolder = folder;
    if (m_resumeWaiting)
        QTimer::singleShot(0, this, [this] { userAction(m_window, [this] { resumeInterrupted(); }); });
}

void JobQueue::resumeInterrupted() {
    if (!m_resumeWaiting || busy() || !m_browsing.isOpen()) return;
    // The browser lists the first folder meanwhile; the job waits for the connection to be free.
    if (m_browsing.ftp().Busy()) {
        QTimer::singleShot(20, this, [this] { userAction(m_window, [this] { resumeInterrupted(); }); });
        return;
    }
    const QString server = serverOf(m_browsing.settings());
    if (m_resume ? m_resume->server != server : m_line.isEmpty() || m_line.at(0).server != server) return;
    m_resumeWaiting = false;
    if (const std::optional<SavedJob> job = std::exchange(m_resume, std::nullopt))
        startSaved(*job);
    else
        startNextInLine();
}

void JobQueue::startSaved(const SavedJob& job) {
    if (job.kind == JobKind::Download && !QFileInfo(job.localRoot).isDir())
        throw QeltoError(QStringLiteral("The folder of the interrupted download is gone: ") + job.localRoot,
                         ErrorCategory::LocalFile);
    m_pending = JobKind::None;
    m_skipped.clear();
    QSet<int> begun;
    const ListBuild build = restoreRows(job, *m_tables.FTPEvents, &begun);
    // An upload cut short goes on where the server's file ends; a download does from its kept part.
    m_job->setInterruptedRows(begun);
    switch (job.kind) {
    case JobKind::Download:
        beginJob(JobTextKind::Download, &build);
        startKept(job.kind, &build, [&] { m_job->startDownload(jobSettings(), job.localRoot, build); }, job.localRoot);
        break;
    case JobKind::Upload:
        beginJob(JobTextKind::Upload);
        startKept(job.kind, nullptr, [&] { m_job->startUpload(jobSettings()); });
        break;
    case JobKind::Delete:
        beginJob(JobTextKind::Delete, &build);
        startKept(job.kind, &build, [&] { m_job->startRemote(JobKind::Delete, jobSettings(), build); });
        break;
    case JobKind::Cut:
    case JobKind::Copy:
        // The rows go where they went before: the destination is the folder the job starts in.
        beginJob(job.kind == JobKind::Cut ? JobTextKind::Move : JobTextKind::Copy, &build);
        {
            RemoteSession& session = m_browsing.remote();
            const QByteArray here = absoluteCurrentFolder(session);
            session.changeFolder(job.rawDestination);
            runThenAlways(
                [&] {
                    startKept(
                        job.kind, &build,
                        [&] { m_job->startRemote(job.kind, jobSettings(), build, dataTempFolder()); }, QString(),
                        job.rawDestination);
                },
                [&] {
                    if (session.isOpen()) session.changeFolder(here);
                });
        }
        break;
    default:
        break;
    }
}
