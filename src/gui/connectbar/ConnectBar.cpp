#include "gui/connectbar/ConnectBar.h"

#include "core/base/Errors.h"
#include "core/ftp/ConnectBarText.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/FtpSession.h"
#include "core/remote/ServerAddress.h"
#include "core/sftp/SftpSession.h"
#include "core/ftp/MlstFacts.h"
#include "core/ftp/TIdFTP.h"
#include "core/tables/Table.h"
#include "gui/common/CertificateQuestion.h"
#include "gui/common/HostKeyQuestion.h"
#include "gui/common/UserAction.h"
#include "ui_MyMenu.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QCompleter>
#include <QStringListModel>
#include <QStyle>

ConnectBar::ConnectBar(Ui::TMyMenuForm& ui, BrowsingConnection& session, TTable& bookmarks, QWidget* window)
    : QObject(window), m_ui(ui), m_session(session), m_bookmarks(bookmarks), m_window(window),
      m_recentAddresses(new QStringListModel(this)) {
    connect(m_ui.EB001, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { connectToServer(); }); });
    connect(m_ui.EB002, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { disconnectFromServer(); }); });
    m_ui.PasiveEdit->setCurrentText(QStringLiteral("True"));
    m_ui.TransferEdit->setCurrentText(QStringLiteral("ASCII"));
    addProtocolChoice();
    bindBookmark();
    bindKeys();
    // A certificate the system does not trust is put to the user; what is trusted here, the transfer
    // connections trust too.
    m_session.ftp().OnUntrustedCertificate = certificateQuestionHook(m_window);

    // Events arrive in the middle of FTP calls; each handler has its own guard.
    FtpSession& ftp = session.ftpSession();
    connect(&ftp, &FtpSession::connected, this, [this] {
        m_sessionUp = true;
        m_ui.FTPOnImage->show();
    });
    connect(&ftp, &FtpSession::disconnected, this, [this] {
        guarded(m_window, [this] {
            m_session.ftp().closeSocket();
            if (!m_session.isSftp()) showDisconnected();
        });
    });
    connect(&ftp, &FtpSession::workBegin, this, [this] { setDataFlowing(true); });
    connect(&ftp, &FtpSession::work, this, [this](TWorkMode, qint64 count) {
        m_ui.ProcessEdit->setText(QString::number(count) + QStringLiteral(" Byte"));
    });
    connect(&ftp, &FtpSession::workEnd, this, [this] { setDataFlowing(false); });
    connect(&UserActions::instance(), &UserActions::finished, this,
            [this] { guarded(m_window, [this] { syncWithConnection(); }); });
}

namespace {

// The layout that holds `widget`, searched from `layout` down.
QLayout* layoutHolding(QLayout* layout, QWidget* widget) {
    if (!layout) return nullptr;
    if (layout->indexOf(widget) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = layoutHolding(layout->itemAt(i)->layout(), widget)) return found;
    return nullptr;
}

const RemoteProtocol protocols[] = {RemoteProtocol::Ftp, RemoteProtocol::FtpsExplicit, RemoteProtocol::FtpsImplicit,
                                    RemoteProtocol::Sftp};

} // namespace

// The protocol box goes before the port, which follows it.
void ConnectBar::addProtocolChoice() {
    m_protocol = new QComboBox(m_ui.FTPE004->parentWidget());
    m_protocol->setObjectName(QStringLiteral("ProtocolEdit"));
    for (RemoteProtocol p : protocols)
        m_protocol->addItem(protocolName(p));
    m_protocol->setToolTip(QStringLiteral("Protocol: FTP is protected as the settings page or the bookmark says; "
                                          "an address typed as sftp://, ftps:// or ftpes:// chooses it too"));
    if (QLayout* layout = layoutHolding(m_ui.FTPE004->parentWidget()->layout(), m_ui.FTPE004)) {
        if (auto* box = qobject_cast<QBoxLayout*>(layout))
            box->insertWidget(box->indexOf(m_ui.FTPE004), m_protocol);
        else
            layout->addWidget(m_protocol);
    }
    connect(m_protocol, &QComboBox::activated, this, [this](int index) {
        guarded(m_window, [&] {
            setProtocol(protocols[index]);
            if (m_bookmarks.active() && m_bookmarks.recordCount() > 0) {
                m_bookmarks.edit();
                m_bookmarks.fieldByName(QStringLiteral("Protocol")).setAsString(protocolName(protocols[index]));
                m_bookmarks.fieldByName(QStringLiteral("Port")).setAsString(m_ui.FTPE004->text().trimmed());
                m_bookmarks.post();
            }
        });
    });
    // A scheme typed into the address chooses the protocol as soon as it reads as one.
    connect(m_ui.FTPE001, &QLineEdit::textEdited, this, [this] {
        if (const std::optional<RemoteProtocol> typed = typedProtocol()) setProtocol(*typed);
    });
}

