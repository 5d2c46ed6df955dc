// Connecting: the socket, the server's host key and the login.
#include "core/sftp/SftpSession.h"

#include "core/base/DataFolder.h"
#include "core/base/Errors.h"
#include "core/sftp/SftpText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Frees a libssh key with ssh_key_free whenever its Key leaves scope, including when an exception
// leaves the function.
struct KeyFree {
    void operator()(ssh_key_struct* key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<ssh_key_struct, KeyFree>;

// The SHA256 fingerprint as libssh formats it, or an empty text when the hash cannot be made; the
// raw hash and the formatted text are each freed by their own libssh function.
QString fingerprintOf(ssh_key_struct* key) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) return {};
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    const QString fingerprint = QString::fromLatin1(text);
    ssh_string_free_char(text);
    return fingerprint;
}

QString keyTypeOf(ssh_key_struct* key) {
    return QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
}

// The fingerprint and type of the first key that `files` keep for `host` ("[host]:port" off port 22),
// preferring one of `type`: the key a changed one replaces.
QString keptKeyText(const QStringList& files, const QByteArray& host, int type) {
    // The files are read line by line here because ssh_session_is_known_server only reports that
    // the key changed; an entry of the offered type is returned at once, otherwise the first
    // matching entry of any type, otherwise an empty text.
    QString found;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        while (!file.atEnd()) {
            // Each read takes at most 64 KiB of a line, so a damaged file cannot make one line
            // grow without bound.
            const QByteArray line = file.readLine(64 * 1024).trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            ssh_knownhosts_entry* parsed = nullptr;
            // A line that gives no entry for `host` is skipped; the pointer is passed to
            // ssh_knownhosts_entry_free either way.
            if (ssh_known_hosts_parse_line(host.constData(), line.constData(), &parsed) != SSH_OK ||
                !parsed) {
                ssh_knownhosts_entry_free(parsed);
                continue;
            }
            // Owned from here, so each continue and return below frees the entry.
            const std::unique_ptr<ssh_knownhosts_entry, decltype(&ssh_knownhosts_entry_free)> entry(
                parsed, ssh_knownhosts_entry_free);
            if (!entry->publickey) continue;
            const QString text =
                fingerprintOf(entry->publickey) + QStringLiteral(" (") + keyTypeOf(entry->publickey) + u')';
            // An entry of the offered key's type is the one that key would replace, so it wins
            // over any earlier entry of another type.
            if (ssh_key_type(entry->publickey) == type) return text;
            if (found.isEmpty()) found = text;
        }
    }
    return found;
}

// The key files tried, in order.
const char* const keyFileNames[] = {"id_ed25519", "id_ecdsa", "id_rsa"};

} // namespace

