/*
 * Runs one background thread that sleeps on a condition variable until the earlier of two
 * deadlines: the last activity plus the timeout and margin, or a cancel plus its grace. When that
 * deadline passes while the watchdog is still armed, and no touch or disarm has moved or cleared
 * it, the thread shuts the watched socket down and records why. arm starts the thread on first use
 * and resets the state, touch moves the activity time, and disarm ends watching and clears any
 * cancel. All of this state sits behind one mutex.
 */
#include "core/sftp/SftpWatchdog.h"

#include <sys/socket.h>

// Stop is set under the lock before the notify, so the thread cannot miss it between its check and
// its wait.
SftpWatchdog::~SftpWatchdog() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SftpWatchdog::arm(int fd, int timeoutMs) {
    {
        const std::lock_guard lock(m_mutex);
        m_armed = true;
        m_fd = fd;
        // A negative timeout is stored as zero, which run treats as no timeout.
        m_timeout = std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
        m_lastMove = std::chrono::steady_clock::now();
        m_fired = Fired::No;
        // The thread is created once and lives until destruction; later arms only wake it.
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void SftpWatchdog::disarm() {
    const std::lock_guard lock(m_mutex);
    m_armed = false;
    m_cancel = false;
}

void SftpWatchdog::touch() {
    const std::lock_guard lock(m_mutex);
    m_lastMove = std::chrono::steady_clock::now();
}

void SftpWatchdog::cancelRequested() {
    {
        const std::lock_guard lock(m_mutex);
        // A second cancel keeps the first time, so repeated requests do not push the cut further
        // off.
        if (!m_armed || m_cancel) return;
        m_cancel = true;
        m_cancelAt = std::chrono::steady_clock::now();
    }
    m_wake.notify_all();
}

SftpWatchdog::Fired SftpWatchdog::fired() const {
    const std::lock_guard lock(m_mutex);
    return m_fired;
}

void SftpWatchdog::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // After firing, the thread sleeps until a new arm resets m_fired.
        if (!m_armed || m_fired != Fired::No) {
            m_wake.wait(lock);
            continue;
        }
        auto deadline = std::chrono::steady_clock::time_point::max();
        Fired why = Fired::No;
        if (m_timeout.count() > 0) {
            deadline = m_lastMove + m_timeout + timeoutMargin;
            why = Fired::Timeout;
        }
        // A cancel wins when its grace ends first: with a 30 s timeout and the last move at 0 the
        // deadline is 31 s, and a cancel at 5 s moves it to 7 s.
        if (m_cancel && m_cancelAt + cancelGrace < deadline) {
            deadline = m_cancelAt + cancelGrace;
            why = Fired::Cancel;
        }
        if (why == Fired::No) {
            m_wake.wait(lock);
            continue;
        }
        // wait_until also returns on a notify or spuriously, so only a real timeout past the
        // deadline, while still armed, may cut.
        if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_armed && !m_stop &&
            std::chrono::steady_clock::now() >= deadline) {
            // Re-checked under the lock: a touch or disarm meanwhile moves or drops the deadline.
            const bool stillDue =
                why == Fired::Cancel ? m_cancel : m_lastMove + m_timeout + timeoutMargin <= deadline;
            if (stillDue) {
                m_fired = why;
                ::shutdown(m_fd, SHUT_RDWR);
            }
        }
    }
}
