#pragma once

#include "core/ftp/ConnectionSettings.h"

#include <QObject>
#include <functional>
#include <optional>

namespace Ui {
class TMyMenuForm;
}
class BrowsingConnection;
class QComboBox;
class TTable;
class QStringListModel;
class QWidget;

// The connect bar and the browsing connection's state on screen: address, user, password and port
// (bound to the current bookmark), connect and disconnect, the connected look of the window and the
// buttons that wait while data flows.
class ConnectBar : public QObject {
    Q_OBJECT
public:
    ConnectBar(Ui::TMyMenuForm& ui, BrowsingConnection& session, TTable& bookmarks, QWidget* window);

    // What the bar does not show (timeouts, data ports, proxy ...), from the settings page.
    void setConnectionDefaults(const ConnectionSettings& defaults) { m_defaults = defaults; }
    // The connection the bar describes now.
    ConnectionSettings settingsFromBar() const;

    void connectToServer();
    // Disconnect asks this first (a job that would end); false keeps the connection.
    void setDisconnectCheck(std::function<bool()> check) { m_mayDisconnect = std::move(check); }
    void disconnectFromServer();
    // The window closes: the browsing connection says goodbye.
    void closeForExit();
    // True while a connect runs.
    bool connecting() const { return m_connecting; }
    // While the remote views refresh, a connect click is ignored.
    void setBrowserBusy(bool busy) { m_browserBusy = busy; }
    // Resets the window once when the connection is gone without notice (the server dropped it).
    void syncWithConnection();
    // The folder an address like "sftp://host/pub" named at the last connect; empty when none.
    QString typedPath() const { return m_typedPath; }
    // The protocol chosen in the bar (an address typed with a scheme chooses it too).
    RemoteProtocol protocol() const;
    // Chooses `protocol`: the port follows it unless another was typed.
    void setProtocol(RemoteProtocol protocol);
    // The address box's drop-down: the addresses logged in to last, newest first.
    void setRecentAddresses(const QStringList& addresses);

signals:
    // The browsing connection is logged in: the window shows its first folder (the one the connect bar's
    // address named, when it named one: typedPath()).
    void loggedIn(const ConnectionSettings& settings);
    void connectingChanged(bool connecting);
    // The bar shows another protocol (chosen, typed or from a bookmark).
    void protocolChanged(RemoteProtocol protocol);
    // The window shows the disconnected state again, whatever ended the connection.
    void disconnected();

private:
    void bindBookmark();
    // Text typed into FTPE001 to FTPE003 changes the current bookmark's `field`.
    void typedIntoBookmark(const QString& field, const QString& text);
    void bindKeys();
    void addProtocolChoice();
    // Shows `protocol` in the box, the port left as it is.
    void showProtocol(RemoteProtocol protocol);
    // The protocol the address's scheme names, when it has one.
    std::optional<RemoteProtocol> typedProtocol() const;
    void showBookmark();
    void showConnected();
    void showDisconnected();
    void setDataFlowing(bool flowing);
    void updateButtons();

    Ui::TMyMenuForm& m_ui;
    BrowsingConnection& m_session;
    QComboBox* m_protocol = nullptr;
    QString m_typedPath;
    RemoteProtocol m_shownProtocol = RemoteProtocol::Ftp;
    TTable& m_bookmarks;
    QWidget* m_window;
    ConnectionSettings m_defaults;
    bool m_connecting = false;
    bool m_browserBusy = false;
    bool m_connectedLook = false;
    bool m_sessionUp = false; // the connection reported itself connected and no reset followed yet
    bool m_dataFlowing = false;
    bool m_typingBookmark = false;
    std::function<bool()> m_mayDisconnect;
    QStringListModel* m_recentAddresses;
};
