#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends a blocking libssh call that waits too long. libssh's own reads do not give up on a server that
// stops answering mid-message, so while a call is watched, a thread of its own shuts the connection's
// socket down under it once nothing moved for the read timeout (plus a margin), or a while after a
// cancel that the call did not end by itself. The call then fails at once; fired() says why.
class SftpWatchdog {
public:
    enum class Fired { No, Timeout, Cancel };

    SftpWatchdog() = default;
    ~SftpWatchdog();
    SftpWatchdog(const SftpWatchdog&) = delete;
    SftpWatchdog& operator=(const SftpWatchdog&) = delete;

    // Watches calls on the socket `fd`; `timeoutMs` <= 0: no timeout, cancels only.
    void arm(int fd, int timeoutMs);
    void disarm();
    // Something moved: the timeout counts from now.
    void touch();
    // A cancel was asked for; safe from any thread.
    void cancelRequested();
    Fired fired() const;

    // How long past the timeout, and after a cancel, the watchdog waits before it cuts.
    static constexpr std::chrono::milliseconds timeoutMargin{1000};
    static constexpr std::chrono::milliseconds cancelGrace{2000};

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    bool m_armed = false;
    int m_fd = -1;
    std::chrono::milliseconds m_timeout{0};
    std::chrono::steady_clock::time_point m_lastMove;
    std::chrono::steady_clock::time_point m_cancelAt;
    bool m_cancel = false;
    Fired m_fired = Fired::No;
};

// Watches the calls of its scope.
class SftpWatched {
public:
    SftpWatched(SftpWatchdog& dog, int fd, int timeoutMs) : m_dog(dog) { m_dog.arm(fd, timeoutMs); }
    ~SftpWatched() { m_dog.disarm(); }
    SftpWatched(const SftpWatched&) = delete;
    SftpWatched& operator=(const SftpWatched&) = delete;

private:
    SftpWatchdog& m_dog;
};
