/*
 * Checks that parseServerAddress splits typed text into protocol, host, port, user and path, and
 * that text which is no address throws a QeltoError whose text names the reason. It also checks
 * that protocolName, protocolNamed and standardPort agree for each protocol. Each case is one
 * table row, and a failing row prints its typed text.
 */
#include "core/base/Errors.h"
#include "core/remote/ServerAddress.h"

#include <gtest/gtest.h>

namespace {

// Turns the UTF-8 table literals into QString, so the rows can stay plain char pointers.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

TEST(ServerAddress, SchemesHostsPortsUsersAndPaths) {
    struct Case {
        const char* typed;
        std::optional<RemoteProtocol> protocol;
        const char* host;
        std::optional<quint16> port;
        const char* user;
        const char* path;
    };
    // The rows cover these rules: blanks around the text are trimmed, and the scheme is read in
    // any letter case. A user's "%40" decodes to "@", and a path's "%20" decodes to a blank. An
    // IPv6 host loses its brackets. A bare "::1" is taken whole as a host, not as a host and a
    // port.
    const Case cases[] = {
        {"example.org", std::nullopt, "example.org", std::nullopt, "", ""},
        {"  example.org:2121 ", std::nullopt, "example.org", 2121, "", ""},
        {"sftp://example.org", RemoteProtocol::Sftp, "example.org", std::nullopt, "", ""},
        {"SFTP://me@example.org:2222/pub/x", RemoteProtocol::Sftp, "example.org", 2222, "me", "/pub/x"},
        {"ftp://a%40b@host/", RemoteProtocol::Ftp, "host", std::nullopt, "a@b", "/"},
        {"ftps://host", RemoteProtocol::FtpsImplicit, "host", std::nullopt, "", ""},
        {"ftpes://host:21", RemoteProtocol::FtpsExplicit, "host", 21, "", ""},
        {"sftp://[::1]:2200/home/a%20b", RemoteProtocol::Sftp, "::1", 2200, "", "/home/a b"},
        {"::1", std::nullopt, "::1", std::nullopt, "", ""},
        {"[fe80::1]", std::nullopt, "fe80::1", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        const ServerAddress a = parseServerAddress(s(c.typed));
        EXPECT_EQ(a.protocol, c.protocol) << c.typed;
        EXPECT_EQ(a.host, s(c.host)) << c.typed;
        EXPECT_EQ(a.port, c.port) << c.typed;
        EXPECT_EQ(a.user, s(c.user)) << c.typed;
        EXPECT_EQ(a.path, s(c.path)) << c.typed;
    }
}

TEST(ServerAddress, WhatIsNoAddressIsRefusedWithItsReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.org", "Qelto speaks ftp, ftps, ftpes and sftp"},
        {"sftp://", "it names no host"},
        {"", "it names no host"},
        {"me@:22", "it names no host"},
        {"host:0", "its port must be a number from 1 to 65535"},
        {"host:65536", "its port must be a number from 1 to 65535"},
        {"host:", "its port must be a number from 1 to 65535"},
        {"sftp://host:22x", "its port must be a number from 1 to 65535"},
        {"[::1", "is not closed"},
        {"[::1]x", "only a port may follow"},
        {"ex ample.org", "a blank or a control character"},
        {"sftp://host\r\nQUIT", "a blank or a control character"},
    };
    for (const auto& [typed, reason] : cases) {
        // A text that parses counts as a failure. Only QeltoError is caught, so any other
        // exception type fails the test. The reason is matched as a part of the message, not the
        // whole of it.
        try {
            parseServerAddress(s(typed));
            ADD_FAILURE() << typed << " was taken";
        } catch (const QeltoError& e) {
            EXPECT_TRUE(e.text().contains(s(reason))) << typed << ": " << e.text().toStdString();
        }
    }
}

TEST(ServerAddress, EachProtocolHasItsNameAndStandardPort) {
    const std::tuple<RemoteProtocol, const char*, quint16> cases[] = {
        {RemoteProtocol::Ftp, "FTP", 21},
        {RemoteProtocol::FtpsExplicit, "FTPS explicit", 21},
        {RemoteProtocol::FtpsImplicit, "FTPS implicit", 990},
        {RemoteProtocol::Sftp, "SFTP", 22},
    };
    for (const auto& [protocol, name, port] : cases) {
        EXPECT_EQ(protocolName(protocol), s(name));
        // The name is lowered first, so protocolNamed must take "ftps explicit" as well as "FTPS
        // explicit".
        EXPECT_EQ(protocolNamed(s(name).toLower()), protocol) << name;
        EXPECT_EQ(standardPort(protocol), port) << name;
    }
    EXPECT_EQ(protocolNamed(QString()), std::nullopt);
    EXPECT_EQ(protocolNamed(s("SCP")), std::nullopt);
}

} // namespace
