// A job the program did not live to end: killed in the middle of a download, the next start offers the
// rows not done, and they go on (the file under way from its kept part) once the server is connected.
#include "core/tables/Table.h"
#include "core/transfer/JobJournal.h"
#include "support/BoxAnswers.h"
#include "support/BrowseFixture.h"
#include "support/JobTable.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The child test runs only when this variable holds three fields joined by '|': the data folder,
// the server's port and the local folder to download into.
const char* const ChildVariable = "QELTO_RESTART_CHILD";

// Every 4096-byte block starts with a digit that cycles through '0' to '9', so the blocks differ:
// size 10000 with 'a' puts '0', '1' and '2' at offsets 0, 4096 and 8192. Bytes written at the
// wrong block offset would then fail to compare equal.
QByteArray fileContent(char fill, qsizetype size) {
    QByteArray data(size, fill);
    for (qsizetype i = 0; i < size; i += 4096)
        data[i] = char('0' + (i / 4096) % 10);
    return data;
}

} // namespace

class JobRestartTest : public BrowseTest {
protected:
    // A file that cannot be opened reads as "<missing>", so a failed comparison shows that text
    // instead of an empty array.
    QByteArray localFile(const QString& name) const {
        QFile f(QDir(localPath).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Matches the hidden files a download keeps under way, such as ".f2.bin.part-" followed by a
    // suffix.
    QStringList partFiles() const {
        return QDir(localPath).entryList({QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden);
    }
    QString systemPath(const char* name) const { return systemFile(QString::fromLatin1(name)); }

    QString localPath;
};

// Run by the test below as a program of its own, which it then kills: a window that downloads three
// files from the server it is given and runs until it is killed.
TEST_F(JobRestartTest, ChildDownloadsUntilKilled) {
    // An ordinary run has no such variable, so the child's body is skipped unless the test below
    // started this process.
    const QStringList spec = qEnvironmentVariable(ChildVariable).split(u'|');
    if (spec.size() != 3) GTEST_SKIP() << "started by JobRestartTest.AJobKilledMidwayGoesOnAtTheNextStart";
    // The child keeps its job files under the data folder the parent passed, where the parent
    // reads Job.done through systemPath.
    qputenv("XDG_DATA_HOME", spec[0].toUtf8());
    localPath = spec[2];
    TMyMenuForm& w = openWindow();
    w.ui()->FTPE001->setText(QStringLiteral("127.0.0.1"));
    w.ui()->FTPE002->setText(QStringLiteral("demo"));
    w.ui()->FTPE003->setText(QStringLiteral("demo"));
    w.ui()->FTPE004->setText(spec[1]);
    w.ui()->EB001->click();
    // The listing must show f3.bin before all three files can be selected.
    ASSERT_TRUE(testsupport::waitUntil([&] { return listCaptions().contains(QStringLiteral("f3.bin")); },
                                       std::chrono::seconds(10)));
    openLocal(localPath);
    selectRemote({QStringLiteral("f1.bin"), QStringLiteral("f2.bin"), QStringLiteral("f3.bin")});
    w.ui()->LFB008->click();
    ASSERT_TRUE(w.jobQueue().running()) << errors.join(u'\n').toStdString();
    // The predicate never holds, so this only keeps the event loop running while the download goes
    // on. Reaching FAIL means the parent never killed the process.
    testsupport::waitUntil([] { return false; }, std::chrono::seconds(60));
    FAIL() << "not killed";
}

TEST_F(JobRestartTest, AJobKilledMidwayGoesOnAtTheNextStart) {
    QTemporaryDir local;
    QTemporaryDir childTemp; // what the killed program leaves in its temporary folder goes with it
    ASSERT_TRUE(local.isValid() && childTemp.isValid());
    localPath = local.path();
    // Three files of 1,500,000 bytes under a --max-rate of 300000 give time to kill the child with
    // the second file partway.
    const qsizetype size = 1'500'000;
    writeFile(QStringLiteral("f1.bin"), fileContent('a', size));
    writeFile(QStringLiteral("f2.bin"), fileContent('b', size));
    writeFile(QStringLiteral("f3.bin"), fileContent('c', size));
    startServer({QStringLiteral("--max-rate"), QStringLiteral("300000")});

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable),
                       dataHome.path() + u'|' + QString::number(server->port()) + u'|' + local.path());
    // The killed child cannot clean up its temporary files, so they go into childTemp and are
    // removed with it.
    environment.insert(QStringLiteral("TMPDIR"), childTemp.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The same test binary runs again, filtered to the child test alone.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=JobRestartTest.ChildDownloadsUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    // Killed once the first file is done and the second one is on its way.
    const bool midway = testsupport::waitUntil(
        [&] {
            QFile done(systemPath("Job.done"));
            const QStringList parts = partFiles();
            // One row done: a line of its number beside the lines of the rows begun ("s" and a number).
            const QList<QByteArray> lines = done.open(QIODevice::ReadOnly) ? done.readAll().split('\n') : QList<QByteArray>();
            // Job.done lines starting with 's' mark rows begun. Any other non-empty line marks a
            // row done, so "s0", "0", "s1" counts one done row. The kill waits for that, plus one
            // part file over 100,000 bytes.
            const auto rowsDone = std::count_if(lines.begin(), lines.end(),
                                                [](const QByteArray& line) { return !line.isEmpty() && line[0] != 's'; });
            return rowsDone == 1 && parts.size() == 1 &&
                   QFileInfo(local.filePath(parts.first())).size() > 100'000;
        },
        std::chrono::seconds(30));
    // The kill comes before the ASSERT on midway, so a failed wait does not leave the child
    // running.
    child.kill(); // SIGKILL: nothing of the program's own ending runs
    child.waitForFinished();
    ASSERT_TRUE(midway) << "the download did not get under way: "
                        << QDir(local.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString() << " / "
                        << QDir(systemFile(QString())).entryList(QDir::Files).join(u' ').toStdString();
    // One file is done, the next one is under way, and one has not begun.
    const QStringList names{QStringLiteral("f1.bin"), QStringLiteral("f2.bin"), QStringLiteral("f3.bin")};
    const QString contents = QStringLiteral("abc");
    QStringList done;
    for (const QString& name : names)
        if (QFile::exists(local.filePath(name))) done << name;
    ASSERT_EQ(done.size(), 1) << done.join(u' ').toStdString();
    const QString part = partFiles().first();
    // Strips the leading dot and the ".part-" suffix: ".f2.bin.part-…" has ".part-" at index 7, so
    // mid(1, 6) gives "f2.bin".
    const QString underway = part.mid(1, part.indexOf(QStringLiteral(".part-")) - 1);
    // The file's place in names picks its fill from "abc": f1.bin is 'a', f3.bin is 'c'.
    auto content = [&](const QString& name) { return fileContent(contents[names.indexOf(name)].toLatin1(), size); };
    ASSERT_EQ(localFile(done.first()), content(done.first()));
    // Marks that show what was not fetched again: the file done is not downloaded once more, and the one
    // under way goes on from its kept part.
    for (const QString& name : {done.first(), part}) {
        // "KEPT" overwrites the first four bytes of the finished file and of the part. A file
        // fetched again from its start would lose the mark, which the check after the resume would
        // then catch.
        QFile mark(local.filePath(name));
        ASSERT_TRUE(mark.open(QIODevice::ReadWrite));
        mark.write("KEPT");
    }

    // The resume question comes while the window opens, so its answer must be queued first.
    testsupport::BoxAnswers answers("ResumeJobQuestion");
    answers.queue({QStringLiteral("&Yes")});
    TMyMenuForm& w = openWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers.allUsed(); }, std::chrono::seconds(5)));
    // Two files are left: the one under way and the one not begun.
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Resume the interrupted job (2 files left)?")});
    EXPECT_EQ(answers.defaults, QStringList{QStringLiteral("&Yes")});
    // The kept job waits for a connection to its own server, which connectWindow then makes.
    EXPECT_EQ(w.ui()->ProcessEdit->text(),
              QStringLiteral("The interrupted job goes on once Qelto is connected to demo@127.0.0.1:%1").arg(server->port()));
    connectWindow();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            bool all = true;
            for (const QString& name : names)
                all = all && QFile::exists(local.filePath(name));
            // Stops early on any error instead of running out the 60 s.
            return (all && !w.jobQueue().busy()) || !errors.isEmpty();
        },
        std::chrono::seconds(60)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    for (const QString& name : names) {
        QByteArray expected = content(name);
        if (name == done.first() || name == underway) expected.replace(0, 4, "KEPT");
        EXPECT_EQ(localFile(name), expected) << name.toStdString();
    }
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(u' ').toStdString();
    // Only the two resumed files count in the finishing message.
    EXPECT_TRUE(w.ui()->ProcessEdit->text().startsWith(QStringLiteral("Download finished: 2 files")))
        << w.ui()->ProcessEdit->text().toStdString();
    // Done: nothing is offered again.
    EXPECT_FALSE(QFile::exists(systemPath("Job.json")));
    EXPECT_FALSE(QFile::exists(systemPath("Job.done")));
}

