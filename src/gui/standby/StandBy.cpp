/*
 * Runs the stand-by count-down on a 500 ms timer. Each tick takes the real time since the last one
 * off SleepTime. At zero, with no busy job, enterStandBy closes the open session after noting its
 * host, user and folder. restartCountdown sets the time from the minute and second spinners and
 * starts the clock. afterLogin asks for the noted folder when the next login matches.
 */
#include "gui/standby/StandBy.h"

#include "core/base/Errors.h"
#include "core/base/TextFormat.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/TIdFTP.h"
#include "core/transfer/StandByText.h"
#include "gui/common/UserAction.h"
#include "ui_MyMenu.h"

#include <QTimer>
#include <algorithm>

StandBy::StandBy(Ui::TMyMenuForm& ui, BrowsingConnection& session, QWidget* window)
    : QObject(window), SleepTimer(new QTimer(this)), m_ui(ui), m_session(session), m_window(window) {
    SleepTimer->setObjectName(QStringLiteral("SleepTimer"));
    SleepTimer->setInterval(500);
    connect(SleepTimer, &QTimer::timeout, this, [this] { userAction(m_window, [this] { tick(); }); });
}

void StandBy::stop() {
    SleepTimer->stop();
    m_ui.StopImg01->hide();
    m_ui.StopImg02->hide();
}

void StandBy::hideMarks() {
    m_ui.StopImg01->hide();
    m_ui.StopImg02->hide();
    SleepTimer->stop();
    m_ui.TimeLabel->hide();
}

void StandBy::restartCountdown() {
    hideMarks();
    const QString text = standByCountdownText(m_ui.MinEdit->value(), m_ui.SecEdit->value());
    SleepTime = QTime(0, m_ui.MinEdit->value(), m_ui.SecEdit->value());
    m_ui.TimeLabel->setText(text);
    SleepTimer->start();
    m_sinceTick.start();
    m_ui.TimeLabel->show();
}

void StandBy::pauseCountdown() {
    if (SleepTimer->isActive()) SleepTimer->stop();
}

void StandBy::tick() {
    // The count-down follows the clock, however late a tick comes.
    const qint64 elapsed = m_sinceTick.isValid() ? m_sinceTick.restart() : 0;
    // Elapsed time is capped at a day before it becomes an int, and what is left never drops below
    // zero: 1500 ms left and a tick 600 ms late (1100 ms elapsed) leave 400 ms.
    const int left = std::max(0, QTime(0, 0).msecsTo(SleepTime) - int(std::min<qint64>(elapsed, 86400000)));
    SleepTime = QTime(0, 0).addMSecs(left);
    // Whole seconds still to go, rounded up, so the label reaches 00:00:00 when the time is up.
    const QTime shown = QTime(0, 0).addSecs((left + 999) / 1000);
    // 400 ms left shows 00:00:01; the date only carries the time into formatDateTime.
    m_ui.TimeLabel->setText(formatDateTime(QStringLiteral("hh:mm:ss"), QDateTime(QDate(2000, 1, 1), shown)));
    if (left == 0 && !(m_busy && m_busy())) enterStandBy();
}

void StandBy::enterStandBy() {
    SleepTimer->stop();
    // With no open session the count-down just stops, and stand-by is not entered.
    if (!m_session.isOpen()) return;
    StandByMode = true;
    m_standByHost = m_session.settings().host;
    m_standByUser = m_session.settings().user;
    // A folder that cannot be told is not returned to.
    FTPStandByDirectory.clear();
    try {
        FTPStandByDirectory = m_session.currentFolderText();
    } catch (const QeltoError&) {
    }
    m_session.close();
    m_ui.ProcessEdit->setText(QStringLiteral("Server connection is broken ..."));
    m_ui.StopImg01->show();
    m_ui.StopImg02->show();
    m_ui.TimeLabel->setText(QStringLiteral("Stand By"));
}

void StandBy::afterLogin(const ConnectionSettings& login) {
    if (!StandByMode) return;
    StandByMode = false;
    // Any login ends stand-by mode; the folder is asked for only if one was noted.
    if (FTPStandByDirectory.isEmpty() || login.host != m_standByHost || login.user != m_standByUser) return;
    emit returnRequested(FTPStandByDirectory);
}
