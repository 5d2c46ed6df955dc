#include "core/sftp/SftpPipe.h"

#include <QtEndian>
#include <algorithm>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

namespace {

void putUint32(QByteArray& to, uint32_t v) {
    char b[4];
    qToBigEndian(v, b);
    to.append(b, 4);
}

void putUint64(QByteArray& to, uint64_t v) {
    char b[8];
    qToBigEndian(v, b);
    to.append(b, 8);
}

uint32_t getUint32(const char* from) {
    return qFromBigEndian<uint32_t>(from);
}

// A reply larger than this is no answer to a request of ours.
constexpr uint32_t largestReply = 1024 * 1024;

} // namespace

SftpPipe::SftpPipe(ssh_session_struct* ssh, sftp_session_struct* sftp, QByteArray handle)
    : m_ssh(ssh), m_sftp(sftp), m_handle(std::move(handle)) {
    ssh_set_blocking(m_ssh, 0);
}

SftpPipe::~SftpPipe() {
    ssh_set_blocking(m_ssh, 1);
}

uint32_t SftpPipe::send(uint8_t type, const QByteArray& body) {
    // Ids come from the session's own counter, so they never meet those of libssh's requests.
    const uint32_t id = ++m_sftp->id_counter;
    if (m_outDone > 0) {
        m_out.remove(0, m_outDone);
        m_outDone = 0;
    }
    putUint32(m_out, uint32_t(1 + 4 + body.size()));
    m_out.append(char(type));
    putUint32(m_out, id);
    m_out.append(body);
    return id;
}

uint32_t SftpPipe::sendRead(uint64_t offset, uint32_t length) {
    QByteArray body;
    putUint32(body, uint32_t(m_handle.size()));
    body.append(m_handle);
    putUint64(body, offset);
    putUint32(body, length);
    return send(SSH_FXP_READ, body);
}

uint32_t SftpPipe::sendWrite(uint64_t offset, const char* data, qsizetype size) {
    QByteArray body;
    body.reserve(4 + m_handle.size() + 8 + 4 + size);
    putUint32(body, uint32_t(m_handle.size()));
    body.append(m_handle);
    putUint64(body, offset);
    putUint32(body, uint32_t(size));
    body.append(data, size);
    return send(SSH_FXP_WRITE, body);
}

uint32_t SftpPipe::sendClose() {
    QByteArray body;
    putUint32(body, uint32_t(m_handle.size()));
    body.append(m_handle);
    return send(SSH_FXP_CLOSE, body);
}

bool SftpPipe::move() {
    while (m_outDone < m_out.size()) {
        const int n = ssh_channel_write(m_sftp->channel, m_out.constData() + m_outDone,
                                        uint32_t(m_out.size() - m_outDone));
        if (n < 0) return false;
        if (n == 0) break;
        m_outDone += n;
    }
    if (m_outDone == m_out.size()) {
        m_out.clear();
        m_outDone = 0;
    }
    if (m_inDone > 0) {
        m_in.remove(0, m_inDone);
        m_inDone = 0;
    }
    constexpr qsizetype chunk = 256 * 1024;
    // What our requests in flight can bring at most, and then some: a server that sends without end
    // is read in turns, never into memory without bound.
    constexpr qsizetype mostHeld = 8 * 1024 * 1024;
    while (m_in.size() < mostHeld) {
        // Read straight into the end of the input.
        const qsizetype kept = m_in.size();
        m_in.resize(kept + chunk);
        const int n = ssh_channel_read_nonblocking(m_sftp->channel, m_in.data() + kept, uint32_t(chunk), 0);
        m_in.resize(kept + std::max(n, 0));
        if (n < 0) return false; // an error, or the end of the channel
        if (n == 0) break;
    }
    return ssh_is_connected(m_ssh) && !ssh_channel_is_eof(m_sftp->channel) &&
           !ssh_channel_is_closed(m_sftp->channel);
}

std::optional<SftpPipe::Reply> SftpPipe::next(bool& broken) {
    const qsizetype available = m_in.size() - m_inDone;
    if (available < 4) return std::nullopt;
    const char* p = m_in.constData() + m_inDone;
    const uint32_t length = getUint32(p);
    // Type, id and at least a status code or a data length.
    if (length < 1 + 4 + 4 || length > largestReply) {
        broken = true;
        return std::nullopt;
    }
    if (available < qsizetype(4 + length)) return std::nullopt;
    Reply reply;
    reply.type = uint8_t(p[4]);
    reply.id = getUint32(p + 5);
    const char* body = p + 9;
    const uint32_t bodySize = length - 5;
    if (reply.type == SSH_FXP_STATUS) {
        reply.status = getUint32(body);
    } else if (reply.type == SSH_FXP_DATA) {
        const uint32_t size = bodySize >= 4 ? getUint32(body) : 0;
        if (bodySize < 4 || size > bodySize - 4) {
            broken = true;
            return std::nullopt;
        }
        reply.data = QByteArrayView(body + 4, size);
    } else {
        broken = true;
        return std::nullopt;
    }
    m_inDone += 4 + length;
    return reply;
}

void SftpPipe::wait(int ms) const {
    // libssh's own wait: it also sends what it holds back (window changes among them), which a plain
    // poll() on the socket would not.
    ssh_channel_poll_timeout(m_sftp->channel, ms, 0);
}
