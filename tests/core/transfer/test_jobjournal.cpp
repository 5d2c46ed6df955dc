// The job kept beside the tables: what a killed program leaves is read back whole or not at all, and
// the rows not done are the ones that run again.
#include "core/transfer/JobJournal.h"
#include "support/FtpTestSupport.h"
#include "support/JobTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ftptest;

namespace {

// Tests JobJournal, which keeps a running job and the waiting line as files in a folder, so that a
// killed program can pick them up again. The fixture's four table rows match the SavedJob's build
// entry for entry: row i goes with rawRemote[i] and sizes[i]. A journal must own() its folder
// before it writes. begin records the job and its rows, markStarted and markDone record progress,
// saveLine keeps the line, and load reads it all back along with any problems. restoreRows then
// turns a loaded job into table rows and a ListBuild that hold only the rows not done.
class JobJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        events = testsupport::jobTable();
        // Row 0 is the folder that holds the rest, with "-" as its event where the file rows carry
        // Download Ready.
        appendJobRow(*events, {s("sub"), true, 0, {}, {}, s("/pub/sub"), s("sub/"), s("-")});
        // A name the server sent in bytes that are no UTF-8, and a file over 4 GiB.
        appendJobRow(*events, {s("caf\uFFFD"), false, 5, {}, {}, s("/pub/sub/caf\uFFFD"), s("sub/caf\uFFFD"),
                               s("Download Ready")});
        appendJobRow(*events, {s("big.iso"), false, 5'000'000'000LL, {}, {}, s("/pub/big.iso"), s("big.iso"),
                               s("Download Ready")});
        appendJobRow(*events, {s("c.txt"), false, 3, {}, {}, s("/pub/c.txt"), s("c.txt"), s("Download Ready")});
        job.kind = JobKind::Download;
        job.server = s("demo@127.0.0.1:2121");
        job.host = s("127.0.0.1");
        job.port = 2121;
        job.user = s("demo");
        job.localRoot = s("/home/u/in");
        job.build.folder = s("/pub");
        job.build.rawFolder = "/pub";
        job.build.rawRemote = {"/pub/sub", "/pub/sub/caf\xe9", "/pub/big.iso", "/pub/c.txt"};
        // 5'000'000'000 needs 64 bits and must come back unchanged through the write and the read.
        job.build.sizes = {0, 5, 5'000'000'000LL, 3};
    }

    QTemporaryDir folder;
    std::unique_ptr<TTable> events;
    SavedJob job;
};

} // namespace

