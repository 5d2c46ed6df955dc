/*
 * Drives the network and processor monitors of the main window against recorded files instead of
 * the live system. The network cases copy a recorded interface tree into a temporary folder and
 * point the monitor at it. They then rewrite byte counters and call measure with an elapsed time
 * in milliseconds, so each rate can be checked without waiting on NetTimer. The processor cases
 * write two recorded stat samples in turn into one temporary file: setSource is called while the
 * first is in place, and tick runs once the second has replaced it. Most cases end by checking
 * that no error reached the window.
 */
#include "core/monitor/GraphWindow.h"
#include "core/monitor/ProcessorTimes.h"
#include "gui/cpumonitor/ProcessorMonitor.h"
#include "gui/netmonitor/NetMonitor.h"
#include "core/monitor/RateText.h"
#include "gui/netmonitor/TrafficGraph.h"
#include "support/WindowFixture.h"
#include "ui_MyMenu.h"

#include <QDirIterator>
#include <QFile>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

namespace {

// QELTO_FIXTURES_DIR is a string literal macro joined with the suffix at compile time; relative is
// appended with no separator check.
QString fixture(const QString& relative) {
    return QStringLiteral(QELTO_FIXTURES_DIR "/monitor/") + relative;
}

// A writable copy of a recorded tree.
void copyTree(const QString& from, const QString& to) {
    // Walks only files, into every subfolder; folders are recreated from the file paths below, so
    // an empty folder in the recording is not copied.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path of the file relative to from gets a leading slash and is appended to to, e.g.
        // from/eth0/mtu becomes to/eth0/mtu.
        const QString target = to + QDir(from).relativeFilePath(file).prepend(u'/');
        // QFile::copy does not create folders, so the parent of each target is made first.
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy returns false and leaves an existing target untouched; the result is
        // ignored, and the target here is always a fresh temporary folder.
        QFile::copy(file, target);
    }
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    // A fatal assertion inside a helper returns only from the helper, so after a failed open the
    // calling case carries on to its own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

} // namespace

// Every case gets its own copy of the net-a recording, so files a case rewrites or deletes leave
// the recording and the other cases alone.
class NetMonitorTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The tree is copied before the window opens, and the monitor is pointed at it only
        // afterwards, since the monitor is reached through the window.
        copyTree(fixture(QStringLiteral("net-a")), sys.path());
        openWindow();
        monitor().setInterfaceFolder(sys.path());
    }

    NetMonitor& monitor() { return window->netMonitor(); }
    Ui::TMyMenuForm& ui() { return *window->ui(); }

    void select(const QString& name) {
        // Entries carry the bare interface name as item data while the visible text may add a
        // description, so the lookup goes by data.
        const int index = ui().NetInterface->findData(name);
        ASSERT_GE(index, 0) << name.toStdString();
        ui().NetInterface->setCurrentIndex(index);
    }

    void setCounters(const QString& name, quint64 received, quint64 sent) {
        // The counters are written as decimal text into the interface's statistics folder, one
        // file per direction.
        writeText(sys.filePath(name + QStringLiteral("/statistics/rx_bytes")), QByteArray::number(received));
        writeText(sys.filePath(name + QStringLiteral("/statistics/tx_bytes")), QByteArray::number(sent));
    }

    // Holds the copied interface tree for this case; it is deleted with the fixture.
    QTemporaryDir sys;
};

