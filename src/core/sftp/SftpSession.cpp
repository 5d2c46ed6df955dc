/*
 * Opens and closes the SSH connection and its file service, and runs the folder and file
 * operations on it. Each operation first calls requireOpen(), which throws when the session is
 * closed, broken or cancelled. It then holds a watch for its own scope, resolves the path against
 * m_folder, logs the request as sent and makes one libssh call. When that call fails it goes to
 * fail(), which picks a message and an error category from the watchdog, the cancel flag, the
 * connection state and the sftp status. m_broken marks a connection that no later call may use
 * until close() resets it.
 */
#include "core/sftp/SftpSession.h"

#include "core/base/Errors.h"
#include "core/remote/ModeText.h"
#include "core/sftp/SftpText.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <memory>
#include <sys/stat.h>

namespace {

// The most a folder's listing may take, counted as its lines would: the limit of FTP listings.
constexpr qint64 mostListed = 256 * 1024 * 1024;

// A path as the log and errors show it.
QString shown(const QByteArray& path) {
    // Used only for log lines and error texts; libssh always gets the raw bytes.
    return sftpPlainText(path);
}

// These deleters let std::unique_ptr close a directory and free attributes on every exit,
// including the throws of fail() and refuse().
struct DirCloser {
    void operator()(sftp_dir_struct* dir) const { sftp_closedir(dir); }
};
struct AttributesFree {
    void operator()(sftp_attributes_struct* attributes) const { sftp_attributes_free(attributes); }
};
using Attributes = std::unique_ptr<sftp_attributes_struct, AttributesFree>;

// Size, mode and time are set only when the server's flags say they were sent; otherwise
// RemoteEntry keeps its own initial values.
RemoteEntry entryOf(const sftp_attributes_struct& a) {
    RemoteEntry entry;
    entry.name = QByteArray(a.name);
    switch (a.type) {
    case SSH_FILEXFER_TYPE_REGULAR:
        entry.kind = RemoteEntry::Kind::File;
        break;
    case SSH_FILEXFER_TYPE_DIRECTORY:
        entry.kind = RemoteEntry::Kind::Folder;
        break;
    case SSH_FILEXFER_TYPE_SYMLINK:
        entry.kind = RemoteEntry::Kind::Link;
        break;
    default:
        entry.kind = RemoteEntry::Kind::Other;
        break;
    }
    if (a.flags & SSH_FILEXFER_ATTR_SIZE) entry.size = qint64(a.size);
    // Keeps only the permission, setuid, setgid and sticky bits; for example, permissions 0100644
    // give mode 0644.
    if (a.flags & SSH_FILEXFER_ATTR_PERMISSIONS) entry.mode = int(a.permissions & 07777);
    if (a.flags & SSH_FILEXFER_ATTR_ACMODTIME)
        entry.time = QDateTime::fromSecsSinceEpoch(qint64(a.mtime), Qt::UTC);
    return entry;
}

} // namespace

SftpSession::SftpSession(QObject* parent) : RemoteSession(parent) {}

// Closing here frees the libssh handles of a session that is still open.
SftpSession::~SftpSession() {
    close();
}

// Only stores the values; no connection is made here.
void SftpSession::configure(const ConnectionSettings& settings, const SftpOptions& options) {
    m_settings = settings;
    m_options = options;
}

void SftpSession::open() {
    // A repeated open() drops the earlier connection first.
    close();
    // Any failure below closes the half-made connection and rethrows, so a failed open() leaves
    // the session closed.
    try {
        connectSocket();
        checkHostKey();
        // Watched from here: the host key question above may rightly take the user a while.
        const SftpWatched watch = watched();
        authenticate();
        m_sftp = sftp_new(m_ssh);
        if (!m_sftp || sftp_init(m_sftp) != SSH_OK) fail(QStringLiteral("Could not start the file service"));
        sent(QStringLiteral("REALPATH ."));
        // The home folder is the server's canonical form of "."; it becomes m_folder, the base
        // that resolve() joins relative paths to.
        const std::unique_ptr<char, decltype(&ssh_string_free_char)> home(sftp_canonicalize_path(m_sftp, "."),
                                                                          ssh_string_free_char);
        if (!home) fail(QStringLiteral("Could not find the home folder"));
        m_folder = QByteArray(home.get());
        received(sftpPlainText(m_folder));
    } catch (...) {
        close();
        throw;
    }
}

