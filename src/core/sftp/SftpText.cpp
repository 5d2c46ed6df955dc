#include "core/sftp/SftpText.h"

QString sftpPlainText(const QByteArray& serverBytes) {
    QString text = QString::fromUtf8(serverBytes);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029) c = QChar(0xfffd);
    }
    return text;
}

QByteArray sftpJoinPath(const QByteArray& folder, const QByteArray& path) {
    if (path.isEmpty()) return folder;
    if (path.startsWith('/') || folder.isEmpty()) return path;
    if (folder.endsWith('/')) return folder + path;
    return folder + '/' + path;
}

QString sftpEntriesText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 entry") : QString::number(count) + QStringLiteral(" entries");
}
