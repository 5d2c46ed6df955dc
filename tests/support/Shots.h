#pragma once

// Pictures of the window at chosen moments of a test, for reviewing how it looks: taken only when
// QELTO_SHOTS names a folder. Under a real X server (Xvfb, QT_QPA_PLATFORM=xcb) the picture is the
// whole screen, boxes over the window included; offscreen it is the widget's own rendering.

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline void keepShot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("QELTO_SHOTS");
    if (folder.isEmpty() || !widget || !QDir().mkpath(folder)) return;
    QPixmap picture;
    if (QGuiApplication::platformName() == u"xcb" && widget->screen()) {
        // Let the server map and paint what was just shown.
        (void)QTest::qWaitForWindowExposed(widget->window());
        QTest::qWait(300);
        picture = widget->screen()->grabWindow(0);
    }
    if (picture.isNull()) picture = widget->grab();
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace testsupport
