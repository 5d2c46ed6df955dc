/*
 * Builds the fixed names under which server and proxy passwords are looked up in the keyring.
 */
#include "core/keyring/PasswordKeys.h"

#include <QUrl>

QString serverPasswordKey(const QString& user, const QString& host, const QString& port) {
    bool ok = false;
    const uint number = port.trimmed().toUInt(&ok);
    // A port such as " 0022" gives "22", while "0" or "abc" give "21".
    const QString portText = ok && number >= 1 && number <= 65535 ? QString::number(number) : QStringLiteral("21");
    return QStringLiteral("ftp://") + QString::fromLatin1(QUrl::toPercentEncoding(user)) + u'@' + host.trimmed() +
           u':' + portText;
}

QString proxyPasswordKey() {
    return QStringLiteral("proxy");
}
