/*
 * Mirrors the settings page's controls into a settings file, under keys made of "Settings/" plus
 * each object name. The constructor gathers every named check box, spinner, line edit and combo
 * box on the page, skipping Qt's inner parts and the proxy password edit, and records each one's
 * starting value. restore() must come after the other listeners are connected: it puts kept values
 * back through setValue, takes the proxy back when the file says one was in use, reads system
 * settings, and only then connects each control so that later changes are written.
 * restoreDefaults() sets the starting values again, and those connections then write them.
 */
#include "gui/settings/SettingsKeeper.h"

#include "core/base/Errors.h"
#include "core/settings/SettingsFile.h"
#include "gui/common/UserAction.h"
#include "gui/settings/Settings.h"
#include "ui_MyMenu.h"

#include <QIntValidator>

namespace {

const QString proxyInUseKey = QStringLiteral("Proxy/InUse");

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

SettingsKeeper::SettingsKeeper(Ui::TMyMenuForm& ui, Settings& settings, SettingsFile& file, QWidget* window)
    : QObject(window), m_ui(ui), m_settings(settings), m_file(file), m_window(window) {
    QList<QWidget*> widgets{m_ui.DefaultSettings};
    // findChildren searches the whole tree, so the line edit inside a spin box or an editable
    // combo box comes back too; the checks below drop such parts.
    widgets << m_ui.SettingsScroll->widget()->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QString name = widget->objectName();
        // The parts of spinners and editable lists are not controls of their own; the proxy password
        // goes to the keyring.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || widget == m_ui.ProxyEdit003) continue;
        QWidget* parent = widget->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)) continue;
        // The initial value is read here, before restore changes anything, and it is what
        // restoreDefaults puts back.
        if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QSpinBox*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget))
            m_controls << Control{widget, QStringLiteral("Settings/") + name, valueOf(widget)};
    }
    // Each applied proxy sets the in-use flag to true at once; this connection is not held back by
    // m_restoring.
    connect(&m_settings, &Settings::proxyApplied, this, [this] { write(proxyInUseKey, true); });
}

QVariant SettingsKeeper::valueOf(QWidget* widget) const {
    if (auto* box = qobject_cast<QCheckBox*>(widget)) return box->isChecked();
    if (auto* spinner = qobject_cast<QSpinBox*>(widget)) return spinner->value();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    auto* list = qobject_cast<QComboBox*>(widget);
    // The interface by its name: the list's texts carry numbers that change.
    return list == m_ui.NetInterface ? list->currentData().toString() : list->currentText();
}

void SettingsKeeper::setValue(QWidget* widget, const QVariant& value) {
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        // As the user would: the concerns listen to clicks.
        if (box->isChecked() != value.toBool()) box->click();
    } else if (auto* spinner = qobject_cast<QSpinBox*>(widget)) {
        spinner->setValue(value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value.toString());
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        // An interface missing from the list (findData gives -1) leaves the current choice alone.
        if (list == m_ui.NetInterface) {
            const int at = list->findData(value.toString());
            if (at >= 0) list->setCurrentIndex(at);
        } else if (list->isEditable()) {
            list->setCurrentText(value.toString());
        } else {
            list->setCurrentIndex(list->findText(value.toString()));
        }
    }
}

// A nullopt means the file gave nothing usable for the key, and restore then leaves that control
// as the page set it.
std::optional<QVariant> SettingsKeeper::keptValue(QWidget* widget, const QString& key) {
    if (qobject_cast<QCheckBox*>(widget)) return m_file.readBool(key);
    // Numbers are read only within the control's own range: a spinner's minimum and maximum, or,
    // for an edit with an integer validator, its bottom and top; the edit then gets the number
    // back as text.
    if (auto* spinner = qobject_cast<QSpinBox*>(widget))
        return m_file.readInt(key, spinner->minimum(), spinner->maximum());
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (auto* numbers = qobject_cast<const QIntValidator*>(edit->validator())) {
            const auto number = m_file.readInt(key, numbers->bottom(), numbers->top());
            return number ? std::optional<QVariant>(QString::number(*number)) : std::nullopt;
        }
        return m_file.readText(key);
    }
    auto* list = qobject_cast<QComboBox*>(widget);
    // An interface that is gone is no fault of the file: the first one is shown.
    if (list == m_ui.NetInterface || list->isEditable()) return m_file.readText(key);
    return m_file.readChoice(key, itemsOf(list));
}

void SettingsKeeper::restore() {
    // While this is raised, any write-on-change handler already connected skips writing; the
    // second lambda given to runThenAlways lowers it again.
    m_restoring = true;
    runThenAlways(
        [this] {
            for (const Control& control : std::as_const(m_controls))
                if (const auto kept = keptValue(control.widget, control.key)) setValue(control.widget, *kept);
            // A missing or unreadable flag counts as false.
            if (m_file.readBool(proxyInUseKey).value_or(false)) {
                // The proxy in use at the end of the last run is in use again; one whose port does not
                // read is not.
                try {
                    m_settings.takeProxy();
                } catch (const QeltoError&) {
                    m_settings.resetProxy();
                }
            }
        },
        [this] { m_restoring = false; });
    guarded(m_window, [this] { m_settings.readSystemSettings(); });
    // The controls are connected only now, so neither the kept values above nor what
    // readSystemSettings sets are written back.
    for (const Control& control : std::as_const(m_controls))
        writeOnChange(control);
}

void SettingsKeeper::writeOnChange(const Control& control) {
    auto write = [this, widget = control.widget, key = control.key] {
        // this-> names the member function, since write here is also the name of the local lambda.
        if (!m_restoring) this->write(key, valueOf(widget));
    };
    if (auto* box = qobject_cast<QCheckBox*>(control.widget))
        connect(box, &QCheckBox::toggled, this, write);
    else if (auto* spinner = qobject_cast<QSpinBox*>(control.widget))
        connect(spinner, &QSpinBox::valueChanged, this, write);
    else if (auto* edit = qobject_cast<QLineEdit*>(control.widget))
        connect(edit, &QLineEdit::textChanged, this, write);
    else if (auto* list = qobject_cast<QComboBox*>(control.widget))
        connect(list, &QComboBox::currentTextChanged, this, write);
}

void SettingsKeeper::write(const QString& key, const QVariant& value) {
    guarded(m_window, [&] { m_file.write(key, value); });
}

// Once restore has connected the controls, each setValue below writes the starting value to the
// file. The password edit is cleared by hand because it is not a control, and the in-use flag is
// removed rather than set to false.
void SettingsKeeper::restoreDefaults() {
    for (const Control& control : std::as_const(m_controls))
        setValue(control.widget, control.initial);
    m_ui.ProxyEdit003->clear();
    m_settings.resetProxy();
    m_file.remove(proxyInUseKey);
    m_settings.readSystemSettings();
}
