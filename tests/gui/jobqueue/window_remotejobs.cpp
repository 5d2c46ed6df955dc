// Cut, copy, paste and delete of remote folder trees from the real window against a real server.
#include "core/base/DataFolder.h"
#include "core/tables/Table.h"
#include "core/transfer/JobRows.h"
#include "gui/common/ReplaceQuestion.h"
#include "support/BoxAnswers.h"
#include "support/BrowseFixture.h"

class RemoteJobsTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        // mkpath also succeeds when the folder already exists, and it runs before any test
        // connects, so showFolder("/dst") always has a target to open and paste into.
        QDir(root.path()).mkpath(QStringLiteral("dst"));
    }

    // Ends when the job is over or something went wrong.
    void waitForJob() {
        // ASSERT_TRUE inside a void helper returns only from this helper, not from the calling
        // test. A non-empty errors list ends the wait at once, so a failed job shows up in the
        // caller's error EXPECT rather than as a 20 second timeout.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                // The job counts as over only when the queue has stopped and every FTPEvents row
                // has gone; either condition alone can hold while work remains.
                return (!window->jobQueue().running() && window->tables().FTPEvents->recordCount() == 0) ||
                       !errors.isEmpty();
            },
            std::chrono::seconds(20)));
    }

    // Returns one column of every FTPEvents row as text, in table row order, so a test can compare
    // the whole sequence of job states at once.
    QStringList events(int field) const {
        QStringList values;
        TTable* table = window->tables().FTPEvents;
        for (int row = 0; row < table->recordCount(); ++row)
            values << table->value(row, field).toString();
        return values;
    }

    // Focus goes to the remote list first so the shortcut reaches it. Only the first key
    // combination of the platform's standard sequence is sent, with its modifiers.
    void key(QKeySequence::StandardKey standard) {
        RemoteFileList* list = window->ui()->FTPFilesList;
        list->setFocus();
        const QKeySequence sequence(standard);
        QTest::keyClick(list, Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());
    }

    // Reads a file under the served root as UTF-8. A missing or unreadable file gives "<missing>",
    // so EXPECT_EQ prints a readable mismatch instead of an empty string.
    QString file(const char* relative) const {
        QFile f(root.filePath(QString::fromUtf8(relative)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
};

TEST_F(RemoteJobsTest, CopyThenPasteElsewhereCopiesTheTreeAndLeavesTempEmpty) {
    TMyMenuForm& w = connectWindow();
    // Paste with nothing copied only lists the folder again.
    w.ui()->RFS006->click();
    // On failure the message lists every error, one per line.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // A paste with nothing pending queues no job rows.
    EXPECT_EQ(w.tables().FTPEvents->recordCount(), 0);

    selectRemote({QStringLiteral("pub")});
    // Clicking RFS005 leaves Copy pending and queues rows before any transfer; the pending kind
    // stays until a paste uses it.
    w.ui()->RFS005->click();
    EXPECT_EQ(w.jobQueue().pendingPaste(), JobKind::Copy);
    EXPECT_EQ(events(JobField::Event), QStringList({QStringLiteral("-"), QStringLiteral("Copy Ready"),
                                                    QStringLiteral("-"), QStringLiteral("Copy Ready")}));
    // A title click sorts the grid; the copy still goes in list order.
    w.ui()->FTPEventsTable->horizontalHeader()->sectionClicked(10);
    w.remoteBrowser().showFolder(QStringLiteral("/dst"));
    w.ui()->RFS006->click();
    // RFS006 starts the paste into /dst; waitForJob returns once the queue and FTPEvents are both
    // empty, or an error arrives.
    waitForJob();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(file("dst/pub/readme.txt"), QStringLiteral("read me"));
    EXPECT_EQ(file("dst/pub/x/deep.txt"), QStringLiteral("deep"));
    // A copy leaves its source in place.
    EXPECT_EQ(file("pub/x/deep.txt"), QStringLiteral("deep"));
    EXPECT_TRUE(QDir(dataTempFolder()).isEmpty());
    // A pending copy is used up by one successful paste.
    EXPECT_EQ(w.jobQueue().pendingPaste(), JobKind::None);
    // After the job the list shows /dst, which now holds only pub.
    EXPECT_EQ(listCaptions(), QStringList({QStringLiteral("pub")}));
}

TEST_F(RemoteJobsTest, CutThenPasteWithTheKeysMovesTheFilesIntoAnotherFolderOnly) {
    TMyMenuForm& w = connectWindow();
    selectRemote({QStringLiteral("pub"), QStringLiteral("a.txt")});
    key(QKeySequence::Cut);
    EXPECT_EQ(w.jobQueue().pendingPaste(), JobKind::Cut);
    EXPECT_TRUE(events(JobField::Event).contains(QStringLiteral("Move Ready")));
    // Pasting where the entries are would move them onto themselves.
    key(QKeySequence::Paste);
    // Exactly one error refuses a paste into the folder the entries were cut from.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("in this folder")));
    errors.clear();
    // The refused paste keeps the cut pending, so a later paste elsewhere still works.
    EXPECT_EQ(w.jobQueue().pendingPaste(), JobKind::Cut);

    w.remoteBrowser().showFolder(QStringLiteral("/dst"));
    key(QKeySequence::Paste);
    waitForJob();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(file("dst/pub/readme.txt"), QStringLiteral("read me"));
    EXPECT_EQ(file("dst/pub/x/deep.txt"), QStringLiteral("deep"));
    // a.txt on the server holds ten 'a' characters.
    EXPECT_EQ(file("dst/a.txt"), QString(10, u'a'));
    // The source folders stay, emptied of the moved files.
    EXPECT_TRUE(QDir(root.filePath(QStringLiteral("pub/x"))).isEmpty());
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("pub"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("x")}));
    // A moved file no longer exists at its source.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("a.txt"))));
}

