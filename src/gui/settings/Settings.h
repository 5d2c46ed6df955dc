#pragma once

#include "core/ftp/ConnectionSettings.h"

#include <QObject>

namespace Ui {
class TMyMenuForm;
}
class InformationPage;
class SettingsFile;
class SettingsKeeper;
class PasswordStore;
class TTable;
class QWidget;

// The "Settings" page: the FTP system settings and the proxy of the browsing connection, the switches
// that show or hide parts of the window, and the "Information" page with the command reference and the
// file-type catalogue. The page's controls are kept in the settings file from one run to the next.
class Settings : public QObject {
    Q_OBJECT
public:
    Settings(Ui::TMyMenuForm& ui, TTable& fileTypes, QWidget* window);

    const ConnectionSettings& connectionSettings() const { return m_settings; }
    // Announces the current settings (at start-up, so every receiver begins from the page's defaults).
    void publish();

    // Reads the "FTP System Settings" block and announces the result.
    void readSystemSettings();
    // Switches traffic control, then puts the proxy fields into the settings: host, user, password and
    // method first, the port last (a port that is no number stops there, with the rest applied).
    void applyProxy();
    // Puts the proxy fields into the settings (as Apply does, without the traffic switch).
    void takeProxy();
    // No proxy: the direct connection the window starts with.
    void resetProxy();

    // From here on the page is kept in `file`: its kept values are put back now.
    void keepIn(SettingsFile& file);
    void restoreDefaults();
    // The proxy password is kept in `store`, never in the settings file: it fills an empty "Password:"
    // now (and the applied proxy, when one is applied without it), and each "Apply" keeps what it applies.
    void keepProxyPasswordIn(PasswordStore& store);

    void showConnectBar(bool show);
    void showJobGrid(bool show);

signals:
    void connectionSettingsChanged(const ConnectionSettings& settings);
    // The traffic-control switch of the network monitor.
    void trafficSwitchRequested();
    // The proxy fields are in use: host, user, password, method and port all taken.
    void proxyApplied();

private:
    void bindSystemSettings();
    // Lists and spinners of the scrolling page take the wheel only while they have the focus.
    void guardAgainstWheel();

    Ui::TMyMenuForm& m_ui;
    QWidget* m_window;
    InformationPage* m_information;
    SettingsKeeper* m_keeper = nullptr;
    ConnectionSettings m_settings;
    PasswordStore* m_passwords = nullptr;
};
