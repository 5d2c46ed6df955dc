#pragma once

#include <QString>

// The names passwords are kept under in the keyring.

// A server login: "ftp://" user "@" host ":" port, the user percent-encoded (so "@" and ":" in it stay
// apart from the host), the port as a bookmark gives it (empty or no port number means 21).
QString serverPasswordKey(const QString& user, const QString& host, const QString& port);

// The proxy of the "Settings" page: there is one.
QString proxyPasswordKey();