TEST_F(RemoteJobsTest, DeleteAsksNamingWhatGoesAndRunsOnlyWhenAgreed) {
    TMyMenuForm& w = connectWindow();
    QStringList questions;
    bool answer = false;
    // The lambda captures answer by reference, so setting it to true later changes what the next
    // delete question returns.
    w.jobQueue().setQuestion([&](QWidget*, const QString& text) {
        questions << text;
        return answer;
    });
    selectRemote({QStringLiteral("pub"), QStringLiteral("a.txt")});
    key(QKeySequence::Delete);
    ASSERT_EQ(questions.size(), 1);
    // The count covers the whole selected tree: pub and pub/x are the 2 folders; readme.txt,
    // deep.txt and a.txt are the 3 files.
    EXPECT_EQ(questions.first(),
              QStringLiteral("Delete 3 files and 2 folders from the server? This cannot be undone."));
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("pub/x/deep.txt"))));
    // Refusing leaves every file in place and queues no job rows.
    EXPECT_EQ(w.tables().FTPEvents->recordCount(), 0);

    answer = true;
    selectRemote({QStringLiteral("pub"), QStringLiteral("a.txt")});
    // RFS007 asks the same question; this time the answer is yes.
    w.ui()->RFS007->click();
    waitForJob();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("pub"))));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("a.txt"))));
    EXPECT_FALSE(listCaptions().contains(QStringLiteral("pub")));
    // The list is read again after the delete: pub has gone, while the unselected b.txt is still
    // shown.
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("b.txt")));
}

