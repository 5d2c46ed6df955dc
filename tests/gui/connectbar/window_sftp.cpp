// The window over SFTP: choosing the protocol, the host key question, browsing, the remote commands and
// the jobs, against OpenSSH's sshd.
#include "core/browse/BrowsingConnection.h"
#include "core/remote/ServerAddress.h"
#include "core/tables/Table.h"
#include "gui/console/Console.h"
#include "gui/remoteops/RemoteOperations.h"
#include "../../core/sftp/SshdServer.h"
#include "support/BoxAnswers.h"
#include "support/BrowseFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the window against a private OpenSSH sshd serving `root`. The user's HOME and SSH agent are
// replaced, so only the test's own credentials and known hosts take part.
class SftpWindowTest : public BrowseTest {
protected:
    // The base SetUp runs first. HOME is then pointed at a temporary folder and SSH_AUTH_SOCK is
    // removed. `local`, the download target, must exist.
    void SetUp() override {
        BrowseTest::SetUp();
        // No key, agent or known host of the user's own takes part.
        previousHome = qgetenv("HOME");
        previousAgent = qgetenv("SSH_AUTH_SOCK");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("SSH_AUTH_SOCK");
        ASSERT_TRUE(local.isValid());
    }
    // Restores HOME, and restores SSH_AUTH_SOCK only if it held a value; an agent variable that
    // was set but empty stays unset.
    void TearDown() override {
        BrowseTest::TearDown();
        qputenv("HOME", previousHome);
        if (!previousAgent.isEmpty()) qputenv("SSH_AUTH_SOCK", previousAgent);
    }

    // Found by object name; it is null when there is no such child, so callers assert before using
    // it.
    QComboBox* protocolBox() const { return window->findChild<QComboBox*>(QStringLiteral("ProtocolEdit")); }

    // Connects over SFTP as the address field's scheme says, accepting the host key when asked.
    TMyMenuForm& connectSftp() {
        // Starts the sshd on every call. Without password login it only opens a window, and the
        // caller's SKIP_WITHOUT_PASSWORD_LOGIN skips the test. That macro reads `sshd`, so
        // connectSftp must come first.
        sshd = std::make_unique<sftptest::SshdServer>(root.path());
        if (!sshd->hasPassword()) return openWindow(); // the caller skips
        // Reuses a window that is already open, so a test can prepare the window before
        // connecting.
        TMyMenuForm& w = window ? *window : openWindow();
        // Catches boxes tagged "HostKeyQuestion" and answers the first with "&Yes". The texts
        // shown are kept in hostKeyQuestions for the checks.
        testsupport::BoxAnswers answers("HostKeyQuestion");
        answers.queue({QStringLiteral("&Yes")});
        w.ui()->FTPE001->setText(QStringLiteral("sftp://127.0.0.1:") + QString::number(sshd->port()));
        w.ui()->FTPE002->setText(sshd->user());
        w.ui()->FTPE003->setText(sshd->password());
        w.ui()->EB001->click();
        EXPECT_TRUE(answers.allUsed());
        hostKeyQuestions = answers.texts;
        return w;
    }

    // Types `text` into the list's open caption editor and presses Enter.
    void finishEdit(const QString& text) {
        // Waits for a visible QLineEdit child of FTPFilesList, which is the open caption editor.
        // If more than one is visible, the last one found is used.
        QLineEdit* line = nullptr;
        testsupport::waitUntil([&] {
            for (QLineEdit* candidate : window->ui()->FTPFilesList->findChildren<QLineEdit*>())
                if (candidate->isVisible()) line = candidate;
            return line != nullptr;
        });
        ASSERT_NE(line, nullptr);
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
    }

    // A job counts as finished only when the queue has stopped and the FTPEvents table is empty.
    bool jobDone() const {
        return !window->jobQueue().running() && window->tables().FTPEvents->recordCount() == 0;
    }

