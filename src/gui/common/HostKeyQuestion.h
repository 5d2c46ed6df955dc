#pragma once

#include <QString>
#include <optional>

class QWidget;
class SftpSession;

// Asks whether to trust an SSH server's host key that no known-hosts file holds, showing its SHA-256
// fingerprint. "No" is the default and what closing the box answers.
bool askToTrustHostKey(QWidget* parent, const QString& host, const QString& fingerprint);

// Asks for the passphrase of a protected key file; nullopt when the user declines.
std::optional<QString> askKeyPassphrase(QWidget* parent, const QString& keyFile);

// Puts both questions into a session that may ask the user.
void setUserQuestions(SftpSession& session, QWidget* parent);