TEST_F(JobRestartTest, AKeptLineIsOfferedAndDecliningForgetsIt) {
    {
        // The journal's folder must exist before own(), and the block ends the journal before any
        // window opens.
        ASSERT_TRUE(QDir().mkpath(systemFile(QString())));
        JobJournal journal(systemFile(QString()));
        ASSERT_TRUE(journal.own());
        JobLine line;
        LineEntry entry;
        entry.kind = JobKind::Delete;
        entry.server = QStringLiteral("demo@127.0.0.1:21");
        entry.remoteFolder = QStringLiteral("/pub");
        entry.remote = {{QStringLiteral("old"), "old", true}};
        // The same entry is appended twice, which the question counts as 2 jobs.
        line.append(entry);
        line.append(entry);
        journal.saveLine(line);
    }
    {
        testsupport::BoxAnswers answers("ResumeJobQuestion");
        answers.queue({QStringLiteral("&No")});
        openWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] { return answers.allUsed(); }, std::chrono::seconds(5)));
        // Declining empties the line and removes Line.json, so nothing is offered at the next
        // start.
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Resume the 2 jobs that waited in line?")});
        EXPECT_TRUE(window->jobQueue().line().isEmpty());
        EXPECT_FALSE(QFile::exists(systemPath("Line.json")));
        closeWindow();
    }
    // Nothing is asked at the next start.
    testsupport::BoxAnswers none("ResumeJobQuestion");
    openWindow();
    // The wait gives a late question time to show before the check that none came.
    QTest::qWait(200);
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(JobRestartTest, AKeptJobConnectsThroughItsServersBookmark) {
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    startServer();
    const QString port = QString::number(server->port());
    {
        // A first window saves a bookmark named "mine" for this server. The saved job below sets
        // host, port and user but no password, which is held only in the bookmark.
        auto* ui = openWindow().ui();
        ui->RzBmpButton28->click();
        ui->SBE001->setText(QStringLiteral("mine"));
        ui->SBE002->setText(QStringLiteral("127.0.0.1"));
        ui->SBE003->setText(QStringLiteral("demo"));
        ui->SBE004->setText(QStringLiteral("demo"));
        ui->RzEdit1->setText(port);
        ui->RzBmpButton26->click();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        closeWindow();
    }
    // What a run that ended in the middle of a download of b.txt leaves.
    std::unique_ptr<TTable> events = testsupport::jobTable();
    // One row for b.txt, 1500 bytes, still at "Download Ready", as a run killed before that file
    // would leave.
    appendJobRow(*events, {QStringLiteral("b.txt"), false, 1500, {}, {}, QStringLiteral("/b.txt"),
                           QStringLiteral("b.txt"), QStringLiteral("Download Ready")});
    SavedJob job;
    job.kind = JobKind::Download;
    job.server = QStringLiteral("demo@127.0.0.1:") + port;
    job.host = QStringLiteral("127.0.0.1");
    job.port = server->port();
    job.user = QStringLiteral("demo");
    job.localRoot = local.path();
    job.build.folder = QStringLiteral("/");
    job.build.rawFolder = "/";
    job.build.rawRemote = {"/b.txt"};
    job.build.sizes = {1500};
    {
        JobJournal journal(systemFile(QString()));
        ASSERT_TRUE(journal.own());
        // begin writes the job and its rows, the state that the next start offers to resume.
        journal.begin(job, *events);
    }

    testsupport::BoxAnswers answers("ResumeJobQuestion");
    answers.queue({QStringLiteral("&Yes")});
    TMyMenuForm& w = openWindow();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (answers.allUsed() && !w.jobQueue().busy() && QFile::exists(local.filePath(QStringLiteral("b.txt")))) ||
                     !errors.isEmpty(); },
        std::chrono::seconds(15)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Resume the interrupted job (1 file left)?")});
    // The window is connected without connectWindow, since the resumed job made the connection
    // itself.
    EXPECT_TRUE(showsConnected());
    QFile b(local.filePath(QStringLiteral("b.txt")));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray(1500, 'b'));
}
