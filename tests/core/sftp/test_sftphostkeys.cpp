// Host keys: an unknown one is asked about and kept, a changed one is refused whatever the hooks say.
#include "SshdServer.h"

#include "core/base/Errors.h"

#include <QFileInfo>

using namespace sftptest;

namespace {

// Each test gets a fresh server and home. SetUp only configures, so each test chooses how host-key
// questions are answered before it opens.
class SftpHostKeys : public ::testing::Test {
protected:
    QTemporaryDir served;
    SshdServer server{served.path()};
    TestHome home;
    SftpSession session;
    QStringList asked; // "host fingerprint" per question

    void SetUp() override {
        home.addKey(server.keyFile(), QStringLiteral("id_ed25519"));
        // There is no password and the key is in place, so the host-key step alone decides whether
        // open() succeeds.
        session.configure(server.settings(false), home.options());
    }
    // Installs a hook that records each question as "host fingerprint" and always gives the same
    // answer.
    void answer(bool accept) {
        session.acceptUnknownHostKey = [this, accept](const QString& host, const QString& fingerprint) {
            asked << host + u' ' + fingerprint;
            return accept;
        };
    }
    QString entryFor(const SshdServer& s, const QString& key) const {
        return QStringLiteral("[127.0.0.1]:") + QString::number(s.port()) + u' ' + key + u'\n';
    }
    // A missing file reads as empty.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
};

} // namespace

TEST_F(SftpHostKeys, UnknownKeyAcceptedIsKeptPrivatelyAndKnownNextTime) {
    answer(true);
    session.open();
    // Exactly one question is asked, naming the bare address without a port, and the session
    // reports the fixture's fingerprint.
    EXPECT_EQ(asked, QStringList{QStringLiteral("127.0.0.1 ") + server.fingerprint()});
    EXPECT_EQ(session.hostKeyFingerprint(), server.fingerprint());
    // The accepted key goes into the session's own known-hosts file, not ~/.ssh, as exactly one
    // entryFor line.
    EXPECT_EQ(QString::fromUtf8(read(home.knownHosts())), entryFor(server, server.hostKey()));
    EXPECT_EQ(QFileInfo(home.knownHosts()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadUser | QFileDevice::WriteUser);
    session.close();

    // With no hook at all, the second open still succeeds, so the key is now found in the kept
    // file and the count of questions stays at 1.
    session.acceptUnknownHostKey = nullptr;
    session.open();
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(SftpHostKeys, UnknownKeyNotAcceptedIsRefusedAndNotKept) {
    // The first round has no hook and the second has one that refuses. Both must throw Refused
    // naming the fingerprint and write nothing. Only the second round can add to `asked`.
    for (bool withHook : {false, true}) {
        session.acceptUnknownHostKey = nullptr;
        if (withHook) answer(false);
        try {
            session.open();
            ADD_FAILURE() << "an unknown key got through";
        } catch (const QeltoError& e) {
            EXPECT_EQ(e.category(), ErrorCategory::Refused);
            EXPECT_TRUE(e.text().contains(server.fingerprint())) << e.text().toStdString();
        }
        EXPECT_FALSE(session.isOpen());
        EXPECT_FALSE(QFile::exists(home.knownHosts()));
    }
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(SftpHostKeys, KeyInTheUsersKnownHostsIsTrustedAndThatFileLeftAlone) {
    const QString users = home.sshFolder() + QStringLiteral("/known_hosts");
    answer(false);
    // The same check runs with a plain host entry and then a hashed one.
    for (bool hashed : {false, true}) {
        write(users, entryFor(server, server.hostKey()));
        // OpenSSH keeps host names hashed when HashKnownHosts is on, as Debian has it.
        if (hashed) {
            // ssh-keygen -H rewrites the host names in place into the "|1|" hashed form; the
            // session must still match them.
            ASSERT_EQ(shell(QStringLiteral("ssh-keygen -q -H -f '%1' >/dev/null 2>&1").arg(users)), 0);
        }
        const QByteArray before = read(users);
        ASSERT_EQ(before.startsWith("|1|"), hashed);
        session.open();
        session.close();
        // Opening and closing must not rewrite the user's file; it is compared byte for byte.
        EXPECT_EQ(read(users), before);
    }
    // answer(false) would have refused any question. No questions and no session file show the key
    // was found, not asked about.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFile::exists(home.knownHosts()));
}

TEST_F(SftpHostKeys, ChangedKeyIsRefusedNamingBothFingerprintsWithoutAsking) {
    // The key kept for this server's address is another server's: to the client, the key changed.
    QTemporaryDir otherServed;
    // A second server supplies a real but different key to store under this server's address.
    const SshdServer other(otherServed.path());
    const QString kept = entryFor(server, other.hostKey());
    // Runs once with the old key in the session's file and once in the user's ~/.ssh/known_hosts.
    // Both files are removed each round, so only one holds it.
    for (const QString& file :
         QStringList{home.knownHosts(), home.sshFolder() + QStringLiteral("/known_hosts")}) {
        QFile::remove(home.knownHosts());
        QFile::remove(home.sshFolder() + QStringLiteral("/known_hosts"));
        QDir().mkpath(QFileInfo(file).path());
        write(file, kept);
        // The user's file hashed, as OpenSSH writes it on Debian.
        if (file != home.knownHosts()) {
            ASSERT_EQ(shell(QStringLiteral("ssh-keygen -q -H -f '%1' >/dev/null 2>&1").arg(file)), 0);
        }
        const QByteArray before = read(file);
        // The hook would accept, but a changed key must be refused without the hook being called.
        answer(true);
        try {
            session.open();
            ADD_FAILURE() << "a changed key got through";
        } catch (const QeltoError& e) {
            EXPECT_EQ(e.category(), ErrorCategory::Refused);
            EXPECT_TRUE(e.text().contains(QStringLiteral("HAS CHANGED"))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(other.fingerprint())) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(server.fingerprint())) << e.text().toStdString();
            // The kept key's fingerprint comes before the offered one in the message.
            EXPECT_LT(e.text().indexOf(other.fingerprint()), e.text().indexOf(server.fingerprint()));
        }
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_FALSE(session.isOpen());
        // The file holding the old key is left exactly as it was.
        EXPECT_EQ(read(file), before);
    }
}