RemoteProtocol ConnectBar::protocol() const {
    return protocols[std::clamp(m_protocol->currentIndex(), 0, int(std::size(protocols)) - 1)];
}

void ConnectBar::setProtocol(RemoteProtocol protocol) {
    const QString typed = m_ui.FTPE004->text().trimmed();
    if (typed.isEmpty() || typed == QString::number(standardPort(m_shownProtocol)))
        m_ui.FTPE004->setText(QString::number(standardPort(protocol)));
    showProtocol(protocol);
}

void ConnectBar::showProtocol(RemoteProtocol protocol) {
    m_protocol->setCurrentIndex(m_protocol->findText(protocolName(protocol)));
    m_shownProtocol = protocol;
    emit protocolChanged(protocol);
}

std::optional<RemoteProtocol> ConnectBar::typedProtocol() const {
    const QString text = m_ui.FTPE001->text();
    if (!text.contains(QStringLiteral("://"))) return std::nullopt;
    try {
        return parseServerAddress(text).protocol;
    } catch (const QeltoError&) {
        return std::nullopt; // the connect reports what is wrong
    }
}

// FTPE001 to FTPE003 show and edit the current bookmark's Address, UserID and Password.
void ConnectBar::bindBookmark() {
    const std::pair<QLineEdit*, QString> bound[] = {{m_ui.FTPE001, QStringLiteral("Address")},
                                                    {m_ui.FTPE002, QStringLiteral("UserID")},
                                                    {m_ui.FTPE003, QStringLiteral("Password")}};
    for (const auto& [edit, field] : bound) {
        const QString name = field;
        connect(edit, &QLineEdit::textEdited, this,
                [this, name](const QString& text) { guarded(m_window, [&] { typedIntoBookmark(name, text); }); });
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            guarded(m_window, [this] {
                if (m_bookmarks.active() && m_bookmarks.state() != TableState::Browse) m_bookmarks.post();
            });
        });
    }
    connect(&m_bookmarks, &TTable::afterScroll, this, [this] {
        if (!m_typingBookmark) guarded(m_window, [this] { showBookmark(); });
    });
}

void ConnectBar::typedIntoBookmark(const QString& field, const QString& text) {
    if (!m_bookmarks.active()) return;
    // Starting a new bookmark moves the table; the boxes must keep what is being typed.
    m_typingBookmark = true;
    runThenAlways(
        [&] {
            m_bookmarks.edit();
            m_bookmarks.fieldByName(field).setAsString(text);
        },
        [this] { m_typingBookmark = false; });
}

// Enter in any field of the bar connects; the address box offers the addresses used last.
void ConnectBar::bindKeys() {
    for (QLineEdit* edit : {m_ui.FTPE001, m_ui.FTPE002, m_ui.FTPE003, m_ui.FTPE004})
        connect(edit, &QLineEdit::returnPressed, this,
                [this] { userAction(m_window, [this] { connectToServer(); }); });
    auto* completer = new QCompleter(m_recentAddresses, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_ui.FTPE001->setCompleter(completer);
    // A picked address is typed into the bookmark like any other.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& address) {
        guarded(m_window, [&] {
            m_ui.FTPE001->setText(address);
            typedIntoBookmark(QStringLiteral("Address"), address);
        });
    });
    QAction* dropDown = m_ui.FTPE001->addAction(m_window->style()->standardIcon(QStyle::SP_ArrowDown),
                                                QLineEdit::TrailingPosition);
    dropDown->setObjectName(QStringLiteral("RecentAddresses"));
    dropDown->setToolTip(QStringLiteral("Recent addresses ..."));
    dropDown->setEnabled(false);
    connect(dropDown, &QAction::triggered, this, [completer] {
        completer->setCompletionPrefix(QString());
        completer->complete();
    });
}