// Creates the libssh session, sets its options from m_settings and m_options, and connects;
// checkHostKey() and authenticate() then work on this m_ssh. A failed connect goes to refuse() as
// Timeout or ConnectionLost.
void SftpSession::connectSocket() {
    static std::once_flag initialised;
    // ssh_init runs once per process, however many sessions connect, even when several threads get
    // here at once.
    std::call_once(initialised, [] { ssh_init(); });

    m_ssh = ssh_new();
    if (!m_ssh) throw QeltoError(QStringLiteral("Could not start an SSH session"), ErrorCategory::General);
    const QByteArray host = m_settings.host.toUtf8();
    const QByteArray user = m_settings.user.toUtf8();
    // Copied into an unsigned int because SSH_OPTIONS_PORT reads its value through a pointer to
    // one.
    const unsigned int port = m_settings.port;
    const QByteArray knownHosts = QFile::encodeName(m_options.knownHostsFile);
    const QByteArray userKnownHosts = QFile::encodeName(m_options.sshFolder + QStringLiteral("/known_hosts"));
    const QByteArray sshFolder = QFile::encodeName(m_options.sshFolder);
    const int no = 0;
    ssh_options_set(m_ssh, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(m_ssh, SSH_OPTIONS_PORT, &port);
    if (!user.isEmpty()) ssh_options_set(m_ssh, SSH_OPTIONS_USER, user.constData());
    // The user's ~/.ssh/config is not Qelto's: what the connection does follows its own settings only.
    ssh_options_set(m_ssh, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(m_ssh, SSH_OPTIONS_SSH_DIR, sshFolder.constData());
    // The first known-hosts file is the one checkHostKey() appends newly accepted keys to.
    ssh_options_set(m_ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    // libssh reads this second file but never writes to it: the user's own known hosts stay as they are.
    ssh_options_set(m_ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, userKnownHosts.constData());
    if (m_settings.readTimeout > 0) {
        // The read timeout is in milliseconds and split for libssh: 2500 gives 2 seconds and
        // 500000 microseconds; 0 or less leaves libssh's own timeout.
        const long seconds = m_settings.readTimeout / 1000;
        const long microseconds = (m_settings.readTimeout % 1000) * 1000;
        ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT, &seconds);
        ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);
    }

    emit logLine(RemoteLogKind::Status, QStringLiteral("Connecting to ") + m_settings.host + u':' +
                                            QString::number(m_settings.port));
    if (ssh_connect(m_ssh) != SSH_OK) {
        const QString said = sftpPlainText(QByteArray(ssh_get_error(m_ssh)));
        // ssh_connect gives one error code for every failure, so the error category is chosen from
        // the message text.
        const bool timedOut = sftpSaysTimedOut(said);
        const QString text = QStringLiteral("Could not connect to ") + m_settings.host + u':' +
                             QString::number(m_settings.port) + QStringLiteral(": ") + said;
        refuse(text, timedOut ? ErrorCategory::Timeout : ErrorCategory::ConnectionLost);
    }
    const char* banner = ssh_get_serverbanner(m_ssh);
    // The server's identification line is logged as received text when the server sent one.
    if (banner) received(sftpPlainText(QByteArray(banner)));
}

// Decides whether the offered host key may be used. A pinned fingerprint must match exactly and
// nothing else is consulted; otherwise the known-hosts state decides, a changed key or a failed
// check is refused, and an unknown key is written to the known-hosts file only after
// acceptUnknownHostKey agrees.
void SftpSession::checkHostKey() {
    ssh_key_struct* offeredKey = nullptr;
    if (ssh_get_server_publickey(m_ssh, &offeredKey) != SSH_OK)
        fail(QStringLiteral("The server showed no host key"));
    const Key offered(offeredKey);
    // Computed first so every log line and message below can show it.
    m_hostKeyFingerprint = fingerprintOf(offered.get());
    const QString where = m_settings.host + u':' + QString::number(m_settings.port);
    // A transfer connection of a job meets the key its browsing connection checked, and no other.
    if (!m_settings.pinnedCertificate.isEmpty()) {
        // The two SHA256 texts are compared exactly; the known-hosts files are not looked at for a
        // pinned connection.
        if (m_hostKeyFingerprint == m_settings.pinnedCertificate) return;
        refuse(QStringLiteral("The host key of ") + where + QStringLiteral(" (") + m_hostKeyFingerprint +
                   QStringLiteral(") is not the one the browsing connection met (") +
                   m_settings.pinnedCertificate + QStringLiteral("); the connection is refused"),
               ErrorCategory::Refused);
    }

    // Looks in both known-hosts files that connectSocket() set.
    const ssh_known_hosts_e state = ssh_session_is_known_server(m_ssh);
    switch (state) {
    case SSH_KNOWN_HOSTS_OK:
        emit logLine(RemoteLogKind::Status,
                     QStringLiteral("Host key ") + m_hostKeyFingerprint + QStringLiteral(" is known"));
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    // OTHER means the host is kept with a key of another type; it is handled like a changed key.
    case SSH_KNOWN_HOSTS_OTHER: {
        // Known-hosts lines name a host off port 22 as "[host]:port", e.g. "[example.org]:2222",
        // and on port 22 as the bare host.
        const QByteArray hostEntry = m_settings.port == 22 ? m_settings.host.toUtf8()
                                                           : '[' + m_settings.host.toUtf8() +
                                                                 "]:" + QByteArray::number(m_settings.port);
        QString keptText =
            keptKeyText({m_options.knownHostsFile, m_options.sshFolder + QStringLiteral("/known_hosts")},
                        hostEntry, ssh_key_type(offered.get()));
        if (keptText.isEmpty()) keptText = QStringLiteral("(not readable)");
        const QString text =
            QStringLiteral("WARNING: THE HOST KEY OF ") + where +
            QStringLiteral(" HAS CHANGED. The key kept for it is ") + keptText +
            QStringLiteral("; the server now shows ") + m_hostKeyFingerprint + QStringLiteral(" (") +
            keyTypeOf(offered.get()) +
            QStringLiteral(
                "). Someone may be listening in on the connection (a man-in-the-middle attack), or the "
                "server's key was replaced. The connection is refused; if the change is expected, remove "
                "the old key from ") +
            m_options.knownHostsFile + QStringLiteral(" or ") + m_options.sshFolder +
            QStringLiteral("/known_hosts.");
        refuse(text, ErrorCategory::Refused);
    }
    // An unknown host leaves the switch for the question below.
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        break;
    case SSH_KNOWN_HOSTS_ERROR:
    default: {
        const QString text = QStringLiteral("Could not check the host key of ") + where +
                             QStringLiteral(": ") + sftpPlainText(QByteArray(ssh_get_error(m_ssh)));
        refuse(text, ErrorCategory::General);
    }
    }

    emit logLine(RemoteLogKind::Status,
                 QStringLiteral("Host key ") + m_hostKeyFingerprint + QStringLiteral(" is unknown"));
    // With no callback set, the key counts as not accepted, so a session that cannot ask never
    // keeps a new key.
    if (!acceptUnknownHostKey || !acceptUnknownHostKey(m_settings.host, m_hostKeyFingerprint)) {
        const QString text = QStringLiteral("The host key of ") + where + QStringLiteral(" (") +
                             m_hostKeyFingerprint + QStringLiteral(") is unknown and was not accepted");
        refuse(text, ErrorCategory::Refused);
    }

    char* line = nullptr;
    if (ssh_session_export_known_hosts_entry(m_ssh, &line) != SSH_OK)
        fail(QStringLiteral("Could not keep the host key"));
    // Trimmed and given one newline, so the appended entry is exactly one line.
    const QByteArray entryLine = QByteArray(line).trimmed() + '\n';
    ssh_string_free_char(line);
    const QString file = m_options.knownHostsFile;
    const QByteArray path = QFile::encodeName(file);
    ForceLocalFolders(QFileInfo(file).absolutePath());
    // Appended with a plain write, so lines kept by another session at the same time are not lost.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // The mode given to open applies only to a new file, so fchmod brings an existing one to 0600
    // as well; a short write counts as a failure.
    const bool written = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, entryLine.constData(), size_t(entryLine.size())) == entryLine.size();
    if (fd >= 0) ::close(fd);
    if (!written) {
        const QString text = QStringLiteral("Could not keep the host key in ") + file;
        refuse(text, ErrorCategory::LocalFile);
    }
    emit logLine(RemoteLogKind::Status,
                 QStringLiteral("Host key ") + m_hostKeyFingerprint + QStringLiteral(" kept in ") + file);
}