bool SftpSession::isOpen() const {
    // m_broken can be set while the socket still reports connected, after a timeout or a cut, so
    // it is checked as well.
    return m_sftp && !m_broken && ssh_is_connected(m_ssh);
}

void SftpSession::close() {
    // The file service is freed before the SSH session it runs on. Both pointers are nulled, so a
    // second close() does nothing.
    if (m_sftp) sftp_free(m_sftp);
    m_sftp = nullptr;
    if (m_ssh) {
        // A broken connection is freed without a disconnect exchange.
        if (!m_broken && ssh_is_connected(m_ssh)) ssh_disconnect(m_ssh);
        ssh_free(m_ssh);
    }
    m_ssh = nullptr;
    m_broken = false;
    m_folder.clear();
}

void SftpSession::cancel() {
    // The flag is seen between steps by throwIfCancelled(), and the watchdog lets a blocking
    // libssh call be cut as well. The flag stays set until clearCancel().
    m_cancel.store(true);
    m_watchdog.cancelRequested();
}

SftpWatched SftpSession::watched() {
    // The watch lasts as long as the caller keeps the returned object, with the settings'
    // readTimeout as its limit.
    return SftpWatched(m_watchdog, ssh_get_fd(m_ssh), m_settings.readTimeout);
}

sftp_session_struct* SftpSession::requireOpen(const char* operation) {
    if (!isOpen()) {
        // Read before close() resets it, so the text can say, for example, "List: the connection
        // was lost" rather than "List: not connected".
        const bool lost = m_broken;
        close();
        throw QeltoError(QLatin1StringView(operation) + (lost ? QStringLiteral(": the connection was lost")
                                                              : QStringLiteral(": not connected")),
                         ErrorCategory::ConnectionLost);
    }
    throwIfCancelled();
    // Clears the status left by an earlier call, so that fail() reads only what this operation's
    // call set.
    m_sftp->errnum = SSH_FX_OK;
    return m_sftp;
}

void SftpSession::throwIfCancelled() {
    if (!m_cancel.load()) return;
    refuse(QStringLiteral("Operation aborted."), ErrorCategory::Aborted);
}

QByteArray SftpSession::resolve(const QByteArray& path) const {
    // Paths reach libssh as C strings through constData(), where a NUL byte would cut them short.
    if (path.contains('\0'))
        throw QeltoError(QStringLiteral("A path holds a NUL byte"), ErrorCategory::General);
    return sftpJoinPath(m_folder, path);
}

void SftpSession::sent(const QString& text) {
    emit logLine(RemoteLogKind::Sent, text);
}

void SftpSession::received(const QString& text) {
    emit logLine(RemoteLogKind::Received, text);
}

