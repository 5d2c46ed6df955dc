// Downloads and uploads: many requests in flight, cancel and the read timeout checked while waiting,
// progress at most every 100 ms.
#include "core/sftp/SftpSession.h"

#include <QScopeGuard>

#include "core/base/Errors.h"
#include "core/sftp/SftpPipe.h"
#include "core/sftp/SftpText.h"

#include <QIODevice>
#include <QScopeGuard>
#include <cstdlib>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <map>
#include <memory>

namespace {

// 32 requests of 64 KiB keep 2 MiB on the way: enough to fill a fast line with a long round trip, and
// every server answers 64 KiB in one piece.
constexpr uint32_t block = 64 * 1024;
constexpr std::size_t depth = 32;
constexpr qint64 progressEveryMs = 100;
constexpr int waitSliceMs = 5;

struct FileCloser {
    void operator()(sftp_file_struct* file) const { sftp_close(file); }
};
using RemoteFile = std::unique_ptr<sftp_file_struct, FileCloser>;

// Frees what sftp_open made for a file without a word to the server: over a connection that is gone a
// CLOSE could only fail or wait.
void dropFile(sftp_file_struct* file) {
    if (!file) return;
    ssh_string_free(file->handle);
    std::free(file->name);
    std::free(file);
}

QByteArray handleOf(sftp_file_struct* file) {
    return QByteArray(static_cast<const char*>(ssh_string_data(file->handle)),
                      qsizetype(ssh_string_len(file->handle)));
}

} // namespace

void SftpSession::reportProgress(qint64 done, qint64 total, bool last) {
    if (!last && m_progressClock.isValid() && m_progressClock.elapsed() < progressEveryMs) return;
    m_progressClock.start();
    emit progress(done, total);
}

bool SftpSession::moveAnswers(SftpPipe& pipe, const QElapsedTimer& sinceData,
                              const std::function<bool(const SftpPipe::Reply&)>& take) {
    if (!pipe.move()) fail(QStringLiteral("Transfer"));
    bool broken = false;
    bool any = false;
    while (const std::optional<SftpPipe::Reply> reply = pipe.next(broken)) {
        any = true;
        if (!take(*reply)) broken = true;
    }
    if (broken) {
        m_broken = true;
        const QString text = QStringLiteral("Transfer: the server's answer was not understood");
        refuse(text, ErrorCategory::Protocol);
    }
    if (any) {
        m_watchdog.touch();
        return true;
    }
    pipe.wait(waitSliceMs);
    if (m_settings.readTimeout > 0 && sinceData.elapsed() > m_settings.readTimeout) {
        m_broken = true;
        const QString text = QStringLiteral("Transfer: the server did not answer in time");
        refuse(text, ErrorCategory::Timeout);
    }
    return false;
}

void SftpSession::download(const QByteArray& path, QIODevice& target, qint64 offset) {
    sftp_session_struct* sftp = requireOpen("Download");
    const SftpWatched watch = watched();
    const QByteArray source = resolve(path);
    const auto open = [&] {
        sent(QStringLiteral("OPEN ") + sftpPlainText(source) + QStringLiteral(" for reading"));
        RemoteFile file(sftp_open(sftp, source.constData(), O_RDONLY, 0));
        if (!file) fail(QStringLiteral("Could not open ") + sftpPlainText(source));
        return file;
    };
    RemoteFile file = open();
    // The listed size spares a round trip; without one the server tells it.
    const bool hinted = m_sizeHint >= 0 && m_sizeHint >= offset;
    qint64 total = m_sizeHint;
    if (!hinted) {
        const std::unique_ptr<sftp_attributes_struct, decltype(&sftp_attributes_free)> attributes(
            sftp_fstat(file.get()), sftp_attributes_free);
        total = attributes && (attributes->flags & SSH_FILEXFER_ATTR_SIZE) ? qint64(attributes->size) : -1;
    }
    sent(QStringLiteral("READ from ") + QString::number(offset));
    const auto read = [&](RemoteFile& from, qint64 at, qint64 size, bool closeEarly) {
        try {
            const ReadEnd end = readPipelined(from.get(), target, at, size, closeEarly);
            // A CLOSE sent with the reads has been answered: the handle goes without another word.
            if (end.closed) dropFile(from.release());
            return end;
        } catch (...) {
            // Nothing more goes over a broken connection, not even a CLOSE; a closed file needs none.
            if (m_broken) dropFile(from.release());
            throw;
        }
    };
    const ReadEnd end = read(file, offset, total, hinted);
    if (!end.complete) {
        // The file was closed behind reads that did not reach its end (it grew since it was listed, or
        // the server answered short): it is opened again for the rest.
        RemoteFile rest = open();
        read(rest, end.written, -1, false);
    }
}

