/*
 * Adapts a TIdFTP connection to the RemoteSession interface. The constructor routes the
 * connection's events into the session's signals. It also routes the log intercept's sent and
 * received blocks into whole log lines, keeping one pending buffer per direction. configure stores
 * the settings, and open applies them again before each connect. Transfers set a progress total or
 * a moved-bytes callback only while the call runs, and the OnWork handler reads them. cancel sets
 * an atomic flag that the connection was handed at construction.
 */
#include "core/ftp/FtpSession.h"

#include "core/ftp/FtpRemoteEntry.h"
#include "core/ftp/TIdFTP.h"
#include "core/ftp/TIdLogEvent.h"
#include "core/remote/ModeText.h"

#include <QIODevice>
#include <algorithm>

namespace {

// Longest wait for the server's answer to the ABOR of a closing session.
constexpr int CloseAbortWaitMs = 1000;

// A dialogue text without line ends longer than this goes to the log as it is.
constexpr qsizetype MaxPendingLogText = 64 * 1024;

// Where the first line end the intercept marked in `text` starts, from `from` on, and its length.
std::pair<qsizetype, qsizetype> lineEnd(const QString& text, qsizetype from) {
    // The intercept marks line ends as text. The earliest of either mark wins, and the result is
    // {-1, 0} when neither is found.
    static const QString marks[] = {QStringLiteral("<EOL>"), QStringLiteral("<LF>")};
    std::pair<qsizetype, qsizetype> first{-1, 0};
    for (const QString& mark : marks) {
        const qsizetype at = text.indexOf(mark, from);
        if (at >= 0 && (first.first < 0 || at < first.first)) first = {at, mark.size()};
    }
    return first;
}

} // namespace

FtpSession::FtpSession(const QString& platform, QObject* parent)
    : RemoteSession(parent), m_log(std::make_unique<TIdLogEvent>()), m_ftp(std::make_unique<TIdFTP>()) {
    m_ftp->clientInfo().setClientName(QStringLiteral("Qelto"));
    m_ftp->clientInfo().setClientVersion(QStringLiteral("1.00.00.01"));
    m_ftp->clientInfo().setPlatformDescription(platform);
    m_ftp->setPassiveUseControlHost(true);
    m_ftp->setTransferType(ftBinary);
    m_ftp->setIntercept(m_log.get());
    // The connection reads this flag, so cancel only needs to store true and open clears it again.
    m_ftp->setCancelFlag(&m_cancel);

    m_ftp->OnConnected = [this] { emit connected(); };
    m_ftp->OnDisconnected = [this] {
        emit disconnected();
        // What the server sent last without a line end still belongs in the log.
        logBlock(RemoteLogKind::Received, m_receivedPending, QStringLiteral("<EOL>"));
    };
    m_ftp->OnStatus = [this](TIdStatus s, const QString& text) {
        emit status(s, text);
        emit logLine(RemoteLogKind::Status, text);
    };
    // A progress signal is sent only while a transfer has set a total. The total is -1 when it is
    // not known.
    m_ftp->OnWorkBegin = [this](TWorkMode mode, qint64 expected) {
        emit workBegin(mode, expected);
        if (m_progressTotal) emit progress(0, *m_progressTotal);
    };
    m_ftp->OnWork = [this](TWorkMode mode, qint64 count) {
        emit work(mode, count);
        if (m_progressTotal) emit progress(count, *m_progressTotal);
        // The callback receives the count reported by OnWork, and it is set only during
        // downloadFile, downloadResumable and uploadFile.
        if (m_moved) m_moved(count);
    };
    m_ftp->OnWorkEnd = [this](TWorkMode mode) { emit workEnd(mode); };
    m_log->OnSent = [this](const QString&, const QString& block) {
        emit sent(block);
        logBlock(RemoteLogKind::Sent, m_sentPending, block);
    };
    m_log->OnReceived = [this](const QString&, const QString& block) {
        emit received(block);
        logBlock(RemoteLogKind::Received, m_receivedPending, block);
    };
}

