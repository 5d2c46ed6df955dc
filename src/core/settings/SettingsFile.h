#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What Qelto keeps from one run to the next beside its tables: the settings page, the window and the
// folders shown last. One INI file in the user's XDG config folder, written as soon as a value changes.
//
// A file that cannot be parsed, or that a newer version wrote, is not read: every value keeps its
// default. It is still written to, value by value, so what a newer version keeps there stays in place.
// A corrupt file is copied aside first ("<name>.corrupt"), since writing drops the lines that do not parse.
class SettingsFile {
public:
    // The layout of the values this version writes; a file with a higher number came from a newer one.
    static constexpr int version = 1;

    // $XDG_CONFIG_HOME/Kaxo/Qelto.conf (~/.config when the variable is not set).
    static QString defaultPath();

    explicit SettingsFile(const QString& path = defaultPath());
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const QString& path() const { return m_path; }
    // The file was there and could be used: its values are read.
    bool trusted() const { return m_trusted; }

    // Each read gives nothing when the key is missing, the file is not trusted, or the value does not
    // fit; a value that does not fit is remembered for report().
    std::optional<bool> readBool(const QString& key);
    std::optional<int> readInt(const QString& key, int min, int max);
    std::optional<QString> readText(const QString& key);
    // One of `choices`, exactly.
    std::optional<QString> readChoice(const QString& key, const QStringList& choices);
    std::optional<QStringList> readList(const QString& key);
    std::optional<QByteArray> readBytes(const QString& key);

    // Writes one value through to the disk at once. A file that cannot be written fails the first write;
    // the later ones fail quietly.
    void write(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // The line for the protocol log about what was wrong with the file (unreadable, newer, values that
    // did not fit), or an empty text. Says each thing once: a second call gives only what came since.
    QString report();

private:
    void open();
    void noteBadValue(const QString& key);
    std::optional<QVariant> read(const QString& key) const;

    QString m_path;
    std::unique_ptr<QSettings> m_file;
    bool m_trusted = true;
    bool m_newer = false;
    bool m_writeFailed = false;
    QString m_fileProblem;
    QStringList m_badKeys;
};