    // Temporary HOME, so ssh finds no user keys or known_hosts of the user's own.
    QTemporaryDir home;
    // Local folder that the download and upload tests use.
    QTemporaryDir local;
    // Created by connectSftp or by the test itself; the skip macro reads it.
    std::unique_ptr<sftptest::SshdServer> sshd;
    // Host key question texts from the last connectSftp.
    QStringList hostKeyQuestions;

private:
    // Values saved in SetUp and put back in TearDown.
    QByteArray previousHome;
    QByteArray previousAgent;
};

// Skips the test when the sshd cannot offer a password login; `sshd` must already be set.
#define SKIP_WITHOUT_PASSWORD_LOGIN()                                                                      \
    if (!sshd->hasPassword()) GTEST_SKIP() << "the test sshd offers a password login only to root"

} // namespace

// The port follows the protocol until one is typed; the console cannot be used with SFTP and says why.
TEST_F(SftpWindowTest, ThePortFollowsTheProtocolAndTheConsoleStaysFtp) {
    TMyMenuForm& w = openWindow();
    QComboBox* box = protocolBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("FTP"));
    // The port is set to 21 first, so the protocol changes below start from a default port and may
    // replace it.
    w.ui()->FTPE004->setText(QStringLiteral("21")); // the sample bookmark's port is another
    // Each protocol with the port it sets. CB001 (the console) is disabled only for SFTP.
    const struct {
        RemoteProtocol protocol;
        const char* port;
    } cases[] = {{RemoteProtocol::Sftp, "22"},
                 {RemoteProtocol::FtpsImplicit, "990"},
                 {RemoteProtocol::FtpsExplicit, "21"},
                 {RemoteProtocol::Ftp, "21"}};
    // The cases run in order, so FtpsExplicit changes the 990 that FtpsImplicit left back to 21.
    for (const auto& c : cases) {
        w.connectBar().setProtocol(c.protocol);
        EXPECT_EQ(w.ui()->FTPE004->text(), QString::fromLatin1(c.port)) << c.port;
        EXPECT_EQ(w.ui()->CB001->isEnabled(), c.protocol != RemoteProtocol::Sftp);
    }
    w.connectBar().setProtocol(RemoteProtocol::Sftp);
    EXPECT_TRUE(w.ui()->CB001->toolTip().contains(QStringLiteral("SFTP")));
    // A typed port stays whatever is chosen.
    w.ui()->FTPE004->setText(QStringLiteral("2222"));
    w.connectBar().setProtocol(RemoteProtocol::Ftp);
    EXPECT_EQ(w.ui()->FTPE004->text(), QStringLiteral("2222"));
    EXPECT_TRUE(w.ui()->CB001->isEnabled());

    // An address with a scheme chooses the protocol and, without a port of its own, the protocol's port.
    w.ui()->FTPE004->setText(QStringLiteral("21"));
    w.ui()->FTPE001->setText(QStringLiteral("sftp://me@example.org/pub"));
    ConnectionSettings s = w.connectBar().settingsFromBar();
    EXPECT_TRUE(s.sftp);
    EXPECT_EQ(s.host, QStringLiteral("example.org"));
    EXPECT_EQ(s.user, QStringLiteral("me"));
    EXPECT_EQ(s.port, 22);
    w.ui()->FTPE001->setText(QStringLiteral("ftps://example.org:4990"));
    s = w.connectBar().settingsFromBar();
    EXPECT_FALSE(s.sftp);
    EXPECT_EQ(s.tls, TlsMode::Implicit);
    EXPECT_EQ(s.port, 4990);
}

