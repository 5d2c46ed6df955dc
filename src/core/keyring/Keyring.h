#pragma once

#include "core/keyring/PasswordStore.h"

#include <QObject>

namespace QKeychain {
class Job;
}

// The desktop's keyring, reached through the Secret Service. Its calls answer asynchronously; each
// operation here waits for its answer, dispatching the window's paint and timer events but no user
// input, for at most the timeout. The first failure or silence makes the keyring unavailable for the
// rest of the run (a keyring that did not answer once would keep every later call waiting behind it),
// and is announced once.
class Keyring : public QObject, public PasswordStore {
    Q_OBJECT
public:
    explicit Keyring(const QString& service = QStringLiteral("Qelto"), QObject* parent = nullptr);

    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    bool available() const override { return m_available; }
    std::optional<QString> password(const QString& key) override;
    bool setPassword(const QString& key, const QString& password) override;
    bool removePassword(const QString& key) override;

signals:
    // Once: the keyring failed or did not answer, so passwords stay in the files.
    void unavailable(const QString& reason);

private:
    enum class Outcome { Done, NotFound, Failed };
    struct Answer {
        Outcome outcome = Outcome::Failed;
        QString text;
    };
    Answer run(QKeychain::Job* job);
    void giveUp(const QString& reason);

    QString m_service;
    int m_timeout = 5000;
    bool m_available = true;
};