FtpSession::~FtpSession() {
    // The session goes quietly: receivers may already be half gone.
    blockSignals(true);
    // Only the socket is closed; no QUIT is exchanged while the session is being destroyed.
    m_ftp->closeSocket();
}

void FtpSession::configure(const ConnectionSettings& settings) {
    m_settings = settings;
    settings.applyTo(*m_ftp);
}

RemoteProtocol FtpSession::protocol() const {
    switch (m_ftp->tlsMode()) {
    case TlsMode::None:
        return RemoteProtocol::Ftp;
    case TlsMode::Explicit:
    case TlsMode::Require:
        return RemoteProtocol::FtpsExplicit;
    case TlsMode::Implicit:
        return RemoteProtocol::FtpsImplicit;
    }
    return RemoteProtocol::Ftp;
}

void FtpSession::open() {
    clearCancel();
    // The settings are applied again, so open uses the settings stored by the last configure.
    m_settings.applyTo(*m_ftp);
    m_ftp->Connect();
}

bool FtpSession::isOpen() const {
    return m_ftp->Connected();
}

void FtpSession::close() {
    if (m_ftp->Connected()) {
        const int readTimeout = m_ftp->readTimeout();
        // The wait for the ABOR reply is capped at 1000 ms. For example, 60000 becomes 1000, 500
        // stays 500, and 0 (no limit) becomes 1000.
        m_ftp->setReadTimeout(readTimeout > 0 ? std::min(readTimeout, CloseAbortWaitMs) : CloseAbortWaitMs);
        try {
            m_ftp->Abort();
        } catch (...) {
            // A server that does not answer the abort is dropped all the same.
        }
        // The user's own read timeout is restored whether or not the abort threw.
        m_ftp->setReadTimeout(readTimeout);
    }
    quit();
}

void FtpSession::quit() {
    if (m_ftp->Connected()) {
        try {
            m_ftp->Disconnect();
        } catch (...) {
        }
    }
    // The socket is closed even when Disconnect threw or the connection already counted as closed.
    m_ftp->closeSocket();
}

void FtpSession::cancel() {
    m_cancel.store(true);
}

void FtpSession::clearCancel() {
    m_cancel.store(false);
}

QByteArray FtpSession::currentFolder() {
    return m_ftp->encodeText(m_ftp->RetrieveCurrentDir());
}

void FtpSession::changeFolder(const QByteArray& path) {
    m_ftp->ChangeDir(path);
}

QList<RemoteEntry> FtpSession::list(const QByteArray& folder) {
    // With no folder, or when MLSD is usable, the folder is listed directly. Otherwise the code
    // changes into the folder, lists it, and returns to where it was.
    if (folder.isEmpty() || (m_ftp->useMLIS() && m_ftp->CanUseMLS())) {
        m_ftp->List(nullptr, folder, true);
    } else {
        const QByteArray back = currentFolder();
        m_ftp->ChangeDir(folder);
        try {
            m_ftp->List(nullptr, QByteArray(), true);
        } catch (...) {
            try {
                if (!back.isEmpty()) m_ftp->ChangeDir(back);
            } catch (const QeltoError&) {
                // The listing's failure is the one to report.
            }
            // The original listing error is rethrown after the attempt to go back. An empty
            // starting folder means there is nothing to go back to.
            throw;
        }
        if (!back.isEmpty()) m_ftp->ChangeDir(back);
    }
    QList<RemoteEntry> entries;
    // The UTF-8 fact comes from this listing's result, and remoteEntry uses it to encode link
    // targets.
    const bool utf8 = m_ftp->ListResult().utf8;
    m_ftp->forEachListedEntry([&](TIdFTPListItem& item) {
        std::optional<RemoteEntry> entry = remoteEntry(item, utf8);
        if (!entry) return;
        // The listing decoded the name by its own facts (MLSD's charset among them).
        entry->text = item.FileName;
        entry->permissions = item.PermissionDisplay;
        entries.append(std::move(*entry));
    });
    return entries;
}

template <class F> void FtpSession::transferring(qint64 total, F&& transfer) {
    m_progressTotal = total;
    try {
        transfer();
    } catch (...) {
        m_progressTotal.reset();
        throw;
    }
    // The total is reset on both the success and failure paths, so later work from other calls
    // sends no progress.
    m_progressTotal.reset();
}