TEST_F(JobJournalTest, TheRowsNotDoneComeBackWithTheirServerBytesAndSizes) {
    {
        JobJournal journal(folder.path());
        ASSERT_TRUE(journal.own());
        journal.begin(job, *events);
        journal.markDone(0);
        journal.markStarted(1);
        journal.markDone(1);
        journal.markStarted(2);
        // The program ends in the middle of writing the next row: that row is not done.
        QFile done(journal.doneFile());
        ASSERT_TRUE(done.open(QIODevice::Append));
        // The "2" has no line end, so load must treat it as a torn write and not mark row 2 done.
        done.write("2");
    }
    JobJournal journal(folder.path());
    ASSERT_TRUE(journal.own());
    const JobJournal::Contents kept = journal.load();
    EXPECT_TRUE(kept.problems.isEmpty()) << kept.problems.join(u'\n').toStdString();
    ASSERT_TRUE(kept.job.has_value());
    const SavedJob& back = *kept.job;
    EXPECT_EQ(back.kind, JobKind::Download);
    EXPECT_EQ(back.server, job.server);
    EXPECT_EQ(back.port, 2121);
    EXPECT_EQ(back.localRoot, job.localRoot);
    EXPECT_EQ(back.done, QSet<int>({0, 1}));
    // Row 2 was started but its done mark was torn, so it is left along with row 3: two files.
    EXPECT_EQ(back.filesLeft(), 2);

    // Row 1 stays in started although it is done: the two sets are kept apart.
    EXPECT_EQ(back.started, QSet<int>({1, 2}));

    QSet<int> begun;
    // Only the rows not done are rebuilt, numbered again from 1. begun gets the new indexes of the
    // rows that were started: old row 2 becomes row 0, and old row 1, being done, is dropped.
    const ListBuild build = restoreRows(back, *events, &begun);
    EXPECT_EQ(begun, QSet<int>({0})); // big.iso, first of the rows left
    ASSERT_EQ(events->recordCount(), 2);
    EXPECT_EQ(events->value(0, JobField::Name).toString(), s("big.iso"));
    EXPECT_EQ(events->value(0, JobField::No).toString(), s("1"));
    EXPECT_EQ(events->value(1, JobField::Name).toString(), s("c.txt"));
    EXPECT_EQ(events->value(1, JobField::No).toString(), s("2"));
    // The build keeps the server bytes and sizes of the remaining rows only, in table order.
    EXPECT_EQ(build.rawRemote, QList<QByteArray>({"/pub/big.iso", "/pub/c.txt"}));
    EXPECT_EQ(build.sizes, QList<qint64>({5'000'000'000LL, 3}));
    EXPECT_EQ(build.rawFolder, QByteArray("/pub"));

    // An upload's rows have no list build: their sizes come from the table.
    events = testsupport::jobTable();
    appendJobRow(*events, {s("u.txt"), false, 7, {}, {}, s("/www/u.txt"), s("/home/u/u.txt"), s("Upload Ready")});
    job.kind = JobKind::Upload;
    job.build = {};
    // A second begin on the same journal replaces the job before it.
    journal.begin(job, *events);
    const JobJournal::Contents upload = JobJournal(folder.path()).load();
    ASSERT_TRUE(upload.job.has_value());
    EXPECT_EQ(upload.job->done, QSet<int>()); // the rows done of the job before are gone with it
    EXPECT_EQ(restoreRows(*upload.job, *events).sizes, QList<qint64>({7}));
    EXPECT_EQ(events->value(0, JobField::Remote).toString(), s("/www/u.txt"));

    journal.endJob();
    EXPECT_FALSE(QFile::exists(journal.jobFile()));
    EXPECT_FALSE(QFile::exists(journal.doneFile()));
    EXPECT_FALSE(JobJournal(folder.path()).load().job.has_value());
}

TEST_F(JobJournalTest, TheLineIsKeptAndAnEmptyLineLeavesNoFile) {
    JobJournal journal(folder.path());
    ASSERT_TRUE(journal.own());
    JobLine line;
    LineEntry download;
    download.kind = JobKind::Download;
    download.server = job.server;
    download.remoteFolder = s("/pub");
    // Each entry keeps its shown name, its server bytes and whether it is a folder. The bytes must
    // come back unchanged although they are not UTF-8.
    download.remote = {{s("caf\uFFFD"), "caf\xe9", false}, {s("sub"), "sub", true}};
    download.localFolder = s("/home/u/in");
    download.error = s("550 gone");
    LineEntry upload;
    upload.kind = JobKind::Upload;
    upload.server = job.server;
    upload.localPaths = {s("/home/u/a"), s("/home/u/b")};
    line.append(download);
    line.append(upload);
    journal.saveLine(line);

    const QList<LineEntry> back = JobJournal(folder.path()).load().line;
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].kind, JobKind::Download);
    EXPECT_EQ(back[0].remote.size(), 2);
    EXPECT_EQ(back[0].remote[0].rawName, QByteArray("caf\xe9"));
    EXPECT_TRUE(back[0].remote[1].folder);
    EXPECT_EQ(back[0].error, s("550 gone"));
    EXPECT_EQ(back[0].name(), download.name());
    EXPECT_EQ(back[1].localPaths, upload.localPaths);

    // An empty line removes the line file rather than writing an empty one.
    journal.saveLine(JobLine());
    EXPECT_FALSE(QFile::exists(journal.lineFile()));
}

TEST_F(JobJournalTest, AFileThatCannotBeReadIsPutAsideAndReported) {
    // Each content is broken in one way: cut short, version 2 where 1 is read, a count of one row
    // with no row after the header, a row of three values under two fields, a row beyond the
    // count, and a kind that is not a job.
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"not JSON", "{\"version\":1,\"kind\":\"Downl"},
        {"another version", "{\"version\":2,\"kind\":\"Download\",\"rows\":0}"},
        {"rows missing", "{\"version\":1,\"kind\":\"Download\",\"fields\":[\"No\"],\"rows\":1}\n"},
        {"rows of another shape", "{\"version\":1,\"kind\":\"Download\",\"fields\":[\"No\",\"Name\"],"
                                  "\"rows\":1}\n[\"\",1,\"1\"]\n"},
        {"more rows than it says", "{\"version\":1,\"kind\":\"Download\",\"fields\":[\"No\"],"
                                   "\"rows\":0}\n[\"\",1,\"1\"]\n"},
        {"no kind of job", "{\"version\":1,\"kind\":\"Format\",\"rows\":0}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JobJournal journal(folder.path());
        ASSERT_TRUE(journal.own());
        // The same bytes go into both files, so each case reports one problem per file: two.
        for (const QString& path : {journal.jobFile(), journal.lineFile()}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const JobJournal::Contents kept = journal.load();
        EXPECT_FALSE(kept.job.has_value());
        EXPECT_TRUE(kept.line.isEmpty());
        EXPECT_EQ(kept.problems.size(), 2) << kept.problems.join(u'\n').toStdString();
        // Kept as they were, beside, and not read again.
        for (const QString& path : {journal.jobFile(), journal.lineFile()}) {
            EXPECT_FALSE(QFile::exists(path));
            // From the second case on, a .bad file from the case before is already there, yet it
            // must hold this case's bytes: setting a file aside replaces the old one.
            QFile aside(path + s(".bad"));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), c.content);
        }
        EXPECT_TRUE(journal.load().problems.isEmpty());
    }
}

TEST_F(JobJournalTest, OnlyTheProgramThatOwnsTheFilesChangesThem) {
    std::optional<JobJournal> first(std::in_place, folder.path());
    ASSERT_TRUE(first->own());
    first->begin(job, *events);
    first->markDone(0);
    JobLine line;
    LineEntry waiting;
    waiting.kind = JobKind::Delete;
    waiting.remote = {{s("old"), "old", false}};
    line.append(waiting);
    first->saveLine(line);

    // A second window of the same user: its own jobs are not kept, and the first one's stay as they are.
    JobJournal second(folder.path());
    // own() fails while first still holds the files.
    EXPECT_FALSE(second.own());
    // Every write from a journal that does not own the folder is dropped: the empty table, the
    // done mark on row 3, the empty line that would remove the line file, and clear.
    second.begin(job, *testsupport::jobTable());
    second.markDone(3);
    second.saveLine(JobLine());
    second.clear();
    // A fresh journal loads without calling own(), and sees only what first wrote.
    const JobJournal::Contents kept = JobJournal(folder.path()).load();
    ASSERT_TRUE(kept.job.has_value());
    EXPECT_EQ(kept.job->rows.size(), 4);
    EXPECT_EQ(kept.job->done, QSet<int>({0}));
    EXPECT_EQ(kept.line.size(), 1);

    // Once the first one has ended, the files are the next one's.
    first.reset();
    EXPECT_TRUE(second.own());
}
