#pragma once

// A D-Bus session bus of a test's own: a dbus-daemon in a temporary folder, ended with the object after
// the named connections made to it are closed, so a test can stand in for a desktop service without
// touching the user's session.

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class PrivateBus {
public:
    // `connections`: the names of the connections the test makes to the bus, closed before it ends.
    explicit PrivateBus(QStringList connections) : m_connections(std::move(connections)) {}
    ~PrivateBus() {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished(3000);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

    // Starts the daemon; the bus's address, or an empty text when it did not come up.
    QString start() {
        QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
        if (!m_folder.isValid() || !config.open(QIODevice::WriteOnly)) return {};
        config.write(QStringLiteral(R"(<busconfig><type>session</type><listen>unix:dir=%1</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*"/><allow own="*"/><allow receive_sender="*"/></policy>
</busconfig>)")
                         .arg(m_folder.path())
                         .toUtf8());
        config.close();
        m_bus.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                    {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !waitUntil([&] { return m_bus.canReadLine() || m_bus.waitForReadyRead(50); }))
            return {};
        return QString::fromUtf8(m_bus.readLine()).trimmed();
    }

private:
    QStringList m_connections;
    QTemporaryDir m_folder;
    QProcess m_bus;
};

} // namespace testsupport
