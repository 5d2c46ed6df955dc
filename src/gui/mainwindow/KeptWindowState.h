#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

struct ConnectionSettings;
class SettingsFile;
class QWidget;

// What the window keeps from one run to the next: its size, place and pane splits, the local folder shown
// last, the connect bar's recent addresses and, per login, the remote folder shown last.
class KeptWindowState : public QObject {
    Q_OBJECT
public:
    KeptWindowState(SettingsFile& file, QWidget* window);

    // The kept size, or at the first start one that fits the screen; before the frame draws its outline.
    void restoreSize();
    // The kept place, the splits and the local folder, once the frame is built.
    void restorePlace();
    // At close: the window's place, size and splits.
    void saveWindow();

    // The local folder shown last, when it is still there; else an empty text.
    QString localFolder();
    void rememberLocalFolder(const QString& path);

    QStringList recentAddresses() const { return m_recentAddresses; }
    // A login succeeded: its address goes first in the recent addresses, and the remote folders shown
    // from now on are its own.
    void rememberLogin(const ConnectionSettings& login);
    void forgetLogin();
    void rememberRemoteFolder(const QString& path);
    // The folder the login showed last, or an empty text.
    QString remoteFolder(const ConnectionSettings& login);

signals:
    void recentAddressesChanged(const QStringList& addresses);

private:
    // Writes fail into the window's error box, not into the caller.
    void write(const QString& key, const QVariant& value);

    SettingsFile& m_file;
    QWidget* m_window;
    QRect m_kept;
    QStringList m_recentAddresses;
    QString m_loginKey;
};
