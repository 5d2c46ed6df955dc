/*
 * Runs a raw FTP command line on its own FtpSession, separate from the browsing connection, using
 * the host, user, password and port typed into the connect bar. Buttons and Enter go through
 * userAction into toggleConnection or executeCommandLine. m_busy is shared by both so that a
 * second click or Enter during a wait is dropped. The session's sent and received signals echo
 * each block into ConsoleEdit in its own colour. DIR-style commands become a listing that
 * consoleDirectoryReport turns into readable lines.
 */
#include "gui/console/Console.h"

#include "core/base/TextFormat.h"
#include "core/console/ConsoleText.h"
#include "core/ftp/ConnectBarText.h"
#include "core/ftp/FtpSession.h"
#include "core/ftp/TIdFTP.h"
#include "gui/common/CertificateQuestion.h"
#include "gui/common/PaneText.h"
#include "gui/common/UserAction.h"
#include "ui_MyMenu.h"

namespace {

const QColor sentColor = colorFromBGR(0x808000);
const QColor receivedColor = colorFromBGR(0x8080);
const QColor paneText = colorFromBGR(0xF0CAA6); // sky blue

} // namespace

Console::Console(Ui::TMyMenuForm& ui, QWidget* window)
    : QObject(window), m_ui(ui), m_window(window),
      m_session(new FtpSession(QStringLiteral("Windows"), this)) {
    // The pane gets a black base before any text arrives, so the sent and received colours set per
    // block stand out against it.
    QPalette palette = m_ui.ConsoleEdit->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, paneText);
    m_ui.ConsoleEdit->setPalette(palette);
    m_ui.ConsoleEdit->setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The console shares the certificate question with the connect bar, so an untrusted server
    // certificate is put to the user here as well.
    m_session->ftp().OnUntrustedCertificate = certificateQuestionHook(m_window);

    // CB001 and CB002 both toggle; showConnected keeps exactly one of them visible, so the shown
    // one reads as Connect or Disconnect.
    connect(m_ui.CB001, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { toggleConnection(); }); });
    connect(m_ui.CB002, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { toggleConnection(); }); });
    connect(m_ui.CMDEdit, &QLineEdit::returnPressed, this,
            [this] { userAction(m_window, [this] { executeCommandLine(); }); });
    connect(m_ui.RzBmpButton27, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { executeCommandLine(); }); });

    QPlainTextEdit* pane = m_ui.ConsoleEdit;
    connect(m_ui.CEB003, &QToolButton::clicked, pane, &QPlainTextEdit::undo);
    connect(m_ui.CEB004, &QToolButton::clicked, pane, &QPlainTextEdit::cut);
    connect(m_ui.CEB005, &QToolButton::clicked, pane, &QPlainTextEdit::copy);
    connect(m_ui.CEB006, &QToolButton::clicked, pane, &QPlainTextEdit::paste);
    connect(m_ui.CEB007, &QToolButton::clicked, pane, [pane] { pane->textCursor().removeSelectedText(); });

    // Blocks arrive in the middle of the console's FTP calls; each one has its own guard.
    connect(m_session, &FtpSession::sent, this,
            [this](const QString& block) { guarded(m_window, [&] { echoSent(block); }); });
    connect(m_session, &FtpSession::received, this,
            [this](const QString& block) { guarded(m_window, [&] { echoReceived(block); }); });
    // A connection the server dropped shows as such at once; the next click connects again.
    connect(m_session, &FtpSession::disconnected, this, [this] { showConnected(false); });
}

void Console::setConnectBarProtocol(RemoteProtocol protocol) {
    const bool ftp = protocol != RemoteProtocol::Sftp;
    const QString why =
        ftp ? QString()
            : QStringLiteral("The console sends FTP commands; the connect bar has SFTP chosen, which has no such "
                             "commands. Choose FTP or FTPS there to use the console.");
    // Only the connect button and the command line are disabled. CB002 stays usable, so a console
    // already connected before SFTP was chosen can still be disconnected. Switching back to FTP
    // sets an empty tooltip, which clears the explanation.
    for (QWidget* w : {static_cast<QWidget*>(m_ui.CB001), static_cast<QWidget*>(m_ui.CMDEdit),
                       static_cast<QWidget*>(m_ui.RzBmpButton27)}) {
        w->setEnabled(ftp);
        w->setToolTip(why);
    }
}

void Console::toggleConnection() {
    if (m_session->isOpen())
        disconnectConsole();
    else
        connectConsole();
}