void ConnectBar::setRecentAddresses(const QStringList& addresses) {
    m_recentAddresses->setStringList(addresses);
    if (auto* dropDown = m_ui.FTPE001->findChild<QAction*>(QStringLiteral("RecentAddresses")))
        dropDown->setEnabled(!addresses.isEmpty());
}

void ConnectBar::showBookmark() {
    const bool any = m_bookmarks.active() && m_bookmarks.recordCount() > 0;
    auto field = [&](const char* name) {
        return any ? m_bookmarks.fieldByName(QString::fromLatin1(name)).asString() : QString();
    };
    // A bookmark made in the editor may hold its address only as the server's address.
    const QString address = field("Address");
    m_ui.FTPE001->setText(address.isEmpty() ? field("FTPServer") : address);
    m_ui.FTPE002->setText(field("UserID"));
    m_ui.FTPE003->setText(field("Password"));
    // The bookmark's protocol; an FTP one shows the protection its UseTLS names.
    RemoteProtocol shown = protocolNamed(field("Protocol")).value_or(RemoteProtocol::Ftp);
    if (shown == RemoteProtocol::Ftp) {
        ConnectionSettings tls;
        tls.tls = bookmarkTlsMode(field("UseTLS")).value_or(TlsMode::None);
        shown = tls.protocol();
    }
    showProtocol(shown);
}

ConnectionSettings ConnectBar::settingsFromBar() const {
    ConnectionSettings settings = m_defaults;
    settings.host = m_ui.FTPE001->text();
    settings.user = m_ui.FTPE002->text();
    settings.password = m_ui.FTPE003->text();
    settings.port = connectBarPort(m_ui.FTPE004->text());
    RemoteProtocol chosen = protocol();
    // An address with a scheme ("sftp://host:2222") names the protocol, and the port when it has one;
    // otherwise the port is the protocol's own unless another was typed.
    if (settings.host.contains(QStringLiteral("://"))) {
        const ServerAddress address = parseServerAddress(settings.host);
        settings.host = address.host;
        if (!address.user.isEmpty()) settings.user = address.user;
        const bool portTyped = m_ui.FTPE004->text().trimmed() != QString::number(standardPort(chosen));
        chosen = address.protocol.value_or(chosen);
        settings.port = address.port.value_or(portTyped ? settings.port : standardPort(chosen));
    }
    settings.passive = passiveFromText(m_ui.PasiveEdit->currentText());
    settings.transferType = transferTypeFromText(m_ui.TransferEdit->currentText());
    // The current bookmark's UseTLS, when it names a mode; otherwise the settings page's choice.
    const bool onBookmark = m_bookmarks.active() && m_bookmarks.recordCount() > 0;
    const std::optional<TlsMode> tlsChosen =
        onBookmark ? bookmarkTlsMode(m_bookmarks.fieldByName(QStringLiteral("UseTLS")).asString())
                   : std::nullopt;
    settings.tls = tlsChosen.value_or(m_defaults.tls);
    // FTP is protected as the settings page or the bookmark says; the others name their own.
    if (chosen != RemoteProtocol::Ftp) settings.setProtocol(chosen);
    return settings;
}

