/*
 * Writes a download's local file and opens an upload's source. A fresh download goes into a hidden
 * part file, created with O_EXCL under a random suffix beside the target, and commit() renames it
 * over the target. A resumed download appends to the target itself from its current size. A keyed
 * download reopens a hidden part file with a fixed name under an exclusive lock, so a later run
 * can continue it. The destructor unlinks the part file unless its path has been cleared or the
 * keyed constructor marked it kept; errors are QeltoError of the LocalFile category carrying the
 * system's text.
 */
#include "core/remote/TransferFile.h"

#include "core/base/Errors.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// strerror's text is in the locale's encoding, hence fromLocal8Bit.
QString systemText(int number) {
    return QString::fromLocal8Bit(std::strerror(number));
}

// The message is the action, the quoted path, then the system's text for `number`; callers take
// errno before any later call can change it.
QeltoError fileError(const char* what, const QString& path, int number) {
    return QeltoError(QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, systemText(number)),
                      ErrorCategory::LocalFile);
}

QeltoError alreadyExists() {
    return QeltoError(QStringLiteral("Destination file already exists."), ErrorCategory::LocalFile);
}

// POSIX calls take names as bytes, so every raw call here goes through QFile::encodeName, the
// local file name encoding.
QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Hidden, beside the target: ".<name>.part-" and up to 7 random characters; where that would pass the
// file system's name limit, only ".part-" and the random characters.
QString partPrefix(const QFileInfo& target) {
    constexpr qsizetype RandomPart = 7; // a 32-bit number in base 36
    // pathconf asks the target's folder for its longest name in bytes; -1 (no limit or an error)
    // and 0 both fall back to 255.
    long limit = ::pathconf(encoded(target.absolutePath()).constData(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    const QString longForm = u'.' + target.fileName() + QStringLiteral(".part-");
    // Bytes are counted, not characters: for "report.pdf" the long form ".report.pdf.part-" is 17
    // bytes, plus 7 random ones gives 24, which fits 255; a 250-byte name would not, so only
    // ".part-" is used.
    return encoded(longForm).size() + RandomPart <= limit ? longForm : QStringLiteral(".part-");
}

// The descriptor belongs to `file` once open succeeds and is closed with it; if QFile refuses it,
// it is closed here so it does not leak, and the error names the target path given by the caller.
void adopt(QFile& file, int fd, const QString& path) {
    // Unbuffered: transfer blocks are large and go to the kernel in one write each.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw QeltoError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()),
                         ErrorCategory::LocalFile);
    }
}

} // namespace

DownloadFile::DownloadFile(const QString& path, bool canOverwrite, bool resume)
    : m_path(path), m_canOverwrite(canOverwrite) {
    // Resuming writes the target directly with no part file, so m_partPath stays empty and
    // commit() has nothing to rename.
    if (resume) {
        // O_APPEND puts every write at the end whatever the offset; O_CREAT lets a resume start
        // from no file, giving restartAt 0.
        const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) throw fileError("Cannot open file", path, errno);
        struct stat info {};
        // The size comes from the open descriptor, so it is that of the file actually written to,
        // even if the name was changed in between.
        if (::fstat(fd, &info) != 0) {
            const int number = errno;
            ::close(fd);
            throw fileError("Cannot open file", path, number);
        }
        m_restartAt = info.st_size;
        adopt(m_file, fd, path);
        return;
    }
    const QFileInfo target(path);
    // isSymLink is asked as well because exists() follows links: a dangling link reports false yet
    // its name would still be replaced by the rename.
    if (!canOverwrite && (target.exists() || target.isSymLink())) throw alreadyExists();
    // A file cannot be renamed over a folder, so a folder target is refused before anything is
    // transferred.
    if (target.isDir()) throw fileError("Cannot create file", path, EISDIR);

    const QString prefix = target.absolutePath() + u'/' + partPrefix(target);
    int fd = -1;
    // O_EXCL makes each attempt either create a new file or fail; on EEXIST another random suffix
    // is tried, up to 16 in all, and any other error stops the loop at once.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        m_partPath = prefix + QString::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(encoded(m_partPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        // errno is saved before clear() so the error reported is the open's.
        const int number = errno;
        m_partPath.clear();
        throw fileError("Cannot create file", path, number);
    }
    adopt(m_file, fd, path);
}

