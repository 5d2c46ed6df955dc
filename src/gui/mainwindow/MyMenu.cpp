/*
 * Builds the main window: first the shared core objects, then the Designer widgets, then one
 * object per concern, all parented to the form. wireConcerns connects these objects by their
 * signals, and restoreKept fills them from the last run. On the first non-spontaneous show, the
 * tables are opened and the offer of an interrupted job is queued. On close, the user is asked
 * before a running job ends, then the connection is closed and the window saved. The destructor
 * closes the tables and deletes every non-widget child while the widgets still exist.
 */
#include "gui/mainwindow/MyMenu.h"

#include "core/bookmarks/BookmarkPasswords.h"
#include "core/ftp/FtpSession.h"
#include "core/ftp/TIdAntiFreeze.h"
#include "core/browse/BrowsingConnection.h"
#include "core/ftp/TIdFTP.h"
#include "core/keyring/Keyring.h"
#include "core/monitor/ProcessorTimes.h"
#include "core/settings/SettingsFile.h"
#include "core/tables/DataTables.h"
#include "core/tables/Table.h"
#include "gui/common/UserAction.h"
#include "gui/bookmarks/Bookmarks.h"
#include "gui/connectbar/ConnectBar.h"
#include "gui/cpumonitor/ProcessorMonitor.h"
#include "gui/console/Console.h"
#include "gui/history/History.h"
#include "gui/settings/Settings.h"
#include "gui/jobqueue/JobQueue.h"
#include "gui/localpanel/LocalPanel.h"
#include "gui/mainwindow/KeptWindowState.h"
#include "gui/mainwindow/Skin.h"
#include "gui/mainwindow/WindowFrame.h"
#include "gui/netmonitor/NetMonitor.h"
#include "gui/preview/Preview.h"
#include "gui/protocollog/ProtocolLog.h"
#include "gui/remotebrowser/RemoteBrowser.h"
#include "gui/remoteops/RemoteOperations.h"
#include "gui/standby/StandBy.h"
#include "ui_MyMenu.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QShowEvent>
#include <QTimer>
#include <type_traits>

TMyMenuForm::TMyMenuForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint),
      m_ui(new Ui::TMyMenuForm), m_antiFreeze(std::make_unique<TIdAntiFreeze>()),
      m_tables(new DataTables(this)), m_browsing(new FtpSession(QStringLiteral("MS Windows"), this)),
      m_connection(new BrowsingConnection(*m_browsing, this)) {
    m_processorUsage = std::make_unique<ProcessorUsage>(); // the first sample, before anything else
    // The bookmarks' passwords go to the desktop's keyring as the table is saved, while one answers.
    m_keyring = new Keyring(QStringLiteral("Qelto"), this);
    // The filter set here is removed again in the destructor, before the tables are deleted and
    // before m_bookmarkPasswords is destroyed with the members.
    m_bookmarkPasswords = std::make_unique<BookmarkPasswords>(*m_keyring, m_tables->FTPServers->schema());
    m_tables->FTPServers->setFileFilter(m_bookmarkPasswords.get());
    registerSkinResources();
    // setupUi builds the widgets that every concern below reaches through *m_ui, so it must run
    // before any of them is made.
    m_ui->setupUi(this);
    applySkin();

    // The concerns given *m_processorUsage rely on that unique_ptr member, which is destroyed only
    // after the destructor's loop has deleted them.
    m_frame = new WindowFrame(*m_ui, this);
    m_connectBar = new ConnectBar(*m_ui, *m_connection, *m_tables->FTPServers, this);
    m_remoteBrowser = new RemoteBrowser(*m_ui, *m_connection, *m_tables, this);
    m_remoteOperations = new RemoteOperations(*m_ui, *m_connection, *m_tables, this);
    m_protocolLog = new ProtocolLog(*m_ui, *m_browsing, this);
    m_standBy = new StandBy(*m_ui, *m_connection, this);
    m_localPanel = new LocalPanel(*m_ui, this);
    m_jobQueue = new JobQueue(*m_ui, *m_tables, *m_connection, this);
    m_console = new Console(*m_ui, this);
    m_bookmarks = new Bookmarks(*m_ui, *m_tables->FTPServers, *m_browsing, this);
    m_settings = new Settings(*m_ui, *m_tables->FileInfo, this);
    m_history = new History(*m_ui, *m_processorUsage, this);
    m_processorMonitor = new ProcessorMonitor(*m_ui, *m_processorUsage, this);
    m_netMonitor = new NetMonitor(*m_ui, this);
    m_preview = new Preview(*m_ui, *m_connection, *m_processorUsage, this);
    // KeptWindowState holds a reference to this file; the file is a member, so it is destroyed
    // only after the destructor's loop has deleted KeptWindowState.
    m_keptFile = std::make_unique<SettingsFile>();
    m_keptWindow = new KeptWindowState(*m_keptFile, this);
    wireConcerns();
    // Labels show server and file names: never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);

    // The window keeps its design size; panels whose controls want more give way inside it.
    if (layout()) layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // The size is set before the frame is initialised. The place is set only later, in
    // restoreKept, which moves the window to the rectangle restoreSize kept.
    m_keptWindow->restoreSize();
    guarded(this, [this] { m_frame->initialise(); });
    restoreKept();
}

