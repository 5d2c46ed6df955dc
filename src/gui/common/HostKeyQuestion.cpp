/*
 * Shows the two modal questions an SftpSession can put through its callbacks: whether to trust an
 * unknown host key, and the passphrase of a key file. setUserQuestions installs both callbacks on
 * a session, tied to a parent widget.
 */
#include "gui/common/HostKeyQuestion.h"

#include "core/sftp/SftpSession.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

bool askToTrustHostKey(QWidget* parent, const QString& host, const QString& fingerprint) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Qelto"),
                    QStringLiteral("The server %1 is not known yet. Its host key has the fingerprint\n\n%2\n\n"
                                   "Compare it with the one the server's owner gave you. Trust this key, keep "
                                   "it and connect?")
                        .arg(host, fingerprint),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("HostKeyQuestion"));
    // Plain text keeps a host name or fingerprint from being read as markup.
    box.setTextFormat(Qt::PlainText);
    // No is both the default and the escape button, so Enter or Esc declines the key.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> askKeyPassphrase(QWidget* parent, const QString& keyFile) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PassphraseQuestion"));
    dialog.setWindowTitle(QStringLiteral("Qelto"));
    dialog.setLabelText(QStringLiteral("Passphrase of the key %1:").arg(keyFile));
    dialog.setTextEchoMode(QLineEdit::Password);
    // Cancelling gives nullopt; an accepted empty field gives an empty string, which is a
    // different answer.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

void setUserQuestions(SftpSession& session, QWidget* parent) {
    // The QPointer turns null once the widget is destroyed; the callbacks then decline (false or
    // nullopt) without opening a dialog.
    QPointer<QWidget> owner(parent);
    session.acceptUnknownHostKey = [owner](const QString& host, const QString& fingerprint) {
        return owner && askToTrustHostKey(owner, host, fingerprint);
    };
    session.askPassphrase = [owner](const QString& keyFile) -> std::optional<QString> {
        if (!owner) return std::nullopt;
        return askKeyPassphrase(owner, keyFile);
    };
}
