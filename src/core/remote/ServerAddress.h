#pragma once

#include "core/remote/RemoteSession.h"

#include <QString>
#include <optional>

// The connect bar's protocol choice, in its order, and what each one is called there.
QString protocolName(RemoteProtocol protocol);
std::optional<RemoteProtocol> protocolNamed(const QString& name);

// The port a protocol listens on unless another is typed: 21 for FTP and explicit FTPS, 990 for implicit
// FTPS, 22 for SFTP.
quint16 standardPort(RemoteProtocol protocol);

// An address as typed into the connect bar: a bare host ("example.org", "[::1]"), or one with a scheme,
// user, port and path ("sftp://me@example.org:2222/pub"). The scheme chooses the protocol: ftp, ftps
// (implicit TLS), ftpes (explicit TLS) or sftp, in any letter case.
struct ServerAddress {
    std::optional<RemoteProtocol> protocol; // none: no scheme was typed
    QString host;                           // an IPv6 address without its brackets
    std::optional<quint16> port;            // none: not typed
    QString user;                           // empty: not typed
    QString path;                           // empty: not typed; else absolute
};

// Throws QeltoError with a text that names what is wrong: an unknown scheme, no host, a port that is no
// number from 1 to 65535, blanks or control characters in the host.
ServerAddress parseServerAddress(const QString& typed);