void ConnectBar::connectToServer() {
    // A click while a connect or a refresh runs (their waits dispatch clicks) would tear down the
    // connection in use.
    if (m_connecting || m_browserBusy) return;
    if (m_ui.FTPE001->text().trimmed().isEmpty())
        throw QeltoError(
            QStringLiteral("There is no server address to connect to: type one into \"Address:\" or "
                           "choose a bookmark on the \"FTP Servers\" page"));
    // Over SFTP a key may stand in for the password.
    if (m_ui.FTPE002->text().isEmpty() || m_ui.FTPE004->text().isEmpty() ||
        (m_ui.FTPE003->text().isEmpty() && typedProtocol().value_or(protocol()) != RemoteProtocol::Sftp))
        return;
    // Enter or a bookmark may connect anew while connected: a running job ends only when the user agrees.
    if (m_session.isOpen() && m_mayDisconnect && !m_mayDisconnect()) return;
    const ConnectionSettings settings = settingsFromBar();
    // The protocol an address's scheme chose shows in the bar.
    m_typedPath.clear();
    if (m_ui.FTPE001->text().contains(QStringLiteral("://"))) {
        const ServerAddress address = parseServerAddress(m_ui.FTPE001->text());
        // "sftp://host/" names the server, not its root: the login folder opens.
        m_typedPath = address.path == u"/" ? QString() : address.path;
        if (address.protocol) showProtocol(*address.protocol);
    }
    m_connecting = true;
    emit connectingChanged(true);
    runThenAlways(
        [&] {
            if (m_session.isOpen()) m_session.close();
            m_session.configure(settings);
            m_ui.DebugEdit->clear();
            if (settings.sftp) setUserQuestions(m_session.sftp(), m_window);
            m_session.unlessClosed([&] {
                m_session.open();
                if (settings.sftp) {
                    m_sessionUp = true;
                    m_ui.FTPOnImage->show();
                } else {
                    // The permissions page needs each entry's mode, which some servers list only when asked.
                    requestUnixMode(m_session.ftp());
                }
                m_ui.ProcessEdit->setText(QStringLiteral("Connected ... "));
            });
        },
        [this] {
            m_connecting = false;
            emit connectingChanged(false);
        });
    if (!m_session.isOpen()) return;
    // The window shows the connected state from here on, also when the first listing fails (a server
    // without MLSD, a refused folder): the connection is open and can be disconnected.
    runThenAlways([&] { emit loggedIn(settings); },
                  [this] {
                      if (m_session.isOpen()) showConnected();
                  });
}

void ConnectBar::disconnectFromServer() {
    if (m_mayDisconnect && !m_mayDisconnect()) return;
    m_session.close();
    m_ui.ProcessEdit->setText(QStringLiteral("Server connection is broken ... "));
    m_ui.TimeLabel->hide();
    showDisconnected();
}

void ConnectBar::closeForExit() {
    if (!m_session.isOpen()) return;
    // A call waiting on the connection (the window closed during a listing) is aborted; otherwise a
    // goodbye is enough.
    if (m_browserBusy || m_connecting)
        m_session.close();
    else
        m_session.quit();
    m_ui.ProcessEdit->setText(QStringLiteral("Server connection is broken ... "));
}

void ConnectBar::showConnected() {
    m_connectedLook = true;
    m_ui.SML001->setText(QStringLiteral("Disconnect"));
    m_ui.EB001->hide();
    m_ui.EB002->show();
    updateButtons();
}

void ConnectBar::showDisconnected() {
    // The session forgets where it was logged in.
    ConnectionSettings forgotten = m_session.settings();
    forgotten.host.clear();
    forgotten.user.clear();
    forgotten.password.clear();
    forgotten.port = 21;
    m_session.configure(forgotten);
    const bool wasShown = m_connectedLook || m_sessionUp;
    m_connectedLook = false;
    m_sessionUp = false;
    m_dataFlowing = false;
    m_ui.FTPFilesList->clear();
    m_ui.SML001->setText(QStringLiteral("Connect"));
    m_ui.EB002->hide();
    m_ui.EB001->show();
    m_ui.FTPOnImage->hide();
    updateButtons();
    if (wasShown) emit disconnected();
}

void ConnectBar::setDataFlowing(bool flowing) {
    m_dataFlowing = flowing;
    updateButtons();
}

// The remote buttons follow the connection; those that start a command also wait while data flows.
void ConnectBar::updateButtons() {
    for (QToolButton* b : {m_ui.RFS001, m_ui.RFS003, m_ui.RFS004, m_ui.RFS005, m_ui.RFS006, m_ui.RFS007,
                           m_ui.RFS008, m_ui.RFS009})
        b->setEnabled(m_connectedLook && !m_dataFlowing);
    for (QToolButton* b : {m_ui.RFS002, m_ui.LFB008})
        b->setEnabled(m_connectedLook);
    m_ui.EB001->setEnabled(!m_dataFlowing);
    m_ui.EB002->setEnabled(true);
}

void ConnectBar::syncWithConnection() {
    if (!m_connecting && !m_session.isOpen() && (m_connectedLook || m_sessionUp)) {
        if (!m_session.isSftp()) m_session.ftp().closeSocket();
        showDisconnected();
    }
}