TEST_F(RemoteJobsTest, AListCopiedOnOneServerIsNotPastedOnAnother) {
    TMyMenuForm& w = connectWindow();
    selectRemote({QStringLiteral("pub")});
    w.ui()->RFS005->click();
    ASSERT_EQ(w.jobQueue().pendingPaste(), JobKind::Copy);
    QTemporaryDir otherRoot;
    // A second server on its own empty root. Its port is typed into FTPE004 and EB001 is clicked;
    // the test then waits until browsingSession reports open before pasting.
    testsupport::PyFtpServer other(otherRoot.path());
    w.ui()->FTPE004->setText(QString::number(other.port()));
    w.ui()->EB001->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.browsingSession().isOpen(); }));
    w.ui()->RFS006->click();
    // The paste is refused with one error and nothing is written to the other server.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("cut or copy them again")))
        << errors.first().toStdString();
    EXPECT_TRUE(QDir(otherRoot.path()).isEmpty());
    // Unlike a refusal on the same server, this one also drops the pending copy, so the user must
    // cut or copy again.
    EXPECT_EQ(w.jobQueue().pendingPaste(), JobKind::None);
}

// A copy written onto what it is copied from loses it when the transfer breaks off: pasting into the
// source folder, or into a copied folder, is refused as a cut there is, and the list waits for a paste
// elsewhere.
TEST_F(RemoteJobsTest, ACopyIsNotPastedOntoItsOwnSource) {
    TMyMenuForm& w = connectWindow();
    selectRemote({QStringLiteral("pub"), QStringLiteral("a.txt")});
    w.ui()->RFS005->click();
    // Snapshot of the job rows after the copy; each refused paste below must leave them exactly as
    // they are.
    const QStringList ready = events(JobField::Event);
    // Each case names a folder to paste into and the exact error expected. "/" holds the copied
    // entries itself; "/pub" and "/pub/x" both lie inside the copied folder /pub, so they share
    // one message.
    struct Case {
        const char* folder;
        const char* error;
    } cases[] = {
        {"/", "The copied entries are in this folder: open the folder to copy them to, then paste."},
        {"/pub",
         "This folder is inside the copied folder /pub: open the folder to copy them to, then paste."},
        {"/pub/x",
         "This folder is inside the copied folder /pub: open the folder to copy them to, then paste."},
    };
    for (const Case& c : cases) {
        errors.clear();
        w.remoteBrowser().showFolder(QString::fromUtf8(c.folder));
        w.ui()->RFS006->click();
        // The errors are joined before comparing, so exactly one message must appear.
        EXPECT_EQ(errors.join(u'\n'), QString::fromUtf8(c.error)) << c.folder;
        EXPECT_FALSE(w.jobQueue().running());
        EXPECT_EQ(w.jobQueue().pendingPaste(), JobKind::Copy);
        EXPECT_EQ(events(JobField::Event), ready);
    }
    EXPECT_EQ(file("a.txt"), QString(10, u'a'));
    // The refused pastes left the sources untouched.
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("pub"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("readme.txt"), QStringLiteral("x")}));

    errors.clear();
    // /dst lies outside everything copied, so the same pending copy now pastes.
    w.remoteBrowser().showFolder(QStringLiteral("/dst"));
    w.ui()->RFS006->click();
    waitForJob();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(file("dst/a.txt"), QString(10, u'a'));
    EXPECT_EQ(file("dst/pub/x/deep.txt"), QStringLiteral("deep"));
}

