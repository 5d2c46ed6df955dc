// Downloads and uploads: several requests in flight, cancel checked between blocks, progress at most
// every 100 ms.
#include "core/sftp/SftpSession.h"

#include "core/base/Errors.h"
#include "core/sftp/SftpText.h"

#include <QIODevice>
#include <deque>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <memory>
#include <poll.h>

namespace {

// Reads: 32 requests of 64 KiB in flight keep 2 MiB on the way, enough to fill a fast line with a
// long round trip, and every server answers 64 KiB in full.
constexpr uint32_t readBlock = 64 * 1024;
constexpr std::size_t readDepth = 32;
// Writes: the largest block that stays inside the 256 KiB message limit of common servers.
constexpr qint64 writeBlock = 240 * 1024;
constexpr qint64 progressEveryMs = 100;

struct FileCloser {
    void operator()(sftp_file_struct* file) const { sftp_close(file); }
};
using RemoteFile = std::unique_ptr<sftp_file_struct, FileCloser>;

struct Request {
    uint32_t id;
    qint64 at;
};

} // namespace

void SftpSession::reportProgress(qint64 done, qint64 total, bool last) {
    if (!last && m_progressClock.isValid() && m_progressClock.elapsed() < progressEveryMs) return;
    m_progressClock.start();
    emit progress(done, total);
}

void SftpSession::waitReadable(const QElapsedTimer& sinceData) {
    const int fd = ssh_get_fd(m_ssh);
    pollfd watch{fd, POLLIN, 0};
    ::poll(&watch, 1, 100);
    throwIfCancelled();
    if (m_settings.readTimeout > 0 && sinceData.elapsed() > m_settings.readTimeout) {
        m_broken = true;
        const QString text = QStringLiteral("The server did not answer in time");
        emit logLine(RemoteLogKind::Error, text);
        throw QeltoError(text, ErrorCategory::Timeout);
    }
}

void SftpSession::download(const QByteArray& path, QIODevice& target, qint64 offset) {
    sftp_session_struct* sftp = requireOpen("Download");
    const QByteArray source = resolve(path);
    sent(QStringLiteral("OPEN ") + sftpPlainText(source) + QStringLiteral(" for reading"));
    RemoteFile file(sftp_open(sftp, source.constData(), O_RDONLY, 0));
    if (!file) fail(QStringLiteral("Could not open ") + sftpPlainText(source));
    const std::unique_ptr<sftp_attributes_struct, decltype(&sftp_attributes_free)> attributes(sftp_fstat(file.get()),
                                                                                           sftp_attributes_free);
    const qint64 total = attributes && (attributes->flags & SSH_FILEXFER_ATTR_SIZE) ? qint64(attributes->size) : -1;
    sent(QStringLiteral("READ from ") + QString::number(offset));
    readPipelined(file.get(), target, offset, total);
}

void SftpSession::readPipelined(sftp_file_struct* file, QIODevice& target, qint64 offset, qint64 total) {
    std::deque<Request> inFlight;
    // Drops the answers still on their way, so the next request on the connection meets its own.
    auto drain = [&] {
        sftp_file_set_blocking(file);
        QByteArray scrap(readBlock, Qt::Uninitialized);
        for (const Request& r : inFlight)
            if (sftp_async_read(file, scrap.data(), readBlock, r.id) < 0) break;
        inFlight.clear();
    };
    QByteArray buffer(readBlock, Qt::Uninitialized);
    qint64 next = offset;
    qint64 done = offset;
    bool atEnd = false;
    QElapsedTimer sinceData;
    sinceData.start();
    m_progressClock.invalidate();
    reportProgress(done, total);
    sftp_seek64(file, uint64_t(offset));
    sftp_file_set_nonblocking(file);
    while (true) {
        while (!atEnd && inFlight.size() < readDepth) {
            const int id = sftp_async_read_begin(file, readBlock);
            if (id < 0) fail(QStringLiteral("Could not read"));
            inFlight.push_back({uint32_t(id), next});
            next += readBlock;
        }
        if (inFlight.empty()) break;
        if (m_cancel.load()) {
            drain();
            throwIfCancelled();
        }
        const Request request = inFlight.front();
        const int got = sftp_async_read(file, buffer.data(), readBlock, request.id);
        if (got == SSH_AGAIN) {
            try {
                waitReadable(sinceData);
            } catch (const QeltoError& e) {
                if (e.category() == ErrorCategory::Aborted) drain();
                throw;
            }
            continue;
        }
        if (got < 0) fail(QStringLiteral("Could not read"));
        inFlight.pop_front();
        sinceData.restart();
        if (got == 0) {
            atEnd = true;
            continue;
        }
        if (target.write(buffer.constData(), got) != got) {
            drain();
            const QString text = QStringLiteral("Could not write the local file: ") + target.errorString();
            emit logLine(RemoteLogKind::Error, text);
            throw QeltoError(text, ErrorCategory::LocalFile);
        }
        done += got;
        if (uint32_t(got) < readBlock && !atEnd) {
            // A short answer leaves a gap before the ones behind it: those are dropped and reading goes
            // on right after what came. At the end of the file this costs one round trip.
            drain();
            sftp_file_set_nonblocking(file);
            next = request.at + got;
            sftp_seek64(file, uint64_t(next));
        }
        reportProgress(done, total);
    }
    reportProgress(done, total, true);
    received(QString::number(done - offset) + QStringLiteral(" bytes received"));
}

void SftpSession::upload(QIODevice& source, const QByteArray& path, qint64 offset) {
    sftp_session_struct* sftp = requireOpen("Upload");
    const QByteArray target = resolve(path);
    const int flags = offset > 0 ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
    sent(QStringLiteral("OPEN ") + sftpPlainText(target) + QStringLiteral(" for writing") +
         (offset > 0 ? QStringLiteral(" from ") + QString::number(offset) : QString()));
    RemoteFile file(sftp_open(sftp, target.constData(), flags, 0644));
    if (!file) fail(QStringLiteral("Could not open ") + sftpPlainText(target));
    const qint64 total = source.isSequential() ? -1 : offset + source.size() - source.pos();
    writeBlocks(file.get(), source, offset, total);
    sent(QStringLiteral("CLOSE ") + sftpPlainText(target));
    if (sftp_close(file.release()) != SSH_OK) fail(QStringLiteral("Could not finish ") + sftpPlainText(target));
    received(QStringLiteral("File closed"));
}

void SftpSession::writeBlocks(sftp_file_struct* file, QIODevice& source, qint64 offset, qint64 total) {
    QByteArray buffer(writeBlock, Qt::Uninitialized);
    qint64 done = offset;
    m_progressClock.invalidate();
    reportProgress(done, total);
    sftp_seek64(file, uint64_t(offset));
    while (true) {
        throwIfCancelled();
        const qint64 got = source.read(buffer.data(), writeBlock);
        if (got < 0) {
            const QString text = QStringLiteral("Could not read the local file: ") + source.errorString();
            emit logLine(RemoteLogKind::Error, text);
            throw QeltoError(text, ErrorCategory::LocalFile);
        }
        if (got == 0) break;
        for (qint64 written = 0; written < got;) {
            const ssize_t n = sftp_write(file, buffer.constData() + written, size_t(got - written));
            if (n <= 0) fail(QStringLiteral("Could not write"));
            written += n;
        }
        done += got;
        reportProgress(done, total);
    }
    reportProgress(done, total, true);
    received(QString::number(done - offset) + QStringLiteral(" bytes sent"));
}
