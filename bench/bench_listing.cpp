// Times the listing refresh of the real main window (offscreen) against a running FTP server.
// Usage: bench_listing <port> <remote folder> <repeats>
// Prints "refresh_s=<median seconds>" and "entries=<rows>".
#include "core/browse/RemoteListingModel.h"
#include "gui/common/UserAction.h"
#include "gui/mainwindow/MyMenu.h"
#include "gui/remotebrowser/RemoteBrowser.h"
#include "ui_MyMenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller has chosen one; both XDG variables point to
    // a temporary folder that is deleted at exit, and they are set before QApplication is created.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dataHome.path().toUtf8());
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_listing <port> <remote folder> <repeats>\n");
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    // Non-numeric text makes atoi return 0, and the result is raised to 1, so the median below
    // always has at least one sample.
    const int repeats = std::max(1, std::atoi(argv[3]));
    bool failed = false;
    // Every error the window reports sets the flag, and the run stops after the login and after
    // each refresh.
    guard::setReporter([&failed](QWidget*, const QString& text) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        failed = true;
    });

    TMyMenuForm window;
    window.show();
    window.ui()->FTPE001->setText(QStringLiteral("127.0.0.1"));
    window.ui()->FTPE002->setText(QStringLiteral("demo"));
    window.ui()->FTPE003->setText(QStringLiteral("demo"));
    window.ui()->FTPE004->setText(port);
    window.ui()->EB001->click();
    if (failed) return 1;

    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        userAction(&window, [&] { window.remoteBrowser().ListRemoteDirectory(folder); });
        // Included in the timing because the views lay out the new rows only when events are
        // processed.
        QApplication::processEvents(); // the views' deferred layout belongs to the refresh
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        if (failed) return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    // Median of the sorted times: with 4 repeats the index is 2, which is the upper of the two
    // middle values.
    std::printf("refresh_s=%.4f\nentries=%d\n", seconds[seconds.size() / 2],
                window.remoteBrowser().listing().rowCount());
    return 0;
}
