/*
 * Wraps one QSettings INI file. open() decides once whether its values may be read; the typed
 * readers check each value and collect the keys that do not fit; write() and remove() sync each
 * change to disk at once; report() hands out the gathered problems and forgets them. An
 * unreadable, damaged or newer file makes every read give nothing while writes still go through,
 * this version's number being stamped on each write unless the file is newer.
 */
#include "core/settings/SettingsFile.h"

#include "core/base/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

namespace {

const QString versionKey = QStringLiteral("Version");

} // namespace

QString SettingsFile::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kaxo/Qelto.conf");
}

SettingsFile::SettingsFile(const QString& path) : m_path(path) {
    open();
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::open() {
    // Checked before QSettings touches the path: a missing file is no fault, so it stays trusted
    // and the defaults apply.
    const bool existed = QFileInfo::exists(m_path);
    m_file = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    if (!existed) return;
    // Sections are parsed when first asked for: ask for all of them before looking at the status.
    const QStringList keys = m_file->allKeys();
    const QString name = QStringLiteral("The settings file ") + m_path;
    if (m_file->status() == QSettings::AccessError) {
        m_trusted = false;
        m_fileProblem = name + QStringLiteral(" cannot be read: the default settings are used");
        return;
    }
    bool versionOk = true;
    // A file without a Version key counts as this version; a text that is no integer clears
    // versionOk, and "0" or "-3" gives a number below 1, and both count as damage.
    const int fileVersion =
        keys.contains(versionKey) ? m_file->value(versionKey).toString().toInt(&versionOk) : version;
    if (m_file->status() == QSettings::FormatError || !versionOk || fileVersion < 1) {
        m_trusted = false;
        // Writing a value rewrites the file from what could be parsed; the rest survives in the copy.
        const QString copy = m_path + QStringLiteral(".corrupt");
        // QFile::copy does not overwrite, so an older copy is removed first; if copying still
        // fails, the message simply leaves the copy out.
        QFile::remove(copy);
        const bool copied = QFile::copy(m_path, copy);
        m_fileProblem = name + QStringLiteral(" is damaged: the default settings are used") +
                        (copied ? QStringLiteral(", and a copy of it is kept as ") + copy : QString());
        return;
    }
    if (fileVersion > version) {
        m_trusted = false;
        // m_newer keeps write() from stamping this version's number over the newer one.
        m_newer = true;
        m_fileProblem = name + QStringLiteral(" comes from a newer version of Qelto: the default settings "
                                              "are used, and its values are left in place");
    }
}

std::optional<QVariant> SettingsFile::read(const QString& key) const {
    // Every typed reader goes through here, so an untrusted file makes them all give nothing
    // without noting any key as bad.
    if (!m_trusted || !m_file->contains(key)) return std::nullopt;
    return m_file->value(key);
}

void SettingsFile::noteBadValue(const QString& key) {
    // Each key is listed once in report(), however often it is read.
    if (!m_badKeys.contains(key)) m_badKeys << key;
}

std::optional<bool> SettingsFile::readBool(const QString& key) {
    const auto value = read(key);
    if (!value) return std::nullopt;
    // What this run wrote comes back typed; what a file holds comes back as text.
    if (value->typeId() == QMetaType::Bool) return value->toBool();
    const QString text = value->toString();
    // Only the exact lower-case words count: "True" or "1" is noted as a bad value.
    if (value->typeId() == QMetaType::QString &&
        (text == QLatin1String("true") || text == QLatin1String("false")))
        return text == QLatin1String("true");
    noteBadValue(key);
    return std::nullopt;
}

std::optional<int> SettingsFile::readInt(const QString& key, int min, int max) {
    const auto value = read(key);
    if (!value) return std::nullopt;
    bool ok = false;
    qlonglong number = 0;
    // A text is parsed as int, so one outside int's range fails; an Int or LongLong value is taken
    // as it is, and any other type is a bad value.
    switch (value->typeId()) {
    case QMetaType::QString:
        number = value->toString().toInt(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        number = value->toLongLong(&ok);
        break;
    default:
        break;
    }
    // Both bounds are inclusive: with 1 to 10, "10" gives 10 and "11" is noted as bad.
    if (ok && number >= min && number <= max) return int(number);
    noteBadValue(key);
    return std::nullopt;
}

std::optional<QString> SettingsFile::readText(const QString& key) {
    const auto value = read(key);
    if (!value) return std::nullopt;
    // An unquoted comma makes a list of what was meant as one text.
    if (value->typeId() == QMetaType::QString) return value->toString();
    noteBadValue(key);
    return std::nullopt;
}

std::optional<QString> SettingsFile::readChoice(const QString& key, const QStringList& choices) {
    const auto text = readText(key);
    // A missing key passes through as nothing, and a wrongly typed value was already noted by
    // readText; the text must match a choice exactly, letter case included.
    if (!text || choices.contains(*text)) return text;
    noteBadValue(key);
    return std::nullopt;
}

std::optional<QStringList> SettingsFile::readList(const QString& key) {
    const auto value = read(key);
    if (!value) return std::nullopt;
    if (value->typeId() == QMetaType::QStringList) return value->toStringList();
    // A list of one is written as a plain text, and an empty list as an empty one.
    if (value->typeId() == QMetaType::QString) {
        const QString text = value->toString();
        return text.isEmpty() ? QStringList() : QStringList{text};
    }
    noteBadValue(key);
    return std::nullopt;
}

std::optional<QByteArray> SettingsFile::readBytes(const QString& key) {
    const auto value = read(key);
    if (!value) return std::nullopt;
    if (value->typeId() == QMetaType::QByteArray) return value->toByteArray();
    noteBadValue(key);
    return std::nullopt;
}

void SettingsFile::write(const QString& key, const QVariant& value) {
    // Each write first makes sure the file's folder exists, as on a first run before any config
    // folder is there.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // A newer version's number stays: that version must still recognise its file.
    if (!m_newer) m_file->setValue(versionKey, version);
    m_file->setValue(key, value);
    // sync() writes the file now and sets status(), which is checked next.
    m_file->sync();
    // Said once: a folder that cannot be written would otherwise answer every change.
    if (m_file->status() == QSettings::AccessError && !std::exchange(m_writeFailed, true))
        throw QeltoError(QStringLiteral("The settings file ") + m_path + QStringLiteral(" cannot be written"),
                         ErrorCategory::LocalFile);
}

void SettingsFile::remove(const QString& key) {
    // A key that is not there needs no sync, so nothing is written.
    if (!m_file->contains(key)) return;
    m_file->remove(key);
    m_file->sync();
}

QString SettingsFile::report() {
    QStringList lines;
    if (!m_fileProblem.isEmpty()) lines << m_fileProblem;
    if (!m_badKeys.isEmpty())
        lines << QStringLiteral("The settings file ") + m_path +
                     QStringLiteral(" holds values that do not fit (") +
                     m_badKeys.join(QStringLiteral(", ")) + QStringLiteral("): their defaults are used");
    m_fileProblem.clear();
    m_badKeys.clear();
    // Gives an empty text when nothing was noted; at most two lines otherwise.
    return lines.join(u'\n');
}