void Console::connectConsole() {
    if (m_busy) return;
    const QString host = m_ui.FTPE001->text();
    const QString user = m_ui.FTPE002->text();
    const QString password = m_ui.FTPE003->text();
    const QString port = m_ui.FTPE004->text();
    // Unlike the connect bar, the console always needs a password; a missing field ends the call
    // quietly with no message.
    if (host.isEmpty() || user.isEmpty() || password.isEmpty() || port.isEmpty()) return;

    ConnectionSettings settings; // IPv4, passive, binary, no proxy, the default read time-out
    settings.host = host;
    settings.port = connectBarPort(port);
    settings.user = user;
    settings.password = password;
    // Without a TLS source the settings keep their default TLS mode.
    if (m_tlsMode) settings.tls = m_tlsMode();
    m_session->configure(settings);
    m_busy = true;
    // m_busy is reset whether open succeeds or throws. showConnected(true) runs only once
    // runThenAlways has returned normally.
    runThenAlways([this] { m_session->open(); }, [this] { m_busy = false; });
    showConnected(true);
}

void Console::disconnectConsole() {
    // The host is read into the status field before close, while the session still holds it.
    m_ui.ProcessEdit->setText(m_session->ftp().host());
    m_session->close();
    showConnected(false);
}

void Console::showConnected(bool connected) {
    for (QToolButton* b :
         {m_ui.CEB001, m_ui.CEB002, m_ui.CEB003, m_ui.CEB004, m_ui.CEB005, m_ui.CEB006, m_ui.CEB007})
        b->setEnabled(connected);
    m_ui.CB001->setVisible(!connected);
    m_ui.CB002->setVisible(connected);
    m_ui.CL001->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
}

void Console::executeCommandLine() {
    if (m_busy) return;
    if (!m_session->isOpen()) {
        // The line stays for when the console is connected.
        append(QStringLiteral("The console is not connected: start it with \"Connect\" first, then press "
                              "Enter again."));
        return;
    }
    // Parsing happens before m_busy is set, so a parse that throws leaves the console free for the
    // next line.
    const ConsoleCommand command = parseConsoleCommand(m_ui.CMDEdit->text());
    m_busy = true;
    runThenAlways(
        [&] {
            TIdFTP& ftp = m_session->ftp();
            switch (command.action) {
            case ConsoleAction::Nothing:
                break;
            case ConsoleAction::Disconnect:
                // Disconnect runs inside the busy section; m_busy is still cleared by the
                // always-step afterwards.
                disconnectConsole();
                break;
            case ConsoleAction::DirectoryReport:
                writeDirectoryReport(ftp.RetrieveCurrentDir());
                break;
            case ConsoleAction::ExtendedPassive:
            case ConsoleAction::Send: {
                // Any reply: refusals only show in the pane. A preliminary reply is followed by the final
                // one, which belongs to this command too.
                int code = ftp.SendCmd(command.line, -1);
                // FTP codes 100 to 199 are preliminary replies. For example, a command answered
                // 150 then 226 loops once: 150 is read, then ReadNextReply returns 226 and the
                // loop ends.
                while (code >= 100 && code < 200)
                    code = ftp.ReadNextReply();
                break;
            }
            }
        },
        [this] { m_busy = false; });
    // Reached only when runThenAlways returns normally, so the command line is cleared after the
    // command has run.
    m_ui.CMDEdit->clear();
}

void Console::writeDirectoryReport(const QString& dir) {
    TIdFTP& ftp = m_session->ftp();
    runThenAlways(
        [&] {
            // The directory is changed to before listing, so RetrieveCurrentDir afterwards reports
            // where the listing really came from.
            ftp.ChangeDir(dir);
            ftp.List(nullptr, QString(), true);
            const QList<TIdFTPListItem> entries = ftp.DirectoryListing();
            m_ui.ProcessEdit->setText(ftp.RetrieveCurrentDir());
            for (const QString& text : consoleDirectoryReport(entries))
                append(text);
        },
        [this] { append(QStringLiteral("\r\n")); });
}

void Console::append(const QString& text) {
    appendPaneLine(m_ui.ConsoleEdit, text);
    scrollPaneToEnd(m_ui.ConsoleEdit);
}

void Console::echoSent(const QString& block) {
    // The colour is set before appending, so the new line takes it.
    setPaneColor(m_ui.ConsoleEdit, sentColor);
    append(consoleSentText(block));
}

void Console::echoReceived(const QString& block) {
    setPaneColor(m_ui.ConsoleEdit, receivedColor);
    append(consoleReceivedText(block));
}