TEST_F(SftpWindowTest, AnUnknownHostKeyIsAskedAboutOnceThenTheFoldersAreBrowsed) {
    TMyMenuForm& w = connectSftp();
    SKIP_WITHOUT_PASSWORD_LOGIN();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // One question is asked, and it shows the server key's fingerprint.
    ASSERT_EQ(hostKeyQuestions.size(), 1);
    EXPECT_TRUE(hostKeyQuestions[0].contains(sshd->fingerprint())) << hostKeyQuestions[0].toStdString();
    EXPECT_TRUE(showsConnected());
    EXPECT_TRUE(w.browsing().isSftp());
    EXPECT_EQ(protocolBox()->currentText(), QStringLiteral("SFTP"));
    // An accepted key is kept in known_hosts under the data folder, with mode 0600 and no group or
    // other bits.
    const QString knownHosts = dataHome.path() + QStringLiteral("/Kaxo/Qelto/known_hosts");
    struct stat kept {};
    ASSERT_EQ(::stat(QFile::encodeName(knownHosts).constData(), &kept), 0) << knownHosts.toStdString();
    EXPECT_EQ(kept.st_mode & 0777, 0600u);

    // The login folder, folders first, each entry numbered; server text as plain text.
    const QStringList top = listCaptions();
    for (const char* name : {"a.txt", "b.txt", "<b>bold&amp;.txt", "pub", "dir1"})
        EXPECT_TRUE(top.contains(QString::fromUtf8(name))) << name;
    // The first row is numbered 1 and is a folder ("<DIR>"), because folders are listed first.
    EXPECT_EQ(tableColumn(0).first(), QStringLiteral("1"));
    EXPECT_EQ(tableColumn(2).first(), QStringLiteral("<DIR>"));
    // The protocol log shows the SFTP operations.
    EXPECT_TRUE(w.ui()->DebugEdit->toPlainText().contains(QStringLiteral("OPENDIR")));

    // Opening pub is waited for for up to 5 s, until its readme.txt is listed.
    doubleClickItem(QStringLiteral("pub"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return listCaptions().contains(QStringLiteral("readme.txt")); },
                                       std::chrono::seconds(5)));
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("x")));
    EXPECT_TRUE(w.ui()->FTPSelectedFile->text().endsWith(QStringLiteral("/pub")));
    w.remoteBrowser().goUp();
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("a.txt")));

    // The second connect knows the key: no question. Its address names the folder to open.
    w.ui()->EB002->click();
    EXPECT_TRUE(showsDisconnected());
    // No answer is queued, so any host key question would show up in `none.texts`; an empty list
    // means the known key was accepted without asking.
    testsupport::BoxAnswers none("HostKeyQuestion");
    w.ui()->FTPE001->setText(QStringLiteral("sftp://127.0.0.1:%1%2/pub")
                                 .arg(sshd->port())
                                 .arg(QDir(root.path()).canonicalPath()));
    w.ui()->EB001->click();
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_TRUE(showsConnected());
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("readme.txt")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(SftpWindowTest, DecliningTheHostKeyLeavesTheWindowDisconnected) {
    // This test does not skip without password login: it only needs the host key question, and the
    // password "x" is not the sshd's.
    sshd = std::make_unique<sftptest::SshdServer>(root.path());
    TMyMenuForm& w = openWindow();
    testsupport::BoxAnswers answers("HostKeyQuestion");
    answers.queue({QStringLiteral("&No")});
    w.connectBar().setProtocol(RemoteProtocol::Sftp);
    w.ui()->FTPE001->setText(QStringLiteral("127.0.0.1"));
    w.ui()->FTPE002->setText(sshd->user());
    w.ui()->FTPE003->setText(QStringLiteral("x"));
    w.ui()->FTPE004->setText(QString::number(sshd->port()));
    w.ui()->EB001->click();
    EXPECT_TRUE(answers.allUsed());
    EXPECT_TRUE(showsDisconnected());
    // Declining gives exactly one error saying the key was "not accepted", and no known_hosts file
    // is written.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("not accepted"))) << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataHome.path() + QStringLiteral("/Kaxo/Qelto/known_hosts")));
}