SftpSession::ReadEnd SftpSession::readPipelined(sftp_file_struct* file, QIODevice& target, qint64 offset,
                                                qint64 total, bool closeEarly) {
    SftpPipe pipe(m_ssh, m_sftp, handleOf(file));
    std::optional<uint32_t> closeId; // the early CLOSE, once sent
    bool closeAnswered = false;
    bool incomplete = false; // more was needed behind an early CLOSE
    std::map<uint32_t, std::pair<qint64, uint32_t>> inFlight; // id: offset, length
    std::map<qint64, QByteArray> early;                       // answers waiting for those before them
    qint64 next = offset;
    qint64 written = offset;
    qint64 end = std::numeric_limits<qint64>::max(); // where the server said the file ends
    std::optional<QeltoError> stop;                  // once set, answers are only drained
    QElapsedTimer sinceData;
    sinceData.start();
    m_progressClock.invalidate();
    reportProgress(written, total);

    const auto take = [&](const SftpPipe::Reply& reply) {
        if (closeId && reply.id == *closeId) {
            if (reply.type != SSH_FXP_STATUS) return false;
            closeAnswered = true;
            return true;
        }
        const auto it = inFlight.find(reply.id);
        if (it == inFlight.end()) return false;
        const auto [at, length] = it->second;
        inFlight.erase(it);
        if (stop) return true;
        if (reply.type == SSH_FXP_STATUS) {
            if (reply.status == SSH_FX_EOF) {
                end = std::min(end, at);
                return true;
            }
            const SftpStatusMeaning meaning = sftpStatusMeaning(int(reply.status));
            stop.emplace(QStringLiteral("Could not read: ") + meaning.text, meaning.category);
            return true;
        }
        if (reply.data.size() > qsizetype(length)) return false;
        if (reply.data.isEmpty()) {
            end = std::min(end, at);
            return true;
        }
        // A short answer: the rest of that block is asked for again, unless the file's size as it was
        // opened is reached (a round trip per small file saved; a file that grows meanwhile is read as
        // it was).
        const qint64 after = at + reply.data.size();
        // More than the size the read went by: the file grew, and is read on to its end.
        if (total >= 0 && after > total) total = -1;
        if (reply.data.size() < qsizetype(length) && after < end && (total < 0 || after < total)) {
            if (closeId) {
                incomplete = true; // the rest comes over the file opened again
                end = std::min(end, after);
            } else {
                inFlight[pipe.sendRead(uint64_t(after), length - uint32_t(reply.data.size()))] = {
                    after, length - uint32_t(reply.data.size())};
            }
        }
        const auto put = [&](QByteArrayView data) {
            if (target.write(data.data(), data.size()) == data.size()) {
                written += data.size();
                return true;
            }
            stop.emplace(QStringLiteral("Could not write the local file: ") + target.errorString(),
                         ErrorCategory::LocalFile);
            return false;
        };
        // In order, the bytes go straight from the pipe to the file; early ones wait their turn.
        if (at != written) {
            early[at] = reply.data.toByteArray();
            return true;
        }
        if (!put(reply.data)) return true;
        while (!early.empty() && early.begin()->first == written) {
            const QByteArray data = early.begin()->second;
            early.erase(early.begin());
            if (!put(data)) break;
        }
        return true;
    };

    const auto wanted = [&] { return !stop && !incomplete && next < end && (total < 0 || next <= total); };
    while (!inFlight.empty() || wanted() || (closeId && !closeAnswered)) {
        // Reads behind the CLOSE that a grown file would need are asked of the file opened again.
        if (closeId && total < 0 && next < end) incomplete = true;
        while (wanted() && inFlight.size() < depth) {
            inFlight[pipe.sendRead(uint64_t(next), block)] = {next, block};
            next += block;
        }
        // Every read the file's size needs is out: the CLOSE follows them at once.
        if (closeEarly && !closeId && !wanted() && total >= 0) closeId = pipe.sendClose();
        if (moveAnswers(pipe, sinceData, take)) {
            sinceData.restart();
            reportProgress(written, total);
        }
        if (!stop && m_cancel.load())
            stop.emplace(QStringLiteral("Operation aborted."), ErrorCategory::Aborted);
    }
    if (!stop && !early.empty() && !incomplete)
        stop.emplace(QStringLiteral("Could not read: the file changed while it was read"),
                     ErrorCategory::Protocol);
    if (stop) refuse(stop->text(), stop->category());
    reportProgress(written, total, true);
    received(QString::number(written - offset) + QStringLiteral(" bytes received"));
    return {written, !incomplete, closeId.has_value()};
}

