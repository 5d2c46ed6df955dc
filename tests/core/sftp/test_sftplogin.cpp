// Logins against a real sshd: password, key files with and without passphrase, the SSH agent.
#include "SshdServer.h"

#include "core/base/Errors.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace sftptest;

namespace {

// SetUp only accepts host keys and collects log lines. Each test installs its keys and configures
// the login it checks before calling open().
class SftpLogin : public ::testing::Test {
protected:
    QTemporaryDir served;
    SshdServer server{served.path()};
    TestHome home;
    SftpSession session;
    QStringList log;

    void SetUp() override {
        session.acceptUnknownHostKey = [](const QString&, const QString&) { return true; };
        QObject::connect(&session, &RemoteSession::logLine,
                         [this](RemoteLogKind, const QString& t) { log << t; });
    }
    // Starts from TestHome's options and changes only useAgent, with or without the fixture's
    // password.
    void configure(bool withPassword, bool agent = false) {
        SftpOptions options = home.options();
        options.useAgent = agent;
        session.configure(server.settings(withPassword), options);
    }
    // The error open() fails with.
    QeltoError openError() {
        // Returns the error open() throws after checking that the session is not left open. If
        // open() succeeds, the test fails and an empty error is returned so the caller can go on.
        try {
            session.open();
        } catch (const QeltoError& e) {
            EXPECT_FALSE(session.isOpen());
            return e;
        }
        ADD_FAILURE() << "the login was taken";
        return QeltoError(QString());
    }
};

} // namespace

TEST_F(SftpLogin, PasswordLogsInAndAWrongOneIsRefusedNamingWhatWasTried) {
    // The fixture writes "-" as the password when sshd cannot check passwords, so hasPassword() is
    // false and the test is skipped.
    if (!server.hasPassword()) GTEST_SKIP() << "an sshd not run as root cannot check passwords";
    configure(true);
    session.open();
    EXPECT_TRUE(session.isOpen());
    // After login the current folder is the served root as the server sees it.
    EXPECT_EQ(session.currentFolder(), serverPath(served.path()));
    EXPECT_TRUE(log.contains(QStringLiteral("Logged in with the password")));
    session.close();
    EXPECT_FALSE(session.isOpen());

    ConnectionSettings wrong = server.settings();
    // One extra character makes the password wrong while everything else stays the same.
    wrong.password += u'x';
    session.configure(wrong, home.options());
    const QeltoError e = openError();
    EXPECT_EQ(e.category(), ErrorCategory::Refused);
    // The refusal lists what was tried and the methods the server accepts.
    EXPECT_TRUE(e.text().contains(QStringLiteral("Tried: the password"))) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QStringLiteral("The server takes: public key, password")))
        << e.text().toStdString();
}

TEST_F(SftpLogin, KeyFileLogsInBeforeAnyPasswordIsTried) {
    // A password is configured too, yet the log must show the key was used and no password prompt
    // line.
    home.addKey(server.keyFile(), QStringLiteral("id_ed25519"));
    configure(true);
    session.open();
    EXPECT_TRUE(log.contains(QStringLiteral("Logged in with the key ") + home.sshFolder() +
                             QStringLiteral("/id_ed25519")));
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("Password for")));
    EXPECT_NO_THROW(session.list({}));
}

TEST_F(SftpLogin, ProtectedKeyAsksForItsPassphrase) {
    home.addKey(server.passKeyFile(), QStringLiteral("id_rsa")); // the name is only where it is looked for
    const QString keyFile = home.sshFolder() + QStringLiteral("/id_rsa");
    // Each case lists the hook's answers in order, whether open() succeeds, and the text that
    // follows the key path in the error.
    const struct {
        QList<std::optional<QString>> answers;
        bool opens;
        const char* tried; // in the error when it does not open
    } cases[] = {
        {{server.passphrase()}, true, ""},
        {{QStringLiteral("wrong"), server.passphrase()}, true, ""},
        {{std::nullopt}, false, "(no passphrase given)"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         false,
         "(could not be read: wrong passphrase?)"},
    };
    for (const auto& c : cases) {
        QStringList asked;
        qsizetype next = 0;
        // Answers come in order; past the end of the list the hook returns nullopt.
        session.askPassphrase = [&](const QString& file) -> std::optional<QString> {
            asked << file;
            return c.answers.value(next++, std::nullopt);
        };
        // No password, so only the protected key can log in.
        configure(false);
        if (c.opens) {
            session.open();
            EXPECT_TRUE(session.isOpen());
        } else {
            const QeltoError e = openError();
            EXPECT_EQ(e.category(), ErrorCategory::Refused);
            EXPECT_TRUE(e.text().contains(QStringLiteral("Tried: the key ") + keyFile + u' ' +
                                          QLatin1StringView(c.tried)))
                << e.text().toStdString();
        }
        // The hook is called once per listed answer: twice when a wrong passphrase comes before
        // the right one, once for a nullopt, and three times before three wrong passphrases end
        // the attempt.
        EXPECT_EQ(asked.size(), c.answers.size());
        // The question names the key's path inside the test home.
        EXPECT_EQ(asked.value(0), keyFile);
        // Closed between cases, so each configure() and open() starts fresh.
        session.close();
    }
}

TEST_F(SftpLogin, AgentKeyLogsInFirstAndIsNotAskedWhenTurnedOff) {
    const QString socket = home.dir.path() + QStringLiteral("/agent.sock");
    QProcess agent;
    // -D keeps ssh-agent in the foreground so the QProcess owns it and can kill it; -a puts its
    // socket inside the test home.
    agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), socket});
    ASSERT_TRUE(agent.waitForStarted());
    // The socket file appears only once the agent is listening; waitUntil polls until it does.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(socket); }));
    QProcess add;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), socket);
    add.setProcessEnvironment(env);
    // ssh-add reaches this agent through SSH_AUTH_SOCK and loads the fixture's key.
    add.start(QStringLiteral("ssh-add"), {server.keyFile()});
    ASSERT_TRUE(add.waitForFinished());
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();

    // The session is pointed at the agent through this process's SSH_AUTH_SOCK, so the old value
    // is saved and restored below.
    const bool hadAgent = qEnvironmentVariableIsSet("SSH_AUTH_SOCK");
    const QByteArray before = qgetenv("SSH_AUTH_SOCK");
    qputenv("SSH_AUTH_SOCK", QFile::encodeName(socket));
    configure(false, true);
    // There is no key file and no password, so the agent's key is the only way in.
    session.open();
    EXPECT_TRUE(log.contains(QStringLiteral("Logged in with a key of the SSH agent")));
    session.close();

    // With the agent turned off, and nothing else to offer, the login says what it had.
    configure(false, false);
    // With the agent off, no key and no password, open() fails and the error says nothing was
    // tried.
    const QeltoError e = openError();
    EXPECT_TRUE(e.text().contains(QStringLiteral("Tried: nothing"))) << e.text().toStdString();
    // Restores the variable exactly: the old value if there was one, otherwise unset.
    if (hadAgent)
        qputenv("SSH_AUTH_SOCK", before);
    else
        qunsetenv("SSH_AUTH_SOCK");
    agent.kill();
    agent.waitForFinished();
}
