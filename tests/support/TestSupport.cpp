/*
 * Helpers shared by the tests: a polling wait that keeps the event loop turning, a path into the
 * source tree, a session bus redirect, and a child server whose port comes from its "LISTENING"
 * line. Call ServerProcess::start before port() means anything. A failed start stops the child and
 * throws.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace testsupport {

void leaveTheUsersSessionBus() {
    if (qEnvironmentVariableIsEmpty("QELTO_KEYRING_SESSION"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qelto-tests-have-no-session-bus");
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired()) return false;
        // Each round lets queued events run for at most 20 ms, then pauses 5 ms. Expiry is checked
        // only after a false result, so a condition that turns true late still returns true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString sourcePath(const QString& relative) {
    return QStringLiteral(QELTO_SOURCE_DIR) + u'/' + relative;
}

ServerProcess::~ServerProcess() {
    stop();
}

void ServerProcess::start(const QString& program, const QStringList& arguments) {
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        throw std::runtime_error("server process did not start: " + program.toStdString());
    QDeadlineTimer timer(20000);
    while (!timer.hasExpired()) {
        if (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            m_output += line;
            if (line.startsWith("LISTENING ")) {
                // mid(10) skips "LISTENING ", so "LISTENING 2121\n" gives port 2121; an unreadable
                // number gives 0.
                m_port = quint16(line.mid(10).trimmed().toUInt());
                return;
            }
            continue;
        }
        // A child that has exited ends the wait at once rather than after 20 s.
        if (m_process.state() == QProcess::NotRunning) break;
        m_process.waitForReadyRead(100);
    }
    // Read before stop() so the exception carries the child's own error text.
    const QByteArray err = m_process.readAllStandardError();
    stop();
    throw std::runtime_error("server process did not start listening: " + err.toStdString());
}

void ServerProcess::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString ServerProcess::output() const {
    return QString::fromUtf8(m_output);
}

PyFtpServer::PyFtpServer(const QString& root, const QStringList& extra) {
    start(QStringLiteral("/usr/bin/python3"),
          QStringList{sourcePath(QStringLiteral("scripts/demo-server")), QStringLiteral("--root"), root,
                      QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-sample"),
                      QStringLiteral("--exit-with-parent")} +
              extra);
}

} // namespace testsupport