void SftpSession::downloadResumable(const QByteArray& path, const QString& localFile, const QString& partKey,
                                    qint64 expectedSize, const MovedBytes& moved) {
    m_sizeHint = expectedSize;
    const auto forget = qScopeGuard([this] { m_sizeHint = -1; });
    RemoteSession::downloadResumable(path, localFile, partKey, expectedSize, moved);
}

void SftpSession::upload(QIODevice& source, const QByteArray& path, qint64 offset) {
    sftp_session_struct* sftp = requireOpen("Upload");
    const SftpWatched watch = watched();
    const QByteArray target = resolve(path);
    const int flags = offset > 0 ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
    sent(QStringLiteral("OPEN ") + sftpPlainText(target) + QStringLiteral(" for writing") +
         (offset > 0 ? QStringLiteral(" from ") + QString::number(offset) : QString()));
    RemoteFile file(sftp_open(sftp, target.constData(), flags, 0644));
    if (!file) fail(QStringLiteral("Could not open ") + sftpPlainText(target));
    const qint64 total = source.isSequential() ? -1 : offset + source.size() - source.pos();
    // The CLOSE follows the last write at once; its answer says whether the server kept the file.
    bool closed = false;
    try {
        closed = writePipelined(file.get(), source, offset, total, target);
    } catch (...) {
        if (m_broken) dropFile(file.release());
        throw;
    }
    if (closed) {
        dropFile(file.release());
        received(QStringLiteral("File closed"));
        return;
    }
    sent(QStringLiteral("CLOSE ") + sftpPlainText(target));
    if (sftp_close(file.release()) != SSH_OK)
        fail(QStringLiteral("Could not finish ") + sftpPlainText(target));
    received(QStringLiteral("File closed"));
}

bool SftpSession::writePipelined(sftp_file_struct* file, QIODevice& source, qint64 offset, qint64 total,
                                 const QByteArray& closeName) {
    SftpPipe pipe(m_ssh, m_sftp, handleOf(file));
    std::optional<uint32_t> closeId;
    std::optional<uint32_t> closeStatus;
    std::map<uint32_t, qint64> inFlight; // id: length
    QByteArray buffer(block, Qt::Uninitialized);
    qint64 next = offset;
    qint64 done = offset;
    bool sourceDone = false;
    std::optional<QeltoError> stop;
    QElapsedTimer sinceData;
    sinceData.start();
    m_progressClock.invalidate();
    reportProgress(done, total);

    const auto take = [&](const SftpPipe::Reply& reply) {
        if (closeId && reply.id == *closeId) {
            if (reply.type != SSH_FXP_STATUS) return false;
            closeStatus = reply.status;
            return true;
        }
        const auto it = inFlight.find(reply.id);
        if (it == inFlight.end() || reply.type != SSH_FXP_STATUS) return false;
        const qint64 length = it->second;
        inFlight.erase(it);
        if (stop) return true;
        if (reply.status != SSH_FX_OK) {
            const SftpStatusMeaning meaning = sftpStatusMeaning(int(reply.status));
            stop.emplace(QStringLiteral("Could not write: ") + meaning.text, meaning.category);
            return true;
        }
        done += length;
        return true;
    };

    while (!inFlight.empty() || (!stop && !sourceDone) || (closeId && !closeStatus)) {
        // Blocks go out while the window takes them; a full window holds the reading of the source.
        while (!stop && !sourceDone && inFlight.size() < depth && pipe.queued() < 2 * qsizetype(block)) {
            const qint64 got = source.read(buffer.data(), block);
            if (got < 0) {
                stop.emplace(QStringLiteral("Could not read the local file: ") + source.errorString(),
                             ErrorCategory::LocalFile);
            } else if (got == 0) {
                sourceDone = true;
            } else {
                inFlight[pipe.sendWrite(uint64_t(next), buffer.constData(), got)] = got;
                next += got;
            }
        }
        if (!closeName.isEmpty() && !closeId && sourceDone && !stop) {
            sent(QStringLiteral("CLOSE ") + sftpPlainText(closeName));
            closeId = pipe.sendClose();
        }
        if (moveAnswers(pipe, sinceData, take)) {
            sinceData.restart();
            reportProgress(done, total);
        }
        if (!stop && m_cancel.load())
            stop.emplace(QStringLiteral("Operation aborted."), ErrorCategory::Aborted);
    }
    if (stop) refuse(stop->text(), stop->category());
    if (closeStatus && *closeStatus != SSH_FX_OK) {
        const SftpStatusMeaning meaning = sftpStatusMeaning(int(*closeStatus));
        refuse(QStringLiteral("Could not finish ") + sftpPlainText(closeName) + QStringLiteral(": ") + meaning.text,
               meaning.category);
    }
    reportProgress(done, total, true);
    received(QString::number(done - offset) + QStringLiteral(" bytes sent"));
    return closeId.has_value();
}
