/*
 * Checks the web preview of a remote file: the page is served over HTTP by a python3 http.server
 * child process, and the file is picked through the window's FTP browser. previewIndexPage and
 * selectIndexPage connect to the test FTP server, enter site, select index.html and press RFS003.
 * The preview form must then show modally, stop the main window's CPUTimer and run its own
 * ControlTimer until it is closed. Further cases cover a transfer on a worker thread while the
 * preview is open, three ways of closing, failures before the form opens, a web view plugin that
 * cannot be loaded, and resizing the form from its corner.
 */
#include "core/ftp/TIdFTP.h"
#include "core/tables/Table.h"
#include "gui/cpumonitor/ProcessorMonitor.h"
#include "gui/preview/Preview.h"
#include "gui/preview/PreviewBrowser.h"
#include "gui/preview/PreviewForm.h"
#include "support/BrowseFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <unistd.h>

using testsupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Must match the title element of the page written in SetUp, since showsTitle compares against it.
const QString pageTitle = QStringLiteral("Qelto preview page");

// `python3 -m http.server` serving a folder; it ends with the test process, also when that crashed.
class HttpServer {
public:
    // The script runs the http.server module as if started from the command line; the arguments
    // after it become its sys.argv, so port, --bind and --directory reach the module. With port 0
    // the system picks a free port, and the real one is read back from the module's start-up line.
    HttpServer(const QString& root, const QString& host, quint16 port) {
        const QString script =
            QStringLiteral("import ctypes, runpy, signal\n"
                           "ctypes.CDLL('libc.so.6').prctl(1, signal.SIGTERM)\n"
                           "runpy.run_module('http.server', run_name='__main__', alter_sys=True)\n");
        // -u turns off buffering of standard output, so the start-up line arrives while the server
        // runs and not only when it exits.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-u"), QStringLiteral("-c"), script, QString::number(port),
                         QStringLiteral("--bind"), host, QStringLiteral("--directory"), root});
        static const QRegularExpression serving(QStringLiteral("Serving HTTP on \\S+ port (\\d+)"));
        QByteArray output;
        waitUntil(
            [&] {
                // Waits at most 20 ms for output per poll and adds whatever arrived; the whole
                // output so far is matched each time, so a line split across reads is still found.
                m_process.waitForReadyRead(20);
                output += m_process.readAllStandardOutput();
                const auto match = serving.match(QString::fromUtf8(output));
                if (match.hasMatch()) m_port = quint16(match.captured(1).toUInt());
                // Polling ends on a known port or on a process that has quit, e.g. when the port
                // is taken; waitUntil gives up after 20 s.
                return m_port != 0 || m_process.state() == QProcess::NotRunning;
            },
            20s);
        // A zero port after waiting keeps both output streams, so the case can print why the
        // server did not come up.
        if (m_port == 0) m_error = QString::fromUtf8(output + m_process.readAllStandardError());
    }
    ~HttpServer() {
        // Sends SIGTERM, then allows up to 3 s for the process to end.
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    // Zero until the start-up line is seen; still zero afterwards means the server never came up.
    quint16 m_port = 0;
    QString m_error;
};

// A loopback address whose port 80 no other test holds.
QString freeLoopbackAddressForPort80() {
    for (int n = 130; n < 250; ++n) {
        const QString address = QStringLiteral("127.0.0.%1").arg(n);
        QTcpServer probe;
        // The probe is destroyed on return, which frees port 80 on that address for the HTTP
        // server.
        if (probe.listen(QHostAddress(address), 80)) return address;
    }
    // Empty when every address in the range already has port 80 in use.
    return {};
}

} // namespace

class PreviewTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        // The page is written under the same root the FTP server lists and HttpServer serves, so
        // one file is both browsed over FTP and fetched over HTTP.
        writeFile(
            QStringLiteral("site/index.html"),
            "<!DOCTYPE html><html><head><title>Qelto preview page</title></head><body>Hello</body></html>");
    }

    // Connects to the FTP server at `host` and opens the preview of site/index.html.
    void previewIndexPage(const QString& host) {
        selectIndexPage(host);
        window->ui()->RFS003->click();
    }

    // Connects to the FTP server at `host` and selects site/index.html in the remote list.
    void selectIndexPage(const QString& host) {
        // Reuses an open window, and below a server the case already started, so a case can call
        // this after setting up its own.
        TMyMenuForm& w = window ? *window : openWindow();
        if (!server) startServer({QStringLiteral("--host"), host});
        w.ui()->FTPE001->setText(host);
        w.ui()->FTPE002->setText(QStringLiteral("demo"));
        w.ui()->FTPE003->setText(QStringLiteral("demo"));
        // The port field gets the FTP server's port, which is not the HTTP one.
        w.ui()->FTPE004->setText(QString::number(server->port()));
        w.ui()->EB001->click();
        // The listing arrives after the connect, so the case waits for the site folder before
        // double-clicking it, and again for index.html inside it.
        ASSERT_TRUE(waitUntil([&] { return listItem(QStringLiteral("site")) != nullptr; }));
        doubleClickItem(QStringLiteral("site"));
        ASSERT_TRUE(waitUntil([&] { return listItem(QStringLiteral("index.html")) != nullptr; }));
        // selectOnly takes a row, so the item found by name is turned into its row.
        w.ui()->FTPFilesList->selectOnly(listItem(QStringLiteral("index.html")).index().row());
    }

    TPreviewForm& form() const { return window->preview().form(); }
    // The main window's timer is the processor monitor's CPUTimer; expectOpen and expectClosed
    // check that the preview stops it while open and that it runs again after close.
    QTimer* mainTimer() const { return window->processorMonitor().CPUTimer; }

    // browserView is null until the web engine is first loaded, so it is checked before its title
    // is read.
    bool showsTitle() const { return form().browserView() && form().browserView()->title() == pageTitle; }
    std::string shownTitle() const {
        return form().browserView() ? form().browserView()->title().toStdString() : "no web view";
    }

    // The preview is open, modal for the main window, and has taken over the processor display.
    void expectOpen() const {
        EXPECT_TRUE(form().isVisible());
        EXPECT_TRUE(form().isModal());
        EXPECT_FALSE(mainTimer()->isActive());
        EXPECT_TRUE(form().ControlTimer->isActive());
    }

    void expectClosed() const {
        EXPECT_FALSE(form().isVisible());
        EXPECT_TRUE(mainTimer()->isActive());
        EXPECT_FALSE(form().ControlTimer->isActive());
    }
};

