#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

struct ssh_session_struct;
struct sftp_session_struct;

// Reads and writes of an open remote file, sent onto the file service's channel without waiting for
// each answer, and the answers read back as they arrive. The session is non-blocking while a pipe
// lives; every request sent must have its answer read before the pipe goes, so the channel is left
// at a message boundary for the next call.
class SftpPipe {
public:
    SftpPipe(ssh_session_struct* ssh, sftp_session_struct* sftp, QByteArray handle);
    ~SftpPipe();
    SftpPipe(const SftpPipe&) = delete;
    SftpPipe& operator=(const SftpPipe&) = delete;

    struct Reply {
        uint8_t type = 0; // SSH_FXP_DATA or SSH_FXP_STATUS
        uint32_t id = 0;
        uint32_t status = 0; // for a status
        QByteArrayView data; // for data; valid until the next move()
    };

    uint32_t sendRead(uint64_t offset, uint32_t length);
    uint32_t sendWrite(uint64_t offset, const char* data, qsizetype size);
    // Closes the file behind the requests sent before; its answer is a status like the others'.
    uint32_t sendClose();
    // Bytes queued that the channel has not taken yet (its window is full).
    qsizetype queued() const { return m_out.size() - m_outDone; }

    // Moves what it can both ways without waiting; false when the connection failed.
    bool move();
    // The next answer that has fully arrived; a malformed one sets `broken`.
    std::optional<Reply> next(bool& broken);
    // Waits at most `ms` for the connection to be readable (or writable, when output waits).
    void wait(int ms) const;

private:
    uint32_t send(uint8_t type, const QByteArray& body);

    ssh_session_struct* m_ssh;
    sftp_session_struct* m_sftp;
    QByteArray m_handle;
    QByteArray m_in;
    qsizetype m_inDone = 0;
    QByteArray m_out;
    qsizetype m_outDone = 0;
};