void SftpSession::fail(const QString& what) {
    QString reason;
    ErrorCategory category;
    // Still connected means the SSH session is up and, once the file service exists, its channel
    // is neither closed nor at its end.
    const bool connected =
        m_ssh && ssh_is_connected(m_ssh) &&
        (!m_sftp || (!ssh_channel_is_closed(m_sftp->channel) && !ssh_channel_is_eof(m_sftp->channel)));
    const int status = m_sftp ? sftp_get_error(m_sftp) : SSH_FX_OK;
    const QString sshText = m_ssh ? sftpPlainText(QByteArray(ssh_get_error(m_ssh))) : QString();
    const SftpWatchdog::Fired cut = m_watchdog.fired();
    // The watchdog is asked first, because a connection it cut also looks disconnected and would
    // otherwise be reported as lost.
    if (cut == SftpWatchdog::Fired::Timeout) {
        reason = QStringLiteral("the server did not answer in time");
        category = ErrorCategory::Timeout;
        m_broken = true;
    } else if (cut == SftpWatchdog::Fired::Cancel) {
        reason = QStringLiteral("Operation aborted.");
        category = ErrorCategory::Aborted;
        m_broken = true;
    } else if (m_cancel.load()) {
        reason = QStringLiteral("Operation aborted.");
        category = ErrorCategory::Aborted;
    } else if (!connected || ssh_get_error_code(m_ssh) == SSH_FATAL) {
        const bool timedOut = sftpSaysTimedOut(sshText);
        // An error text that says "timed out" counts as a timeout only while the connection is
        // still up; otherwise it is a lost connection.
        category = timedOut && connected ? ErrorCategory::Timeout : ErrorCategory::ConnectionLost;
        reason = category == ErrorCategory::Timeout ? QStringLiteral("the server did not answer in time")
                                                    : QStringLiteral("connection lost");
        if (!sshText.isEmpty()) reason += QStringLiteral(" (") + sshText + u')';
        m_broken = true;
    } else if (status != SSH_FX_OK) {
        const SftpStatusMeaning meaning = sftpStatusMeaning(status);
        reason = meaning.text;
        category = meaning.category;
        if (category == ErrorCategory::ConnectionLost) m_broken = true;
    } else {
        reason = sshText.isEmpty() ? QStringLiteral("failed") : sshText;
        category = ErrorCategory::Protocol;
    }
    // An abort stands alone, without the operation's name in front.
    refuse(category == ErrorCategory::Aborted ? reason : what + QStringLiteral(": ") + reason, category);
}

void SftpSession::refuse(const QString& text, ErrorCategory category) {
    emit logLine(RemoteLogKind::Error, text);
    throw QeltoError(text, category);
}

QByteArray SftpSession::currentFolder() {
    // Makes no round trip; it returns the folder kept since open() or the last changeFolder().
    requireOpen("Current folder");
    return m_folder;
}

void SftpSession::changeFolder(const QByteArray& path) {
    sftp_session_struct* sftp = requireOpen("Change folder");
    const SftpWatched watch = watched();
    const QByteArray target = resolve(path);
    sent(QStringLiteral("REALPATH ") + shown(target));
    const std::unique_ptr<char, decltype(&ssh_string_free_char)> real(
        sftp_canonicalize_path(sftp, target.constData()), ssh_string_free_char);
    // The path is made canonical first and then checked with a stat, because a canonical path can
    // name a file. m_folder changes only after both checks pass, so a failure leaves the folder as
    // it was.
    if (!real) fail(QStringLiteral("Could not change to ") + shown(target));
    const QByteArray folder(real.get());
    sent(QStringLiteral("STAT ") + shown(folder));
    const Attributes attributes(sftp_stat(sftp, folder.constData()));
    if (!attributes) fail(QStringLiteral("Could not change to ") + shown(folder));
    if (attributes->type != SSH_FILEXFER_TYPE_DIRECTORY) {
        const QString text =
            QStringLiteral("Could not change to ") + shown(folder) + QStringLiteral(": not a folder");
        refuse(text, ErrorCategory::Refused);
    }
    m_folder = folder;
    received(shown(folder));
}

