#pragma once

#include "core/base/Errors.h"

#include <QByteArray>
#include <QString>

// Texts of the SFTP log and errors. Whatever the server chose (names, messages) is shown as plain
// text: UTF-8 where it decodes, control characters replaced, so a name cannot break or fake a log line.
QString sftpPlainText(const QByteArray& serverBytes);

// "/pub" + "a" -> "/pub/a"; an absolute `path` stays as it is; an empty one is `folder` itself.
QByteArray sftpJoinPath(const QByteArray& folder, const QByteArray& path);

// Whether an error text of libssh says that a wait ran out.
bool sftpSaysTimedOut(const QString& sshText);

// A count with its noun: "1 entry", "12 entries".
QString sftpEntriesText(qsizetype count);

// What a status code of the file service says, and what kind of failure it is.
struct SftpStatusMeaning {
    QString text;
    ErrorCategory category;
};
SftpStatusMeaning sftpStatusMeaning(int status);