TEST_F(SftpWindowTest, RenameNewFolderAndPermissionsGoOverSftp) {
    // a.txt is set to 0640 before connecting, so the permissions page must show "-rw-r-----" and
    // "640".
    ASSERT_TRUE(QFile::setPermissions(root.filePath(QStringLiteral("a.txt")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    TMyMenuForm& w = connectSftp();
    SKIP_WITHOUT_PASSWORD_LOGIN();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    auto* ui = w.ui();

    // RFS001 opens a caption editor for the new folder. The wait ends when CreateFTPDir clears or
    // an error arrives.
    ui->RFS001->click(); // new folder
    finishEdit(QStringLiteral("made"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w.remoteOperations().CreateFTPDir || !errors.isEmpty(); }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("made"))).isDir());

    // Rename cases. A plain rename shows its status in ProcessEdit. A target containing a slash
    // gives one error, and c.txt stays where it was.
    const struct {
        const char* from;
        const char* to;
        const char* status;
        const char* there; // on the server afterwards
    } renames[] = {{"b.txt", "c.txt", " Rename: b.txt To: c.txt", "c.txt"},
                   {"c.txt", "nowhere/c.txt", "", "c.txt"}};
    for (const auto& r : renames) {
        // Cleared for each case, so an error count of 1 belongs to that rename alone.
        errors.clear();
        selectRemote({QString::fromUtf8(r.from)});
        ui->RFS002->click();
        finishEdit(QString::fromUtf8(r.to));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !w.remoteOperations().RenameFTPObject; })) << r.to;
        if (*r.status)
            EXPECT_EQ(ui->ProcessEdit->text(), QString::fromUtf8(r.status));
        else
            EXPECT_EQ(errors.size(), 1) << r.to; // a name with a slash is refused before anything is sent
        EXPECT_TRUE(QFileInfo::exists(root.filePath(QString::fromUtf8(r.there)))) << r.to;
    }
    errors.clear();

    // The permissions page shows the mode SFTP lists, and Apply sets it.
    selectGridRow(QStringLiteral("a.txt"));
    EXPECT_EQ(ui->RzDBLabel1->text(), QStringLiteral("-rw-r-----"));
    EXPECT_EQ(ui->FTPPermissions->text(), QStringLiteral("640"));
    // CheckBox32 adds write for others: 640 becomes 642, shown as "-rw-r---w-". The 07777 mask
    // also checks that no special bits were set.
    ui->CheckBox32->click();
    ui->ApplayPermissionsButton->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root.filePath(QStringLiteral("a.txt"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0642u);
    EXPECT_EQ(ui->ProcessEdit->text(), QStringLiteral("Permissions 642: a.txt"));
    EXPECT_EQ(ui->RzDBLabel1->text(), QStringLiteral("-rw-r---w-"));
}