TEST_F(PreviewTest, LoadsThePageFromTheServersOwnAddressOnPort80) {
    if (geteuid() != 0) GTEST_SKIP() << "the page is served on port 80, and binding port 80 needs root";
    // Each run takes a loopback address of its own, so this server can hold port 80 while other
    // cases hold port 80 on other addresses.
    const QString host = freeLoopbackAddressForPort80();
    ASSERT_FALSE(host.isEmpty()) << "no loopback address with a free port 80";
    HttpServer http(root.path(), host, 80);
    // The server must really be on 80, since the URL checked below carries no port.
    ASSERT_EQ(http.port(), 80) << http.error().toStdString();

    previewIndexPage(host);
    expectOpen();
    // With no preview address set, the URL is built from the FTP host and the path of the selected
    // file.
    EXPECT_EQ(form().URLEdit->currentText(),
              QStringLiteral("http://") + host + QStringLiteral("/site/index.html"));
    EXPECT_EQ(form().ProcessEdit->text(), u"Preview file: index.html");
    // The page loads asynchronously, so the view's title is polled.
    EXPECT_TRUE(waitUntil([&] { return showsTitle(); }, 60s)) << shownTitle();
    // MB004 is the form's close button.
    form().MB004->click();
    expectClosed();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(PreviewTest, PreviewAddressSettingEveryWayOfClosingAndARunningTransfer) {
    // Port 0 lets the system choose, so this case needs no root.
    HttpServer http(root.path(), QStringLiteral("127.0.0.1"), 0);
    ASSERT_NE(http.port(), 0) << http.error().toStdString();
    const QString site = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    openWindow();
    // The web engine is loaded by the first preview, not at start-up.
    EXPECT_EQ(form().browserView(), nullptr);
    // The address setting ends in a slash and the file path starts with one, yet the URL checked
    // below has a single slash between them.
    window->ui()->PreviewAddressEdit->setText(site + u'/');
    previewIndexPage(QStringLiteral("127.0.0.1"));
    expectOpen();
    EXPECT_EQ(form().URLEdit->currentText(), site + QStringLiteral("/site/index.html"));
    ASSERT_TRUE(waitUntil([&] { return showsTitle(); }, 60s)) << shownTitle();

    // A transfer on a worker thread runs to its end while the preview is open.
    writeFile(QStringLiteral("big.bin"), QByteArray(32 << 20, 'x'));
    QTemporaryDir local;
    std::atomic<qint64> bytes{0};
    QString failure;
    // The worker opens its own TIdFTP connection, separate from the window's session, while the
    // modal preview stays open.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            TIdFTP ftp;
            ftp.setHost(QStringLiteral("127.0.0.1"));
            ftp.setPort(server->port());
            ftp.setUsername(QStringLiteral("demo"));
            ftp.setPassword(QStringLiteral("demo"));
            ftp.setPassive(true);
            // OnWork runs on the worker thread; bytes is atomic because the main thread reads it.
            ftp.OnWork = [&](TWorkMode, qint64 count) { bytes = count; };
            ftp.Connect();
            ftp.Get(QStringLiteral("/big.bin"), local.filePath(QStringLiteral("big.bin")), true);
            ftp.Disconnect();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }));
    bool done = false;
    QObject::connect(worker.get(), &QThread::finished, [&] { done = true; }); // delivered on this thread
    worker->start();
    // waitUntil runs until the finished handler sets done, 60 s at most; wait then joins the
    // thread before failure is read.
    EXPECT_TRUE(waitUntil([&] { return done; }, 60s));
    worker->wait();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(QFileInfo(local.filePath(QStringLiteral("big.bin"))).size(), 32 << 20);
    // The last OnWork count is the whole file: 32 << 20 = 33,554,432 bytes.
    EXPECT_EQ(bytes.load(), 32 << 20);
    // The long transfer neither closed the preview nor gave the timer back to the main window.
    expectOpen();

    // Enter in the address box goes there and keeps the address in the box's list.
    form().URLEdit->setEditText(site + QStringLiteral("/a.txt"));
    // Return in the combo box's line edit starts the navigation.
    QTest::keyClick(form().URLEdit->lineEdit(), Qt::Key_Return);
    EXPECT_GE(form().URLEdit->findText(site + QStringLiteral("/a.txt")), 0);
    // The view's URL changes asynchronously, so it is polled.
    EXPECT_TRUE(waitUntil([&] { return form().browserView()->url().toString().endsWith(u"/a.txt"); }, 30s));

    // The close button, Esc and the window manager all give the processor display back.
    form().MB004->click();
    expectClosed();
    // RFS003 reopens the same form each time.
    window->ui()->RFS003->click();
    expectOpen();
    QTest::keyClick(&form(), Qt::Key_Escape);
    expectClosed();
    window->ui()->RFS003->click();
    expectOpen();
    // close() takes the same path as a close from the window manager.
    form().close();
    expectClosed();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(PreviewTest, NothingSelectedOpensNothingAndALostConnectionIsReportedBeforeTheWindowOpens) {
    openWindow();
    // The button is enabled by hand, so the click reaches the handler with no entry selected.
    window->ui()->RFS003->setEnabled(true);
    window->ui()->RFS003->click(); // no entry selected
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(errors.isEmpty());

    // Not connected: asking the server for its folder fails, and the window stays closed.
    testsupport::fillRemoteList(window->ui()->FTPFilesList, {QStringLiteral("index.html")});
    // fillRemoteList put an entry in the list with no connection behind it, so the handler gets as
    // far as asking the server for its folder.
    window->ui()->FTPFilesList->selectOnly(0);
    window->ui()->RFS003->click();
    EXPECT_FALSE(form().isVisible());
    // Exactly one error, and the main timer was never stopped.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(mainTimer()->isActive());
}

