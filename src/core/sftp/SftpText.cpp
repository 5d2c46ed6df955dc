/*
 * Turns what an SFTP server sends into text for the log and errors, and maps each SFTP status code
 * to a short text with an ErrorCategory. Names are decoded as UTF-8 with control and separator
 * characters replaced, paths are joined against a folder, libssh messages are checked for a
 * timeout and counts get their noun.
 */
#include "core/sftp/SftpText.h"

#include <libssh/sftp.h>

QString sftpPlainText(const QByteArray& serverBytes) {
    QString text = QString::fromUtf8(serverBytes);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029) c = QChar(0xfffd);
    }
    return text;
}

QByteArray sftpJoinPath(const QByteArray& folder, const QByteArray& path) {
    // An empty path yields the folder, an absolute path or an empty folder yields the path, and
    // otherwise one slash joins them, so "/pub/" + "a" and "/pub" + "a" both give "/pub/a".
    if (path.isEmpty()) return folder;
    if (path.startsWith('/') || folder.isEmpty()) return path;
    if (folder.endsWith('/')) return folder + path;
    return folder + '/' + path;
}

bool sftpSaysTimedOut(const QString& sshText) {
    // Both checks ignore case, so "Socket error: Timeout" and "Read timed out" both count.
    return sshText.contains(QStringLiteral("timeout"), Qt::CaseInsensitive) ||
           sshText.contains(QStringLiteral("timed out"), Qt::CaseInsensitive);
}

QString sftpEntriesText(qsizetype count) {
    // Only exactly 1 takes the singular; 0 gives "0 entries".
    return count == 1 ? QStringLiteral("1 entry") : QString::number(count) + QStringLiteral(" entries");
}

SftpStatusMeaning sftpStatusMeaning(int status) {
    const auto meaning = [](const char* text, ErrorCategory category) {
        return SftpStatusMeaning{QLatin1StringView(text), category};
    };
    // Codes without a case, SSH_FX_OK among them, fall to the default and count as Protocol.
    switch (status) {
    // EOF counts as a Protocol failure here; the pipelined read tests for EOF itself before it
    // asks for a meaning.
    case SSH_FX_EOF:
        return meaning("unexpected end of file", ErrorCategory::Protocol);
    case SSH_FX_NO_SUCH_FILE:
        return meaning("no such file or folder", ErrorCategory::Refused);
    case SSH_FX_PERMISSION_DENIED:
        return meaning("permission denied", ErrorCategory::Refused);
    case SSH_FX_FAILURE:
        return meaning("the server refused", ErrorCategory::Refused);
    case SSH_FX_BAD_MESSAGE:
        return meaning("the server did not understand the request", ErrorCategory::Protocol);
    // Both connection states fold into one ConnectionLost meaning.
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return meaning("connection lost", ErrorCategory::ConnectionLost);
    case SSH_FX_OP_UNSUPPORTED:
        return meaning("the server does not support this", ErrorCategory::Refused);
    case SSH_FX_INVALID_HANDLE:
        return meaning("the server lost the file handle", ErrorCategory::Protocol);
    case SSH_FX_NO_SUCH_PATH:
        return meaning("no such path", ErrorCategory::Refused);
    case SSH_FX_FILE_ALREADY_EXISTS:
        return meaning("the name already exists", ErrorCategory::Refused);
    case SSH_FX_WRITE_PROTECT:
        return meaning("the medium is write-protected", ErrorCategory::Refused);
    case SSH_FX_NO_MEDIA:
        return meaning("no medium", ErrorCategory::Refused);
    default:
        return meaning("the server's answer was not understood", ErrorCategory::Protocol);
    }
}
