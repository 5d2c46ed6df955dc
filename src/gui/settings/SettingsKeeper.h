#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <optional>

namespace Ui {
class TMyMenuForm;
}
class Settings;
class SettingsFile;
class QWidget;

// Keeps the controls of the "Settings" page in the settings file: puts the kept values back at start, as
// if the user had set them, and writes each change as it happens. "Restore defaults" puts back the values
// the page starts with. The proxy password is not kept here.
class SettingsKeeper : public QObject {
    Q_OBJECT
public:
    SettingsKeeper(Ui::TMyMenuForm& ui, Settings& settings, SettingsFile& file, QWidget* window);

    // Once every concern listens to its controls: the kept values, then writing from here on.
    void restore();
    void restoreDefaults();

private:
    struct Control {
        QWidget* widget;
        QString key;
        QVariant initial; // the page's own value at start
    };
    QVariant valueOf(QWidget* widget) const;
    void setValue(QWidget* widget, const QVariant& value);
    std::optional<QVariant> keptValue(QWidget* widget, const QString& key);
    void writeOnChange(const Control& control);
    void write(const QString& key, const QVariant& value);

    Ui::TMyMenuForm& m_ui;
    Settings& m_settings;
    SettingsFile& m_file;
    QWidget* m_window;
    QList<Control> m_controls;
    bool m_restoring = false;
};