// Each pasted file whose name the folder's listing shows as a file is put to the user: Replace (the
// default) as before, Skip leaves that file out, Cancel pastes nothing. A folder meeting a name there
// still stops the job at that folder, before any file moves.
TEST_F(RemoteJobsTest, PastingOntoListedFilesAsksForEachOne) {
    // dst already holds a.txt and b.txt, so two of the three copied names collide, while the bold
    // name does not.
    writeFile(QStringLiteral("dst/a.txt"), "old a");
    writeFile(QStringLiteral("dst/b.txt"), "old b");
    TMyMenuForm& w = connectWindow();
    // BoxAnswers answers the boxes named ReplaceQuestionName from a queue and records each box's
    // text and default button.
    testsupport::BoxAnswers answers(ReplaceQuestionName);
    // A name with markup characters; the paste below must store it on the server exactly as
    // written.
    const QString bold = QStringLiteral("<b>bold&amp;.txt");
    selectRemote({QStringLiteral("a.txt"), QStringLiteral("b.txt"), bold});
    w.ui()->RFS005->click();
    w.remoteBrowser().showFolder(QStringLiteral("/dst"));

    // Cancel at the first question (texts.size() is 1) pastes nothing at all. Even the name that
    // does not collide is not written, the copy stays pending, and ProcessEdit reads "Nothing
    // pasted".
    answers.queue({QStringLiteral("Cancel")});
    w.ui()->RFS006->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(answers.allUsed());
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts[0].startsWith(QStringLiteral("This folder already holds a file \"")));
    EXPECT_TRUE(answers.texts[0].endsWith(QStringLiteral(".txt\". Replace it with the one being copied?")));
    EXPECT_EQ(w.ui()->ProcessEdit->text(), QStringLiteral("Nothing pasted"));
    EXPECT_FALSE(w.jobQueue().running());
    EXPECT_EQ(w.jobQueue().pendingPaste(), JobKind::Copy);
    EXPECT_EQ(file("dst/a.txt"), QStringLiteral("old a"));
    EXPECT_EQ(file("dst/b.txt"), QStringLiteral("old b"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("dst/") + bold)));

    // Answers are chosen by a fragment of the question text. "Enter" presses the default button,
    // which the defaults check shows to be Replace. The question count grows from 1 to 3, since
    // this paste asks twice.
    answers.queue(QStringLiteral("\"a.txt\""), QStringLiteral("Skip"));
    answers.queue(QStringLiteral("\"b.txt\""), QStringLiteral("Enter"));
    w.ui()->RFS006->click();
    waitForJob();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(answers.texts.size(), 3);
    EXPECT_EQ(answers.defaults, QStringList(3, QStringLiteral("Replace")));
    EXPECT_EQ(file("dst/a.txt"), QStringLiteral("old a"));
    // The Enter answer replaced b.txt with the 1500-byte copy, while the skipped a.txt kept its
    // old content.
    EXPECT_EQ(file("dst/b.txt"), QString(1500, u'b'));
    EXPECT_EQ(file("dst/<b>bold&amp;.txt"), QStringLiteral("x"));

    // A cut likewise: the skipped file stays where it was, the rest moves.
    w.remoteBrowser().showFolder(QStringLiteral("/"));
    selectRemote({QStringLiteral("pub"), QStringLiteral("a.txt")});
    // RFS004 cuts pub and a.txt. Only a.txt collides in /dst, so one question is asked
    // (texts.size() goes from 3 to 4) and Skip leaves a.txt at its source.
    w.ui()->RFS004->click();
    w.remoteBrowser().showFolder(QStringLiteral("/dst"));
    answers.queue({QStringLiteral("Skip")});
    w.ui()->RFS006->click();
    waitForJob();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(answers.texts.size(), 4);
    EXPECT_EQ(file("a.txt"), QString(10, u'a'));
    EXPECT_EQ(file("dst/a.txt"), QStringLiteral("old a"));
    EXPECT_EQ(file("dst/pub/readme.txt"), QStringLiteral("read me"));

    // The emptied /pub again, onto /dst/pub: no question, the folder stops the job.
    w.remoteBrowser().showFolder(QStringLiteral("/"));
    selectRemote({QStringLiteral("pub")});
    w.ui()->RFS005->click();
    w.remoteBrowser().showFolder(QStringLiteral("/dst"));
    // /dst/pub now exists, so the paste stops with one error and asks nothing: the count stays 4
    // and dst/pub is unchanged.
    w.ui()->RFS006->click();
    waitForJob();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(answers.texts.size(), 4);
    EXPECT_EQ(file("dst/pub/readme.txt"), QStringLiteral("read me"));
    // allUsed confirms that every queued answer was consumed by some question.
    EXPECT_TRUE(answers.allUsed());
}