QList<RemoteEntry> SftpSession::list(const QByteArray& folder) {
    sftp_session_struct* sftp = requireOpen("List");
    const SftpWatched watch = watched();
    const QByteArray path = resolve(folder);
    sent(QStringLiteral("OPENDIR ") + shown(path));
    const std::unique_ptr<sftp_dir_struct, DirCloser> dir(sftp_opendir(sftp, path.constData()));
    if (!dir) fail(QStringLiteral("Could not list ") + shown(path));
    QList<RemoteEntry> entries;
    QList<qsizetype> links;
    // Each entry adds its name's length plus 64, counting "." and ".." too; a 10-byte name adds
    // 74.
    qint64 listed = 0; // about what the folder's listing lines would take
    while (true) {
        throwIfCancelled();
        const Attributes attributes(sftp_readdir(sftp, dir.get()));
        // A null entry means either the end or an error; sftp_dir_eof() below tells the two apart.
        if (!attributes) break;
        const QByteArray name(attributes->name);
        // A server that lists without end is cut off where an FTP listing would be.
        listed += name.size() + 64;
        if (listed > mostListed) refuse(QStringLiteral("Listing too large"), ErrorCategory::Protocol);
        if (name == "." || name == "..") continue;
        // The size before the append is the index the link entry gets.
        if (attributes->type == SSH_FILEXFER_TYPE_SYMLINK) links.append(entries.size());
        entries.append(entryOf(*attributes));
    }
    if (!sftp_dir_eof(dir.get())) fail(QStringLiteral("Could not list ") + shown(path));
    // Link targets are read only after the listing has ended, one round trip per link.
    for (qsizetype i : links) {
        throwIfCancelled();
        const QByteArray linkPath = sftpJoinPath(path, entries[i].name);
        const std::unique_ptr<char, decltype(&ssh_string_free_char)> target(
            sftp_readlink(sftp, linkPath.constData()), ssh_string_free_char);
        // A link the server will not read still lists; it just has no target.
        if (target) entries[i].linkTarget = QByteArray(target.get());
        // A failed readlink stops the listing only when the connection has gone or the watchdog
        // has fired.
        if (!target && (!isOpen() || m_watchdog.fired() != SftpWatchdog::Fired::No))
            fail(QStringLiteral("Could not list ") + shown(path));
    }
    received(sftpEntriesText(entries.size()));
    return entries;
}

void SftpSession::makeFolder(const QByteArray& path) {
    sftp_session_struct* sftp = requireOpen("Make folder");
    const SftpWatched watch = watched();
    const QByteArray target = resolve(path);
    sent(QStringLiteral("MKDIR ") + shown(target));
    // New folders are always asked for with mode 0755.
    if (sftp_mkdir(sftp, target.constData(), 0755) != SSH_OK)
        fail(QStringLiteral("Could not make the folder ") + shown(target));
    received(QStringLiteral("Folder made"));
}

void SftpSession::removeFolder(const QByteArray& path) {
    sftp_session_struct* sftp = requireOpen("Remove folder");
    const SftpWatched watch = watched();
    const QByteArray target = resolve(path);
    sent(QStringLiteral("RMDIR ") + shown(target));
    if (sftp_rmdir(sftp, target.constData()) != SSH_OK)
        fail(QStringLiteral("Could not remove the folder ") + shown(target));
    received(QStringLiteral("Folder removed"));
}

void SftpSession::remove(const QByteArray& path) {
    sftp_session_struct* sftp = requireOpen("Remove");
    const SftpWatched watch = watched();
    const QByteArray target = resolve(path);
    sent(QStringLiteral("REMOVE ") + shown(target));
    if (sftp_unlink(sftp, target.constData()) != SSH_OK)
        fail(QStringLiteral("Could not remove ") + shown(target));
    received(QStringLiteral("Removed"));
}

void SftpSession::rename(const QByteArray& from, const QByteArray& to) {
    sftp_session_struct* sftp = requireOpen("Rename");
    const SftpWatched watch = watched();
    const QByteArray source = resolve(from);
    const QByteArray target = resolve(to);
    sent(QStringLiteral("RENAME ") + shown(source) + u' ' + shown(target));
    if (sftp_rename(sftp, source.constData(), target.constData()) != SSH_OK)
        fail(QStringLiteral("Could not rename ") + shown(source) + QStringLiteral(" to ") + shown(target));
    received(QStringLiteral("Renamed"));
}

void SftpSession::changeMode(const QByteArray& path, int mode) {
    sftp_session_struct* sftp = requireOpen("Change mode");
    const SftpWatched watch = watched();
    const QByteArray target = resolve(path);
    const QString octal = octalText(mode);
    sent(QStringLiteral("SETSTAT ") + shown(target) + QStringLiteral(" mode ") + octal);
    // File type bits in `mode` are dropped, so only 07777 goes to the server; the same octal text
    // is used in both log lines.
    if (sftp_chmod(sftp, target.constData(), mode_t(mode & 07777)) != SSH_OK)
        fail(QStringLiteral("Could not change the mode of ") + shown(target));
    received(QStringLiteral("Mode ") + octal);
}