TEST_F(PreviewTest, AWebViewThatCannotBeLoadedIsReportedAndLeavesTheMainWindowAsItWas) {
    QTemporaryDir empty, broken;
    // Not a library at all, under the plugin's own name.
    const QString fake = broken.filePath(TPreviewForm::pluginFileName());
    // The file has the plugin's name but text content, so it is found yet cannot be loaded.
    QFile junk(fake);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a plugin");
    junk.close();
    // Each case pairs a plugin folder with text its error must contain: the search message for the
    // empty folder, the file path for the broken one.
    const struct {
        QString folder;
        QString reason;
    } cases[] = {
        {empty.path(), QStringLiteral(" was not found in ") + empty.path()},
        {broken.path(), fake},
    };
    // One connect serves every case; each case only changes the plugin folders and clicks again.
    selectIndexPage(QStringLiteral("127.0.0.1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // errors is cleared per case, so each click has to give exactly one error.
        errors.clear();
        form().setPluginFolders({c.folder});
        window->ui()->RFS003->click();
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(u"The web preview could not be loaded: "))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(c.reason)) << errors[0].toStdString();
        // A failed load leaves no web view and the main timer running.
        EXPECT_EQ(form().browserView(), nullptr);
        expectClosed();
    }

    // Found again, the same click opens the preview.
    errors.clear();
    // With the default folders back, the next click loads the real plugin.
    form().setPluginFolders(TPreviewForm::defaultPluginFolders());
    window->ui()->RFS003->click();
    expectOpen();
    EXPECT_NE(form().browserView(), nullptr);
    form().MB004->click();
    expectClosed();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(PreviewTest, FrameResizesOnlyFromTheBottomRightGrip) {
    openWindow();
    TPreviewForm& f = form();
    f.show();
    // The form opens at 800 x 500.
    EXPECT_EQ(f.size(), QSize(800, 500));
    EXPECT_TRUE(f.mask().contains(QPoint(400, 250)));
    EXPECT_FALSE(f.mask().contains(QPoint(0, 0)));     // the cut top-left corner
    EXPECT_FALSE(f.mask().contains(QPoint(799, 499))); // and the bottom-right one
    // The drag starts at the bottom-right grip and moves 100 right and 50 down: 800 + 100 = 900,
    // 500 + 50 = 550.
    const QPoint start = f.geometry().bottomRight();
    f.beginResize(start);
    f.dragResize(start + QPoint(100, 50));
    f.endResize();
    EXPECT_EQ(f.size(), QSize(900, 550));
    // The mask is rebuilt for the new size, so a point outside the old 800 x 500 area is now
    // inside.
    EXPECT_TRUE(f.mask().contains(QPoint(880, 400)));
    // The close button and the processor label keep their distance from the right edge, 42 and 88
    // pixels.
    EXPECT_EQ(f.MB004->x(), 900 - 42);
    EXPECT_EQ(f.CPULabel->x(), 900 - 88);
    // Never down to 800 wide or 500 high.
    f.beginResize(f.geometry().bottomRight());
    // Dragging back by the same amount would give 800 x 500, which the form refuses, so it stays
    // 900 x 550.
    f.dragResize(f.geometry().bottomRight() - QPoint(100, 50));
    f.endResize();
    EXPECT_EQ(f.size(), QSize(900, 550));
    f.close();
}
