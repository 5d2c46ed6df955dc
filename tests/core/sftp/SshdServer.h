#pragma once

// OpenSSH's sshd as the tests' SFTP server: tests/fixtures/sshd_server.py runs the binary scripts/test
// unpacks into the build folder, on 127.0.0.1 and a free port, its file service starting in `root`.
// As root the login has a password too; as anyone else only keys (see the fixture).

#include "core/ftp/ConnectionSettings.h"
#include "core/sftp/SftpSession.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace sftptest {

class SshdServer : public testsupport::ServerProcess {
public:
    explicit SshdServer(const QString& root) {
        start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(QELTO_FIXTURES_DIR "/sshd_server.py"), QStringLiteral("--root"), root,
               QStringLiteral("--sshd"),
               QStringLiteral(QELTO_BINARY_DIR "/test-servers/openssh-server/usr/sbin/sshd")});
    }

    // The words after "<tag> " on the fixture's line of that tag.
    QStringList line(const char* tag) const {
        for (const QString& l : output().split(u'\n')) {
            QStringList words = l.trimmed().split(u' ');
            if (words.size() > 1 && words[0] == QLatin1StringView(tag)) return words.mid(1);
        }
        return {};
    }
    QString user() const { return line("LOGIN").value(0); }
    QString password() const { return line("LOGIN").value(1) == u"-" ? QString() : line("LOGIN").value(1); }
    bool hasPassword() const { return !password().isEmpty(); }
    QString keyFile() const { return line("KEY").value(0); }
    QString passKeyFile() const { return line("PASSKEY").value(0); }
    QString passphrase() const { return line("PASSKEY").value(1); }
    // "ssh-ed25519 AAAA..."
    QString hostKey() const { return line("HOSTKEY").join(u' '); }
    QString fingerprint() const { return line("FINGERPRINT").value(0); }

    ConnectionSettings settings(bool withPassword = true) const {
        ConnectionSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port();
        s.user = user();
        if (withPassword) s.password = password();
        s.readTimeout = 20000;
        return s;
    }

    // Sends `signal` to every process below the listener: each is one connection's sshd.
    void signalSessions(int signal) const {
        const QList<int> pids = below(line("PID").value(0).toInt());
        for (int pid : pids)
            ::kill(pid, signal);
    }

private:
    static QList<int> below(int pid) {
        QList<int> found;
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (!children.open(QIODevice::ReadOnly)) return found;
        for (const QByteArray& child : children.readAll().split(' ')) {
            if (child.trimmed().isEmpty()) continue;
            const int c = child.trimmed().toInt();
            found << c << below(c);
        }
        return found;
    }
};

// A home of its own for a test: an empty ~/.ssh, Qelto's known-hosts file (not there yet) and no agent.
struct TestHome {
    QTemporaryDir dir;
    QString sshFolder() const { return dir.path() + QStringLiteral("/ssh"); }
    QString knownHosts() const { return dir.path() + QStringLiteral("/data/known_hosts"); }
    SftpOptions options() const {
        QDir().mkpath(sshFolder());
        return {knownHosts(), sshFolder(), false};
    }
    // Puts a key pair into ~/.ssh under `name` (id_ed25519, ...).
    void addKey(const QString& keyFile, const QString& name) const {
        QDir().mkpath(sshFolder());
        ASSERT_TRUE(QFile::copy(keyFile, sshFolder() + u'/' + name));
        ASSERT_TRUE(QFile::copy(keyFile + QStringLiteral(".pub"),
                                sshFolder() + u'/' + name + QStringLiteral(".pub")));
    }
};

// Runs a shell command; its exit code.
inline int shell(const QString& command) {
    return std::system(command.toLocal8Bit().constData());
}

// The same path as the server sees it (the temporary folder may sit under a link).
inline QByteArray serverPath(const QString& local) {
    return QFile::encodeName(QDir(local).canonicalPath());
}

} // namespace sftptest