TMyMenuForm::~TMyMenuForm() {
    // The tables save themselves as they close.
    for (TTable* table : m_tables->all())
        guarded(this, [table] { table->close(); });
    m_tables->FTPServers->setFileFilter(nullptr);
    // The concerns go now, in the order they were made, while the form and its widgets are still there:
    // widgets send events and signals on their way out, and a concern's filter or slot reads the form.
    // No wait of theirs runs the event loop any more, as none did when they went after the form.
    m_antiFreeze.reset();
    // A copy of the child list is walked, since deleting a child removes it from children().
    // Widgets and layouts are left to QWidget's own destructor.
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (!child->isWidgetType() && !qobject_cast<QLayout*>(child)) delete child;
}

void TMyMenuForm::wireConcerns() {
    // Each receiver guards its own work: a failure in one concern does not stop the others.
    auto guardedSlot = [this](auto work) {
        // The returned slot accepts whatever arguments the signal sends. If work can take them, it
        // gets them; otherwise it is called with none, so a slot such as the connect request can
        // drop the signal's arguments. Work is copied into the returned slot.
        return [this, work](auto&&... args) {
            guarded(this, [&] {
                if constexpr (std::is_invocable_v<decltype(work), decltype(args)...>)
                    work(args...);
                else
                    work();
            });
        };
    };
    // A login opens the folder it showed last, while that is there.
    connect(m_connectBar, &ConnectBar::loggedIn, this, guardedSlot([this](const ConnectionSettings& login) {
                // A path typed in the bar wins; with none, the last folder kept for this login is
                // used, and that may be an empty text.
                const QString typed = m_connectBar->typedPath();
                const QString folder = typed.isEmpty() ? m_keptWindow->remoteFolder(login) : typed;
                // rememberLogin runs before the folder is shown, so a folderChanged sent while
                // showing it is kept under this login's key.
                m_keptWindow->rememberLogin(login);
                m_remoteBrowser->showFolderOrLogin(folder);
            }));
    connect(m_remoteBrowser, &RemoteBrowser::folderChanged, m_keptWindow, &KeptWindowState::rememberRemoteFolder);
    // Clearing the login key on disconnect keeps later folder changes from being stored under the
    // old login.
    connect(m_connectBar, &ConnectBar::disconnected, m_keptWindow, &KeptWindowState::forgetLogin);
    connect(m_bookmarks, &Bookmarks::connectRequested, this, guardedSlot([this] { m_connectBar->connectToServer(); }));
    // A job kept from the last run connects through its server's bookmark, when there is one.
    connect(m_jobQueue, &JobQueue::serverWanted, m_bookmarks, &Bookmarks::connectToServer);
    // This is a second slot on loggedIn; Qt calls slots in the order they were connected, so
    // stand-by starts after the folder slot above.
    connect(m_connectBar, &ConnectBar::loggedIn, this,
            guardedSlot([this](const ConnectionSettings& login) { m_standBy->afterLogin(login); }));
    connect(m_connectBar, &ConnectBar::connectingChanged, m_remoteBrowser, &RemoteBrowser::setConnecting);
    connect(m_connectBar, &ConnectBar::disconnected, m_standBy, &StandBy::stop);
    connect(m_remoteBrowser, &RemoteBrowser::busyChanged, m_connectBar, &ConnectBar::setBrowserBusy);
    connect(m_standBy, &StandBy::returnRequested, this,
            guardedSlot([this](const QString& folder) { m_remoteBrowser->showFolder(folder); }));
    // The job queue gets functions, not values, so it reads the local folder and selection as they
    // are when a job asks.
    m_jobQueue->setLocalSide([this] { return m_localPanel->LocalCurrentDirectory; },
                             [this] { return m_localPanel->selectedPaths(); });
    connect(m_jobQueue, &JobQueue::targetShown, m_localPanel, &LocalPanel::showSelectedFile);
    connect(m_remoteBrowser, &RemoteBrowser::folderChanged, m_jobQueue, &JobQueue::setRemoteFolder);
    connect(m_jobQueue, &JobQueue::jobEnded, this, guardedSlot([this] { m_remoteBrowser->refresh(); }));
    connect(m_remoteOperations, &RemoteOperations::listRequested, this,
            guardedSlot([this](const QString& path) { m_remoteBrowser->showFolder(path); }));
    connect(m_jobQueue, &JobQueue::activity, m_standBy, &StandBy::restartCountdown);
    connect(m_localPanel, &LocalPanel::copyRequested, this, guardedSlot([this] { m_jobQueue->buildUploadList(); }));
    connect(m_localPanel, &LocalPanel::pasteRequested, this, guardedSlot([this] { m_jobQueue->upload(); }));
    connect(m_localPanel, &LocalPanel::remoteItemsDropped, this, guardedSlot([this] { m_jobQueue->download(); }));
    connect(m_connectBar, &ConnectBar::disconnected, m_jobQueue, &JobQueue::endSessions);
    // Neither a disconnect nor stand-by ends a job unasked.
    m_connectBar->setDisconnectCheck([this] { return m_jobQueue->confirmEnd(QStringLiteral("Disconnect")); });
    m_standBy->setBusyCheck([this] { return m_jobQueue->busy(); });
    // Starting a new connection ends the queue's sessions; the end of connecting, sent as false,
    // does nothing here.
    connect(m_connectBar, &ConnectBar::connectingChanged, m_jobQueue, [this](bool connecting) {
        if (connecting) m_jobQueue->endSessions();
    });
    connect(m_protocolLog, &ProtocolLog::activity, m_standBy, &StandBy::restartCountdown);
    connect(m_frame, &WindowFrame::mouseMoved, m_standBy, &StandBy::pauseCountdown);
    connect(m_frame, &WindowFrame::resized, this, guardedSlot([this] { m_remoteBrowser->refresh(); }));
    // While the preview is open, it shows the processor load in its own frame.
    connect(m_preview, &Preview::opened, m_processorMonitor, &ProcessorMonitor::pause);
    connect(m_preview, &Preview::closed, m_processorMonitor, &ProcessorMonitor::resume);
    // The index is dropped; the net monitor is only told that the choice changed.
    connect(m_ui->PasiveEdit, &QComboBox::currentIndexChanged, this,
            guardedSlot([this](int) { m_netMonitor->showSelectedInterface(); }));
    connect(m_settings, &Settings::connectionSettingsChanged, m_connectBar, &ConnectBar::setConnectionDefaults);
    connect(m_settings, &Settings::connectionSettingsChanged, m_jobQueue, &JobQueue::setTransferOptions);
    // publish comes after both connections above, so the connect bar and the job queue receive the
    // current settings at start-up.
    m_settings->publish();
    connect(m_connectBar, &ConnectBar::protocolChanged, m_console, &Console::setConnectBarProtocol);
    connect(m_connection, &BrowsingConnection::sftpLog, this,
            guardedSlot([this](RemoteLogKind kind, const QString& text) { m_protocolLog->logSessionLine(kind, text); }));
    m_console->setTlsModeSource([this] {
        // This is computed at each call, and the live TLS state counts only while the browsing
        // session is open.
        return tlsModeBeside(m_connectBar->settingsFromBar().tls, m_browsing->isOpen() && m_browsing->ftp().usingTls());
    });
    connect(m_settings, &Settings::trafficSwitchRequested, this,
            guardedSlot([this] { m_netMonitor->toggleTrafficControl(); }));
    connect(m_keyring, &Keyring::unavailable, m_protocolLog, [this](const QString& reason) {
        m_protocolLog->logNotice(QStringLiteral("No keyring (") + reason +
                                 QStringLiteral("): passwords stay in the table file"));
    });
    connect(m_history, &History::pickerOpened, m_processorMonitor, &ProcessorMonitor::pause);
    connect(m_history, &History::pickerClosed, m_processorMonitor, &ProcessorMonitor::resume);
}