TEST_F(NetMonitorTest, ShowsTheChosenInterface) {
    QStringList texts;
    for (int i = 0; i < ui().NetInterface->count(); ++i)
        texts << ui().NetInterface->itemText(i);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("lo (Loopback)"), QStringLiteral("eth0 (e1000e)"),
                                  QStringLiteral("wlan0 (Office Wi-Fi)"), QStringLiteral("tun0")}));
    // The first interface is selected on start, so its settings fill the page before any choice is
    // made.
    EXPECT_EQ(ui().NetInterface->currentIndex(), 0);
    EXPECT_EQ(ui().MTULabel->text(), u"65536");
    EXPECT_EQ(ui().SpeedLabel->text(), u"N/A");
    EXPECT_NE(ui().IPLabel->text(), u"-");
    EXPECT_EQ(ui().DownloadLabel->text(), u"N/A"); // until the first tick

    select(QStringLiteral("eth0"));
    EXPECT_EQ(ui().SpeedLabel->text(), u"1E3 MBit/s");
    EXPECT_EQ(ui().MTULabel->text(), u"1500");
    EXPECT_EQ(ui().MACLabel->text(), u"00-1A-2B-3C-4D-5E");
    EXPECT_EQ(ui().ReseivedLabel->text(), u"4 GByte/s");
    EXPECT_EQ(ui().SendLabel->text(), u"118 MByte/s");

    // The entry stays paired with its interface: tun0 has index 7, fourth in the list.
    QDir(sys.filePath(QStringLiteral("wlan0"))).removeRecursively();
    select(QStringLiteral("tun0"));
    EXPECT_EQ(ui().MTULabel->text(), u"1420");
    EXPECT_EQ(ui().MACLabel->text(), u"N/A");
    // An interface that went away shows nothing stale.
    select(QStringLiteral("wlan0"));
    // wlan0 still has its entry in the list, but its folder is gone, so each field falls back to
    // N/A instead of keeping tun0's values.
    EXPECT_EQ(ui().MTULabel->text(), u"N/A");
    EXPECT_EQ(ui().MACLabel->text(), u"N/A");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(NetMonitorTest, TrafficControlShowsRatesPerSecond) {
    select(QStringLiteral("eth0"));
    // The label reads Trafic Control OFF before the first click and Control OFF after the second.
    EXPECT_EQ(ui().TraficControl->text(), u"Trafic Control OFF");
    ui().RzBmpButton25->click();
    // The click starts sampling with a 300 ms period; measure is called directly below with that
    // period instead of waiting for the timer.
    EXPECT_TRUE(monitor().NetTimer->isActive());
    EXPECT_EQ(monitor().NetTimer->interval(), 300);
    EXPECT_EQ(ui().TraficControl->text(), u"Control ON");

    setCounters(QStringLiteral("eth0"), 200, 123458325); // received wrapped at 2^32: 496 bytes; sent 1536
    // Worked numbers: 496 bytes over 0.3 s is about 1653.3 bytes per second, and 1653.3 / 1024
    // shows as 1.61 KByte/s; 1536 sent bytes over 0.3 s is 5120, exactly 5 KByte/s.
    monitor().measure(300);
    EXPECT_EQ(ui().DownloadLabel->text(), u"1.61 KByte/s"); // 496 bytes in 0.3 s
    EXPECT_EQ(ui().UploadLabel->text(), u"5 KByte/s");
    // The first measurement adds one point, whose y is the rate in bytes per second rather than
    // the shown KByte value.
    ASSERT_EQ(monitor().downloadGraph().series()->count(), 1);
    EXPECT_NEAR(monitor().downloadGraph().series()->at(0).y(), 1653.3, 0.1);

    setCounters(QStringLiteral("eth0"), 200 + 3000, 123458325); // a late tick: 3000 bytes in 0.6 s
    // The rate divides by the elapsed milliseconds passed in, not by the timer period: 3000 / 0.6
    // = 5000 bytes per second, shown as 4.88 KByte/s; the sent counter did not move, so upload is
    // 0.
    monitor().measure(600);
    EXPECT_EQ(ui().DownloadLabel->text(), u"4.88 KByte/s");
    EXPECT_EQ(ui().UploadLabel->text(), u"0 Byte/s");
    // The totals on the settings page are shown when the interface is chosen, not per tick.
    EXPECT_EQ(ui().ReseivedLabel->text(), u"4 GByte/s");

    // A second click on the same button stops the timer.
    ui().RzBmpButton25->click();
    EXPECT_FALSE(monitor().NetTimer->isActive());
    EXPECT_EQ(ui().TraficControl->text(), u"Control OFF");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(NetMonitorTest, GraphsScrollAndStayBoundedOverALongWatch) {
    select(QStringLiteral("eth0"));
    TrafficGraph& graph = monitor().downloadGraph();
    // Sixty-one ticks with unchanged counters are one more than the 0 to 60 span of a fresh axis,
    // so the horizontal axis has moved on by one, to 1..61.
    for (int tick = 0; tick < 61; ++tick)
        monitor().measure(300);
    EXPECT_EQ(graph.horizontalAxis()->min(), 1);
    EXPECT_EQ(graph.horizontalAxis()->max(), 61);
    // The axes carry values: seconds since the start at every tenth point (a point each 0.3 s), and
    // the rate at the bottom, middle and top of the grid.
    EXPECT_EQ(graph.horizontalLabels(), QStringList({QStringLiteral("3 s"), QStringLiteral("6 s"), QStringLiteral("9 s"),
                                                     QStringLiteral("12 s"), QStringLiteral("15 s"), QStringLiteral("18 s")}));
    EXPECT_EQ(graph.verticalLabels(),
              QStringList({QStringLiteral("0 Byte/s"), QStringLiteral("0.5 Byte/s"), QStringLiteral("1 Byte/s")}));
    // 300,000 more received bytes in 0.3 s is 1,000,000 bytes per second.
    setCounters(QStringLiteral("eth0"), 200 + 3000 + 300'000, 123458325);
    monitor().measure(300); // 1 MB/s for a tick
    // The top label is the last rate plus a tenth and the middle one is half of that, so the scale
    // follows the peak.
    EXPECT_EQ(graph.verticalLabels(),
              QStringList({QStringLiteral("0 Byte/s"), ByteRateText(graph.series()->at(graph.series()->count() - 1).y() * 1.1 / 2),
                           ByteRateText(graph.series()->at(graph.series()->count() - 1).y() * 1.1)}));
    // Twenty minutes of ticks: the series keeps only what can be seen.
    for (int tick = 0; tick < 4000; ++tick)
        monitor().measure(300);
    // 4000 ticks of 0.3 s are 1200 s; MaxPoints caps both series however long the watch.
    EXPECT_LE(graph.series()->count(), GraphWindow::MaxPoints);
    EXPECT_LE(monitor().uploadGraph().series()->count(), GraphWindow::MaxPoints);
    // x counts measurements from 0: 61 + 1 + 4000 = 4062 measurements put the last point at 4061,
    // so trimming drops old points without renumbering the rest.
    EXPECT_EQ(graph.series()->at(graph.series()->count() - 1).x(), 4061);
    // Another interface starts the graphs afresh.
    select(QStringLiteral("lo"));
    // Selecting another interface empties the series and gives the axis back its starting span.
    EXPECT_EQ(graph.series()->count(), 0);
    EXPECT_EQ(graph.horizontalAxis()->min(), 0);
    EXPECT_EQ(graph.horizontalAxis()->max(), 60);
}

// Each case writes into one stat file in its own temporary folder, so samples are swapped under a
// fixed path.
class ProcessorMonitorTest : public WindowTest {
protected:
    // Shows the load between two recordings of a machine.
    void measureRecording(const QString& machine) {
        writeText(stat(), readFile(fixture(machine + QStringLiteral("/a/stat"))));
        window->processorMonitor().usage().setSource(stat());
        // The same path is overwritten, so the source set just above stays in place and only the
        // file content changes between the two reads.
        writeText(stat(), readFile(fixture(machine + QStringLiteral("/b/stat"))));
        window->processorMonitor().tick();
    }

    static QByteArray readFile(const QString& path) {
        QFile f(path);
        // A recording that cannot be opened gives an empty array, which is then written as an
        // empty stat file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString stat() const { return proc.filePath(QStringLiteral("stat")); }

    QTemporaryDir proc;
};

TEST_F(ProcessorMonitorTest, ShowsTheLoadOfAllProcessorsAndLightsForTheBusiest) {
    // Opening the window starts CPUTimer with a one-second period; the cases below call tick
    // themselves.
    const Ui::TMyMenuForm& ui = *openWindow().ui();
    EXPECT_TRUE(window->processorMonitor().CPUTimer->isActive());
    EXPECT_EQ(window->processorMonitor().CPUTimer->interval(), 1000);
    // Label and bar show the mean over all processors, while the two lights go by the busiest one:
    // (90 + 10 + 0 + 40) / 4 = 35 percent, and 90 passes both 50 and 80; with 64 processors, 85 /
    // 64 is about 1.3, shown as 1 percent, yet both lights come on.
    struct Case {
        const char* machine;
        const char* text;
        bool over50, over80;
    } cases[] = {
        {"proc-4cpu", "35%", true, true}, // 90, 10, 0 and 40 percent
        {"proc-1cpu", "2%", false, false},
        {"proc-64cpu", "1%", true, true}, // one of 64 at 85 percent
    };
    for (const Case& c : cases) {
        measureRecording(QLatin1String(c.machine));
        EXPECT_EQ(ui.CPULabel->text(), QLatin1String(c.text)) << c.machine;
        // The bar value followed by a percent sign matches the label text.
        EXPECT_EQ(QString::number(ui.CPUProgress->value()) + u'%', QLatin1String(c.text)) << c.machine;
        // A light that is not hidden means its threshold was passed.
        EXPECT_EQ(!ui.CPUI001->isHidden(), c.over50) << c.machine;
        EXPECT_EQ(!ui.CPUI002->isHidden(), c.over80) << c.machine;
    }
    // A sample that cannot be read changes nothing on screen.
    QFile::remove(stat());
    // With the stat file removed the tick cannot read a sample, so label and lights keep the
    // 64-processor result.
    window->processorMonitor().tick();
    EXPECT_EQ(ui.CPULabel->text(), u"1%");
    EXPECT_FALSE(ui.CPUI002->isHidden());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
