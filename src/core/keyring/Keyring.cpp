/*
 * Stores, reads and removes passwords in the desktop keyring by running one QtKeychain job per
 * call and waiting for its finished signal in a local event loop that a timer ends after
 * m_timeout. run() turns each job's result into an Outcome and text. giveUp() switches the object
 * off and emits unavailable once. After that, every public call returns at once without starting a
 * job.
 */
#include "core/keyring/Keyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

Keyring::Keyring(const QString& service, QObject* parent) : QObject(parent), m_service(service) {}

Keyring::Answer Keyring::run(QKeychain::Job* job) {
    // The job deletes itself once answered. One that never answers is left to QtKeychain: deleting it
    // would leave the pending call with a dangling job.
    job->setAutoDelete(true);
    Answer answer;
    bool answered = false;
    QEventLoop wait;
    connect(job, &QKeychain::Job::finished, &wait, [&](QKeychain::Job* done) {
        answered = true;
        if (done->error() == QKeychain::NoError) {
            answer.outcome = Outcome::Done;
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) answer.text = read->textData();
        } else {
            // A missing entry is not a failure: it leaves the keyring available, and reads and
            // removals treat it as their own case.
            answer.outcome = done->error() == QKeychain::EntryNotFound ? Outcome::NotFound : Outcome::Failed;
            answer.text = done->errorString();
        }
        wait.quit();
    });
    QTimer::singleShot(m_timeout, &wait, &QEventLoop::quit);
    job->start();
    // The loop is skipped when the answer already came during start(), so no wait follows an
    // answer already in hand.
    if (!answered) wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answered) {
        // The seconds come from milliseconds: the default 5000 gives "within 5 s".
        giveUp(QStringLiteral("The keyring did not answer within %1 s").arg(m_timeout / 1000.0));
        return {};
    }
    if (answer.outcome == Outcome::Failed)
        giveUp(answer.text.isEmpty() ? QStringLiteral("The keyring failed") : answer.text);
    return answer;
}

void Keyring::giveUp(const QString& reason) {
    if (!m_available) return;
    m_available = false;
    emit unavailable(reason);
}

std::optional<QString> Keyring::password(const QString& key) {
    if (!m_available) return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const Answer answer = run(job);
    if (answer.outcome != Outcome::Done) return std::nullopt;
    return answer.text;
}

bool Keyring::setPassword(const QString& key, const QString& password) {
    if (!m_available) return false;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(password);
    return run(job).outcome == Outcome::Done;
}

bool Keyring::removePassword(const QString& key) {
    if (!m_available) return false;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const Outcome outcome = run(job).outcome;
    // Deleting a key that was never kept counts as success, since nothing is kept under it
    // afterwards.
    return outcome == Outcome::Done || outcome == Outcome::NotFound;
}