void TMyMenuForm::restoreKept() {
    guarded(this, [this] { m_keptWindow->restorePlace(); });
    // Each step is guarded on its own, so a failure in one still lets the later ones run.
    guarded(this, [this] { m_settings->keepIn(*m_keptFile); });
    const QString localFolder = m_keptWindow->localFolder();
    if (!localFolder.isEmpty()) guarded(this, [&] { m_localPanel->openFolder(localFolder); });
    // This is connected only after the kept folder is opened, so a folderChanged from opening it
    // is not written back.
    connect(m_localPanel, &LocalPanel::folderChanged, m_keptWindow, &KeptWindowState::rememberLocalFolder);
    // The current list is set first, and the signal then keeps it in step.
    m_connectBar->setRecentAddresses(m_keptWindow->recentAddresses());
    connect(m_keptWindow, &KeptWindowState::recentAddressesChanged, m_connectBar, &ConnectBar::setRecentAddresses);
    const QString report = m_keptFile->report();
    // A non-empty report from the settings file is shown in the protocol log as a status line.
    if (!report.isEmpty()) m_protocolLog->logStatus(hsStatusText, report);
}

void TMyMenuForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tables open only once: later shows return here, and so do shows the window system sends
    // on its own, such as after minimising.
    if (m_shown || event->spontaneous()) return;
    m_shown = true;
    // A failed table open is caught by guarded, and the offer of an interrupted job is still
    // queued. The zero timer runs it from the event loop after this show has been handled.
    guarded(this, [this] { openTables(); });
    // Once the window is up: a job the last run left is offered.
    QTimer::singleShot(0, this, [this] { userAction(this, [this] { m_jobQueue->offerInterrupted(); }); });
}

void TMyMenuForm::openTables() {
    m_tables->open();
    m_settings->keepProxyPasswordIn(*m_keyring);
    m_remoteBrowser->loadIcons();
}

void TMyMenuForm::closeEvent(QCloseEvent* event) {
    // A running job is ended only when the user agrees (the default answer).
    if (!m_jobQueue->confirmEnd(QStringLiteral("Close the window"))) {
        event->ignore();
        return;
    }
    userAction(this, [this] { m_connectBar->closeForExit(); });
    // The window is saved after the connection is closed, and only when the close goes ahead.
    m_keptWindow->saveWindow();
    event->accept();
}