// Tries one key file and returns true once logged in with it. When a ".pub" beside it loads, the
// server is first asked whether it would take that key; then the private key is loaded, with a
// passphrase asked for if needed, and offered. Each failure adds its reason to `tried` and returns
// false.
bool SftpSession::tryKeyFile(const QString& file, QStringList& tried) {
    const QByteArray path = QFile::encodeName(file);
    // A key the server would not take is not worth a passphrase question.
    ssh_key_struct* publicKey = nullptr;
    // Without a readable ".pub" the probe is skipped and the private key is loaded directly.
    if (ssh_pki_import_pubkey_file(QByteArray(path + ".pub").constData(), &publicKey) == SSH_OK) {
        const Key owned(publicKey);
        if (ssh_userauth_try_publickey(m_ssh, nullptr, owned.get()) != SSH_AUTH_SUCCESS) {
            tried << QStringLiteral("the key ") + file + QStringLiteral(" (not accepted)");
            return false;
        }
    }
    ssh_key_struct* privateKey = nullptr;
    // Tried with an empty passphrase first, so a key without one loads without a question.
    int imported = ssh_pki_import_privkey_file(path.constData(), "", nullptr, nullptr, &privateKey);
    // At most three questions after the first try: wrong, wrong, right loads on the third, and a
    // third wrong answer ends with "could not be read".
    for (int attempt = 0; imported != SSH_OK && attempt < 3; ++attempt) {
        // The user's answer is no wait on the server.
        m_watchdog.disarm();
        const std::optional<QString> passphrase = askPassphrase ? askPassphrase(file) : std::nullopt;
        // Armed again at once on the session's socket with the read timeout.
        m_watchdog.arm(ssh_get_fd(m_ssh), m_settings.readTimeout);
        if (!passphrase) {
            tried << QStringLiteral("the key ") + file + QStringLiteral(" (no passphrase given)");
            return false;
        }
        imported = ssh_pki_import_privkey_file(path.constData(), passphrase->toUtf8().constData(), nullptr,
                                               nullptr, &privateKey);
    }
    if (imported != SSH_OK) {
        tried << QStringLiteral("the key ") + file +
                     QStringLiteral(" (could not be read: wrong passphrase?)");
        return false;
    }
    const Key owned(privateKey);
    sent(QStringLiteral("Public key ") + file);
    if (ssh_userauth_publickey(m_ssh, nullptr, owned.get()) == SSH_AUTH_SUCCESS) {
        emit logLine(RemoteLogKind::Status, QStringLiteral("Logged in with the key ") + file);
        return true;
    }
    tried << QStringLiteral("the key ") + file + QStringLiteral(" (refused)");
    return false;
}