DownloadFile::DownloadFile(const QString& path, const QString& partKey)
    : m_path(path), m_canOverwrite(true), m_keepPart(true) {
    const QFileInfo target(path);
    if (target.isDir()) throw fileError("Cannot create file", path, EISDIR);
    // Same naming rule as partPrefix, but with `partKey` in place of random characters, so the
    // next download of the same remote file arrives at the same path.
    QString name = u'.' + target.fileName() + QStringLiteral(".part-") + partKey;
    long limit = ::pathconf(encoded(target.absolutePath()).constData(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    if (encoded(name).size() > limit) name = QStringLiteral(".part-") + partKey;
    m_partPath = target.absolutePath() + u'/' + name;
    // Never through a link: the hidden file is ours, and only a regular file is written on.
    const int fd = ::open(encoded(m_partPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat info {};
    // O_NOFOLLOW makes the open fail on a link; a folder, FIFO or other non-regular file that
    // opens is refused with EINVAL.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int number = fd < 0 ? errno : EINVAL;
        if (fd >= 0) ::close(fd);
        m_partPath.clear();
        throw fileError("Cannot create file", path, number);
    }
    // Two downloads of one file into one folder (a second window) would write the same hidden file.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        m_partPath.clear();
        throw QeltoError(QStringLiteral("\"%1\" is being downloaded already").arg(path), ErrorCategory::LocalFile);
    }
    // O_APPEND makes new bytes follow what an earlier run left; partLength reports how many that
    // was.
    m_partLength = info.st_size;
    adopt(m_file, fd, path);
}

DownloadFile::~DownloadFile() {
    m_file.close();
    // m_partPath is empty after commit(), discard() or resuming, and a kept part file stays for a
    // later run; in every other case the unfinished part is removed.
    if (!m_partPath.isEmpty() && !m_keepPart) ::unlink(encoded(m_partPath).constData());
}

// Truncating to 0 with O_APPEND makes the next writes start at offset 0; handle() is -1 once the
// file is closed, and then only the length is reset.
void DownloadFile::startOver() {
    if (m_file.handle() >= 0 && ::ftruncate(m_file.handle(), 0) != 0)
        throw fileError("Cannot create file", m_path, errno);
    m_partLength = 0;
}

void DownloadFile::discard() {
    m_file.close();
    if (!m_partPath.isEmpty()) ::unlink(encoded(m_partPath).constData());
    // Cleared so neither the destructor nor a later commit() touches the removed name.
    m_partPath.clear();
}

// Closed first so every byte is in the file before it takes the target's name.
void DownloadFile::commit() {
    m_file.close();
    if (m_partPath.isEmpty()) return;
    const QByteArray from = encoded(m_partPath);
    const QByteArray to = encoded(m_path);
    int rc = -1;
    // RENAME_NOREPLACE makes the check and the rename one step; where the kernel or file system
    // lacks it (EINVAL or ENOSYS), rc stays nonzero and the plain rename below runs.
    if (!m_canOverwrite) {
        // Something may have appeared under the name meanwhile; it is not ours to replace.
        rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EEXIST) throw alreadyExists();
        if (rc != 0 && errno != EINVAL && errno != ENOSYS)
            throw fileError("Cannot create file", m_path, errno);
    }
    if (rc != 0 && ::rename(from.constData(), to.constData()) != 0)
        throw fileError("Cannot create file", m_path, errno);
    // Cleared so the destructor does not unlink the old part name, which may since have been
    // reused.
    m_partPath.clear();
}

void openUploadSource(QFile& file) {
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw QeltoError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()),
            ErrorCategory::LocalFile);
}
