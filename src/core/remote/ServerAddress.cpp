/*
 * Maps each RemoteProtocol to its display name, URL scheme and default port through one table, and
 * parses what a user types as a server address into protocol, user, host, port and path.
 * parseServerAddress peels the text from the outside in: scheme, then path, then user, then host
 * and port. A malformed address is refused with a QeltoError that quotes the typed text.
 */
#include "core/remote/ServerAddress.h"

#include "core/base/Errors.h"

#include <QUrl>

namespace {

struct ProtocolText {
    RemoteProtocol protocol;
    const char* name;
    const char* scheme;
    quint16 port;
};

// protocolNamed matches names without regard to case, and parseServerAddress matches schemes after
// lowering them. An unknown protocol value falls back to the first row.
constexpr ProtocolText protocols[] = {
    {RemoteProtocol::Ftp, "FTP", "ftp", 21},
    {RemoteProtocol::FtpsExplicit, "FTPS explicit", "ftpes", 21},
    {RemoteProtocol::FtpsImplicit, "FTPS implicit", "ftps", 990},
    {RemoteProtocol::Sftp, "SFTP", "sftp", 22},
};

const ProtocolText& textOf(RemoteProtocol protocol) {
    for (const ProtocolText& p : protocols)
        if (p.protocol == protocol) return p;
    return protocols[0];
}

[[noreturn]] void refuse(const QString& typed, const QString& why) {
    throw QeltoError(QStringLiteral("\"%1\" is not a server address: %2").arg(typed, why));
}

} // namespace

QString protocolName(RemoteProtocol protocol) {
    return QString::fromLatin1(textOf(protocol).name);
}

std::optional<RemoteProtocol> protocolNamed(const QString& name) {
    for (const ProtocolText& p : protocols)
        if (name.trimmed().compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return p.protocol;
    return std::nullopt;
}

quint16 standardPort(RemoteProtocol protocol) {
    return textOf(protocol).port;
}

ServerAddress parseServerAddress(const QString& typed) {
    const QString text = typed.trimmed();
    ServerAddress address;
    QString rest = text;
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    if (schemeEnd >= 0) {
        const QString scheme = text.left(schemeEnd).toLower();
        for (const ProtocolText& p : protocols)
            if (scheme == QLatin1String(p.scheme)) address.protocol = p.protocol;
        // An unknown scheme refuses the address; without "://" the protocol stays unset.
        if (!address.protocol) refuse(text, QStringLiteral("Qelto speaks ftp, ftps, ftpes and sftp"));
        rest = text.mid(schemeEnd + 3);
    }
    // The path from the first "/" on; the user up to the last "@" before it.
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        address.path = QUrl::fromPercentEncoding(rest.mid(slash).toUtf8());
        rest.truncate(slash);
    }
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0) {
        // Taking the last "@" lets a user name hold "@" unescaped: "a@b@host" gives user "a@b" and
        // host "host". Percent escapes in the user are undone as well.
        address.user = QUrl::fromPercentEncoding(rest.left(at).toUtf8());
        rest = rest.mid(at + 1);
    }
    QString portText;
    bool portTyped = false;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) refuse(text, QStringLiteral("the \"[\" of its IPv6 address is not closed"));
        address.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':')) refuse(text, QStringLiteral("only a port may follow the \"]\""));
            portText = after.mid(1);
            portTyped = true;
        }
    } else if (rest.count(u':') == 1) {
        address.host = rest.section(u':', 0, 0);
        portText = rest.section(u':', 1);
        portTyped = true;
    } else {
        address.host = rest; // a host name, or a bare IPv6 address (which has no port)
    }
    if (address.host.isEmpty()) refuse(text, QStringLiteral("it names no host"));
    for (const QChar c : address.host)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            refuse(text, QStringLiteral("its host holds a blank or a control character"));
    if (portTyped) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // Only a typed port is checked and stored; otherwise address.port is left untouched.
        if (!ok || port == 0 || port > 65535) refuse(text, QStringLiteral("its port must be a number from 1 to 65535"));
        address.port = static_cast<quint16>(port);
    }
    return address;
}