// Tries in order the "none" method, the SSH agent, the key files in keyFileNames order, then the
// password through the password or keyboard-interactive method, returning on the first success.
// Otherwise a lost connection ends with "Login failed", and a live one with a refusal that lists
// what was tried and what the server takes.
void SftpSession::authenticate() {
    QStringList tried;
    // A server may let "none" in; its refusal also yields the list of methods that
    // ssh_userauth_list reads next.
    int none = ssh_userauth_none(m_ssh, nullptr);
    if (none == SSH_AUTH_SUCCESS) return;
    if (none == SSH_AUTH_ERROR) fail(QStringLiteral("Login failed"));
    const int methods = ssh_userauth_list(m_ssh, nullptr);

    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        // The agent is tried only when SSH_AUTH_SOCK is set, since that is where libssh finds it.
        if (m_options.useAgent && qEnvironmentVariableIsSet("SSH_AUTH_SOCK")) {
            throwIfCancelled();
            sent(QStringLiteral("Public key from the SSH agent"));
            const int agent = ssh_userauth_agent(m_ssh, nullptr);
            if (agent == SSH_AUTH_SUCCESS) {
                emit logLine(RemoteLogKind::Status, QStringLiteral("Logged in with a key of the SSH agent"));
                return;
            }
            // Only an error that dropped the connection ends the login; a refused agent moves on
            // to the key files.
            if (agent == SSH_AUTH_ERROR && !ssh_is_connected(m_ssh)) fail(QStringLiteral("Login failed"));
            tried << QStringLiteral("the SSH agent");
        }
        for (const char* name : keyFileNames) {
            throwIfCancelled();
            const QString file = m_options.sshFolder + u'/' + QLatin1StringView(name);
            // Absent key files are skipped without a note in `tried`.
            if (!QFileInfo::exists(file)) continue;
            if (tryKeyFile(file, tried)) return;
            // A server may close after too many rejected keys; checking here stops further tries
            // on a dead session.
            if (!ssh_is_connected(m_ssh)) fail(QStringLiteral("Login failed"));
        }
    }

    if (!m_settings.password.isEmpty()) {
        throwIfCancelled();
        const QByteArray password = m_settings.password.toUtf8();
        // The password method is used when offered; keyboard-interactive only when it is not.
        if (methods & SSH_AUTH_METHOD_PASSWORD) {
            sent(QStringLiteral("Password for ") + m_settings.user);
            if (ssh_userauth_password(m_ssh, nullptr, password.constData()) == SSH_AUTH_SUCCESS) {
                emit logLine(RemoteLogKind::Status, QStringLiteral("Logged in with the password"));
                return;
            }
            tried << QStringLiteral("the password");
        } else if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
            // A server that asks through keyboard-interactive: one hidden prompt takes the password.
            sent(QStringLiteral("Password for ") + m_settings.user +
                 QStringLiteral(" (keyboard-interactive)"));
            int rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
            // At most five kbdint calls: the first and four rounds. A round with no prompts is
            // answered empty, one hidden prompt gets the password, and several prompts or a shown
            // one end the loop, as they cannot be the password question.
            for (int round = 0; rc == SSH_AUTH_INFO && round < 4; ++round) {
                const int prompts = ssh_userauth_kbdint_getnprompts(m_ssh);
                char echo = 0;
                if (prompts == 1) ssh_userauth_kbdint_getprompt(m_ssh, 0, &echo);
                if (prompts > 1 || echo) break;
                if (prompts == 1) ssh_userauth_kbdint_setanswer(m_ssh, 0, password.constData());
                rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
            }
            if (rc == SSH_AUTH_SUCCESS) {
                emit logLine(RemoteLogKind::Status, QStringLiteral("Logged in with the password"));
                return;
            }
            tried << QStringLiteral("the password (keyboard-interactive)");
        }
    }
    // Checked before blaming the credentials: a dropped connection reports only "Login failed".
    if (!ssh_is_connected(m_ssh)) fail(QStringLiteral("Login failed"));

    QStringList offered;
    // Built from the methods the server listed after "none", e.g. publickey and password give
    // "public key, password".
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) offered << QStringLiteral("public key");
    if (methods & SSH_AUTH_METHOD_PASSWORD) offered << QStringLiteral("password");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE) offered << QStringLiteral("keyboard-interactive");
    if (methods & SSH_AUTH_METHOD_GSSAPI_MIC) offered << QStringLiteral("GSSAPI");
    const QString text =
        QStringLiteral("Login as ") + m_settings.user + QStringLiteral(" failed. Tried: ") +
        (tried.isEmpty() ? QStringLiteral("nothing (no agent, key or password to offer)")
                         : tried.join(QStringLiteral(", "))) +
        QStringLiteral(". The server takes: ") +
        (offered.isEmpty() ? QStringLiteral("nothing offered") : offered.join(QStringLiteral(", "))) + u'.';
    refuse(text, ErrorCategory::Refused);
}