void FtpSession::download(const QByteArray& path, QIODevice& target, qint64 offset) {
    transferring(-1, [&] { m_ftp->GetInto(path, target, offset); });
}

void FtpSession::upload(QIODevice& source, const QByteArray& path, qint64 offset) {
    // For a device that allows seeking, the total is what remains from the current position, for
    // example size 1000 at position 200 gives 800. A sequential device gives -1.
    const qint64 total = source.isSequential() ? -1 : source.size() - source.pos();
    transferring(total, [&] { m_ftp->PutFrom(source, path, offset > 0); });
}

template <class F> void FtpSession::movingFile(const MovedBytes& moved, F&& transfer) {
    m_moved = moved;
    try {
        transfer();
    } catch (...) {
        m_moved = nullptr;
        throw;
    }
    m_moved = nullptr;
}

QString FtpSession::nameText(const QByteArray& name) const {
    // A name that is not valid UTF-8 falls back to Latin-1 even on a UTF-8 connection. For
    // example, a lone 0xE9 byte reads as é.
    return m_ftp->usingUtf8() && name.isValidUtf8() ? QString::fromUtf8(name) : QString::fromLatin1(name);
}

QByteArray FtpSession::nameBytes(const QString& text) const {
    return m_ftp->encodeText(text);
}

void FtpSession::downloadFile(const QByteArray& path, const QString& localFile, bool canOverwrite,
                              bool resume, const MovedBytes& moved) {
    movingFile(moved, [&] { m_ftp->Get(path, localFile, canOverwrite, resume); });
}

void FtpSession::downloadResumable(const QByteArray& path, const QString& localFile, const QString& partKey,
                                   qint64 expectedSize, const MovedBytes& moved) {
    movingFile(moved, [&] { m_ftp->GetResumable(path, localFile, partKey, expectedSize); });
}

void FtpSession::uploadFile(const QString& localFile, const QByteArray& path, bool append, qint64 from,
                            const MovedBytes& moved) {
    movingFile(moved, [&] { m_ftp->Put(localFile, path, append, from); });
}

void FtpSession::makeFolder(const QByteArray& path) {
    m_ftp->MakeDir(path);
}

void FtpSession::removeFolder(const QByteArray& path) {
    m_ftp->RemoveDir(path);
}

void FtpSession::remove(const QByteArray& path) {
    m_ftp->Delete(path);
}

void FtpSession::rename(const QByteArray& from, const QByteArray& to) {
    m_ftp->Rename(from, to);
}

void FtpSession::changeMode(const QByteArray& path, int mode) {
    // Only modes from 0 to 07777 are accepted. The mode goes to Site in octal text before the
    // path.
    if (mode < 0 || mode > 07777) throw QeltoError(QStringLiteral("Not a permission mode: %1").arg(mode));
    m_ftp->Site("CHMOD " + octalText(mode).toLatin1() + ' ' + path);
}

void FtpSession::logBlock(RemoteLogKind kind, QString& pending, const QString& block) {
    pending += block;
    qsizetype from = 0;
    // Every complete line in the pending text is emitted, and the search restarts after each mark.
    // Example: pending "220 Hi<EOL>23" finds <EOL> at 6, emits "220 Hi", sets from to 11, and
    // keeps "23" for the next block.
    for (auto end = lineEnd(pending, 0); end.first >= 0; end = lineEnd(pending, from)) {
        QString line = pending.sliced(from, end.first - from);
        // A CR LF split over two blocks is marked as a lone CR and a lone LF.
        if (end.second == 4 && line.endsWith(QLatin1String("<CR>"))) line.chop(4);
        if (!line.isEmpty()) emit logLine(kind, line);
        from = end.first + end.second;
    }
    pending.remove(0, from);
    // Text with no line end is flushed once it exceeds 64 KiB, so the buffer cannot grow without
    // limit.
    if (pending.size() > MaxPendingLogText) {
        emit logLine(kind, pending);
        pending.clear();
    }
}