TEST_F(SftpWindowTest, DownloadAndUploadJobsMoveTreesWithSeveralSessions) {
    TMyMenuForm& w = connectSftp();
    SKIP_WITHOUT_PASSWORD_LOGIN();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Three transfer sessions at a time.
    w.ui()->SimultaneousTransfers->setValue(3);
    w.localPanel().openFolder(local.path());
    // A folder and two files are selected; LFB008 downloads them into the folder open in the local
    // panel.
    selectRemote({QStringLiteral("pub"), QStringLiteral("b.txt"), QStringLiteral("<b>bold&amp;.txt")});
    w.ui()->LFB008->click();
    // Waits up to 30 s and stops early at the first error.
    ASSERT_TRUE(testsupport::waitUntil([&] { return jobDone() || !errors.isEmpty(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // diff -r and cmp exit with 0 only when the trees and files are identical.
    EXPECT_EQ(sftptest::shell(QStringLiteral("diff -r '%1/pub' '%2/pub'").arg(root.path(), local.path())), 0);
    EXPECT_EQ(sftptest::shell(QStringLiteral("cmp '%1/b.txt' '%2/b.txt'").arg(root.path(), local.path())), 0);
    EXPECT_TRUE(QFileInfo::exists(local.filePath(QStringLiteral("<b>bold&amp;.txt"))));

    // Up again, into a folder of its own.
    QDir(local.path()).rename(QStringLiteral("pub"), QStringLiteral("sent"));
    w.jobQueue().uploadPaths({local.filePath(QStringLiteral("sent"))});
    ASSERT_TRUE(testsupport::waitUntil([&] { return jobDone() || !errors.isEmpty(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(sftptest::shell(QStringLiteral("diff -r '%1/sent' '%2/pub'").arg(local.path(), root.path())), 0);
    EXPECT_TRUE(listCaptions().contains(QStringLiteral("sent")));
}

// Copy, move and delete of remote trees: the jobs run on the server through the browsing connection and
// transfer sessions of their own.
TEST_F(SftpWindowTest, CopyMoveAndDeleteWorkOnTheServersTrees) {
    // dst is made before connecting, so it is already listed.
    QDir(root.path()).mkpath(QStringLiteral("dst"));
    TMyMenuForm& w = connectSftp();
    SKIP_WITHOUT_PASSWORD_LOGIN();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // showFolder is given canonical paths so they match the server's paths.
    const QString top = QDir(root.path()).canonicalPath();
    auto waitForJob = [&] {
        return testsupport::waitUntil([&] { return jobDone() || !errors.isEmpty(); }, std::chrono::seconds(30));
    };
    // A missing file reads as "<missing>", so the comparison fails with a readable value.
    auto file = [&](const char* relative) {
        QFile f(root.filePath(QString::fromUtf8(relative)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };

    // RFS005 copies pub, and RFS006 pastes it into dst.
    selectRemote({QStringLiteral("pub")});
    w.ui()->RFS005->click(); // copy
    w.remoteBrowser().showFolder(top + QStringLiteral("/dst"));
    w.ui()->RFS006->click(); // paste
    ASSERT_TRUE(waitForJob());
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(sftptest::shell(QStringLiteral("diff -r '%1/pub' '%1/dst/pub'").arg(root.path())), 0);

    w.remoteBrowser().showFolder(top);
    // RFS004 cuts a.txt, and pasting moves it: dst/a.txt holds the ten 'a' bytes and the original
    // is gone.
    selectRemote({QStringLiteral("a.txt")});
    w.ui()->RFS004->click(); // cut
    w.remoteBrowser().showFolder(top + QStringLiteral("/dst"));
    w.ui()->RFS006->click();
    ASSERT_TRUE(waitForJob());
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(file("dst/a.txt"), QByteArray(10, 'a'));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("a.txt"))));

    w.remoteBrowser().showFolder(top);
    // Every confirmation question is answered yes, so the delete goes ahead without a box.
    w.jobQueue().setQuestion([](QWidget*, const QString&) { return true; });
    selectRemote({QStringLiteral("pub")});
    w.ui()->RFS007->click(); // delete
    ASSERT_TRUE(waitForJob());
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("pub"))));
    // Deleting pub leaves the copy in dst untouched.
    EXPECT_EQ(file("dst/pub/x/deep.txt"), QByteArray("deep"));
    EXPECT_FALSE(listCaptions().contains(QStringLiteral("pub")));
}

// The protocol chosen on a bookmark is kept in its Protocol column and shown again when it is current;
// a bookmark without one (every bookmark from before the column) is FTP.
TEST_F(SftpWindowTest, ABookmarkKeepsTheProtocolChosenOnIt) {
    TMyMenuForm& w = openWindow();
    TTable& bookmarks = *w.tables().FTPServers;
    // A second bookmark with only an Address, so its Protocol field stays empty.
    bookmarks.append();
    bookmarks.fieldByName(QStringLiteral("Address")).setAsString(QStringLiteral("other.example"));
    bookmarks.post();
    ASSERT_GE(bookmarks.recordCount(), 2);
    bookmarks.first();
    QComboBox* box = protocolBox();
    box->setCurrentIndex(box->findText(QStringLiteral("SFTP")));
    // activated is emitted by hand because setCurrentIndex alone does not emit it. This stores
    // "SFTP" in the current bookmark.
    emit box->activated(box->currentIndex());
    EXPECT_EQ(bookmarks.fieldByName(QStringLiteral("Protocol")).asString(), QStringLiteral("SFTP"));
    // On the bookmark with an empty Protocol, the box falls back to FTP. Going back to the first
    // bookmark restores SFTP and disables CB001.
    bookmarks.next();
    EXPECT_TRUE(bookmarks.fieldByName(QStringLiteral("Protocol")).asString().isEmpty());
    EXPECT_EQ(box->currentText(), QStringLiteral("FTP"));
    EXPECT_FALSE(w.connectBar().settingsFromBar().sftp);
    bookmarks.first();
    EXPECT_EQ(box->currentText(), QStringLiteral("SFTP"));
    EXPECT_TRUE(w.connectBar().settingsFromBar().sftp);
    EXPECT_FALSE(w.ui()->CB001->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A server that drops the line: the next command says so once, and the window shows it disconnected.
TEST_F(SftpWindowTest, AServerThatDropsTheLineLeavesTheWindowDisconnected) {
    TMyMenuForm& w = connectSftp();
    SKIP_WITHOUT_PASSWORD_LOGIN();
    ASSERT_TRUE(showsConnected());
    // SIGKILL ends the server's sessions. The next refresh gives exactly one error and leaves the
    // window and the browsing connection closed.
    sshd->signalSessions(SIGKILL);
    auto* refresh = w.findChild<QToolButton*>(QStringLiteral("RemoteRefresh"));
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(showsDisconnected());
    EXPECT_FALSE(w.browsing().isOpen());
}

// Two folders whose names read alike once decoded ("caf\xE9" in Latin-1 and "café" in UTF-8): each
// opens by its own bytes, never the other.
TEST_F(SftpWindowTest, FoldersWhoseNamesReadAlikeOpenEachByItsOwnBytes) {
    const QByteArray top = QFile::encodeName(root.path());
    const struct {
        QByteArray folder;
        QByteArray file;
    } folders[] = {{"caf\xe9", "latin.txt"}, {"caf\xc3\xa9", "utf8.txt"}};
    for (const auto& f : folders) {
        const QByteArray folder = top + '/' + f.folder;
        const QByteArray file = folder + '/' + f.file;
        // Created with mkdir and open on the raw bytes, so each name keeps its exact bytes.
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    TMyMenuForm& w = connectSftp();
    SKIP_WITHOUT_PASSWORD_LOGIN();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QString here = w.browsing().currentFolderText();
    RemoteFileList* list = w.ui()->FTPFilesList;
    QStringList seen;
    // Each pass goes back to the login folder, finds the two rows captioned "café", and opens the
    // pass's one. The sorted captions of both must be exactly latin.txt and utf8.txt, so each row
    // opened its own folder.
    for (int which = 0; which < 2; ++which) {
        w.remoteBrowser().showFolder(here);
        QList<int> rows;
        for (int row = 0; row < list->count(); ++row)
            if (list->model()->index(row, list->modelColumn()).data().toString() == QStringLiteral("café"))
                rows << row;
        ASSERT_EQ(rows.size(), 2);
        // selectOnly and an emitted doubleClicked open the row as a double-click would.
        list->selectOnly(rows[which]);
        emit list->doubleClicked(list->currentIndex());
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        seen << listCaptions();
    }
    seen.sort();
    EXPECT_EQ(seen, QStringList({QStringLiteral("latin.txt"), QStringLiteral("utf8.txt")}));
}
