/*
 * Runs the borderless main window's frame by filtering events from the window, its status field
 * and a set of frame images found by name. A press on a move image or the window body, or a drag
 * on the status field, starts a system move. A double click toggles a maximise that is done by
 * setting the geometry. The resize images run a rubber-band drag whose rectangle is applied on
 * release. The skin's outline is kept for a recorded size: each size change shifts it by the
 * difference (Xp, Yp), reapplies the window mask and places the right-aligned controls. initialise
 * must run first, since fitOutline does nothing until a size is recorded.
 */
#include "gui/mainwindow/WindowFrame.h"

#include "core/base/TextFormat.h"
#include "gui/common/UserAction.h"
#include "ui_MyMenu.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QWindow>

namespace {

// Frame images that move the window, and those that run the resize drag.
const QStringList moveSources{QStringLiteral("BottomLeft"), QStringLiteral("BottomRightA"),
                              QStringLiteral("LeftBottom"), QStringLiteral("MoveFormOffImage"),
                              QStringLiteral("CPUProgress")};
const QStringList resizeSources{
    QStringLiteral("BottomBorder"),  QStringLiteral("RightBorder"), QStringLiteral("ResizeOffImage"),
    QStringLiteral("ResizeOnImage"), QStringLiteral("FTPOnImage"),  QStringLiteral("CPUI001"),
    QStringLiteral("CPUI002"),       QStringLiteral("StopImg01"),   QStringLiteral("StopImg02")};

QString nowText(const QString& pattern) {
    return formatDateTime(pattern, QDateTime::currentDateTime());
}

// Callers pass only mouse press and move events here, so the cast holds.
QPoint globalPos(QEvent* event) {
    return static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
}

} // namespace

// A frame image not found by name is skipped. Every image found gets this filter, and the resize
// images also show the diagonal resize cursor.
WindowFrame::WindowFrame(Ui::TMyMenuForm& ui, QWidget* window) : QObject(window), m_ui(ui), m_window(window) {
    for (const QString& name : moveSources + resizeSources)
        if (QWidget* w = window->findChild<QWidget*>(name)) w->installEventFilter(this);
    for (const QString& name : resizeSources)
        if (QWidget* w = window->findChild<QWidget*>(name)) w->setCursor(Qt::SizeFDiagCursor);
    // The window and the status field are filtered as well; eventFilter tells them apart before it
    // looks at object names.
    window->installEventFilter(this);
    m_ui.ProcessEdit->installEventFilter(this);
    connect(m_ui.MB003, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { m_window->showMinimized(); }); });
    connect(m_ui.MB004, &QToolButton::clicked, this,
            [this] { userAction(m_window, [this] { m_window->close(); }); });
}

WindowFrame::~WindowFrame() {
    // It is made without a parent in beginResize, so no parent deletes it. If no resize ever
    // happened it is still null, and deleting null does nothing.
    delete m_rubberBand; // a top-level widget of its own
}

void WindowFrame::initialise() {
    // The shape from initialWindowOutline is shifted by how far the window's size goes beyond 800
    // by 500: a 1000 by 600 window shifts it by 200 and 100.
    Xp = m_window->width() - 800;
    Yp = m_window->height() - 500;
    P = initialWindowOutline();
    applyOutline();
    // The shifts are zeroed after use, so a later applyOutline without a new delta does not move
    // the outline again. The recorded size is the base that fitOutline measures later deltas from.
    Xp = Yp = 0;
    m_outlineSize = m_window->size();
    // The window is centred on the work area of its screen; without a screen it stays where it is.
    if (QScreen* s = m_window->screen())
        m_window->move(s->availableGeometry().center() - m_window->rect().center());
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) return filterWindowEvent(event);
    if (watched == m_ui.ProcessEdit) return filterTitleBar(event);
    const QString name = watched->objectName();
    // Move images consume only left-button presses and double clicks; other buttons and events
    // pass through.
    if (moveSources.contains(name)) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            guarded(m_window, [this] { startMove(); });
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            guarded(m_window, [this] { toggleMaximised(); });
            return true;
        }
        return false;
    }
    // Enter and Leave pass on after showing or hiding the grip. Press, move and release are
    // consumed, so the image under the pointer does nothing else with the drag.
    if (!resizeSources.contains(name)) return false;
    switch (event->type()) {
    case QEvent::Enter:
        guarded(m_window, [this] { showGrip(); });
        return false;
    case QEvent::Leave:
        guarded(m_window, [this] { hideGrip(); });
        return false;
    case QEvent::MouseButtonPress:
        guarded(m_window, [&] { beginResize(globalPos(event)); });
        return true;
    case QEvent::MouseMove:
        guarded(m_window, [&] { dragResize(globalPos(event)); });
        return true;
    case QEvent::MouseButtonRelease:
        userAction(m_window, [this] { endResize(); });
        return true;
    default:
        return false;
    }
}

bool WindowFrame::filterTitleBar(QEvent* event) {
    // The field gets other events too; only the pointer's carry a button and a place.
    if (!event->isSinglePointEvent()) return false;
    const auto* mouse = static_cast<QSinglePointEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is not consumed, so the field still places its text cursor; it only records
        // whether a left press may turn into a move.
        m_titleDrag = mouse->button() == Qt::LeftButton;
        m_titlePress = mouse->globalPosition().toPoint();
        return false;
    case QEvent::MouseMove:
        // The move starts once the pointer has gone the platform's drag distance with the left
        // button still down. With a distance of 10, a press at (100,20) and a move to (106,25) sum
        // to 11 and start it. Clearing m_titleDrag first means one press starts at most one move.
        if (m_titleDrag && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->globalPosition().toPoint() - m_titlePress).manhattanLength() >= QApplication::startDragDistance()) {
            m_titleDrag = false;
            guarded(m_window, [this] { startMove(); });
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        // A release before the distance is reached leaves it a plain click.
        m_titleDrag = false;
        return false;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton) return false;
        guarded(m_window, [this] { toggleMaximised(); });
        return true;
    default:
        return false;
    }
}

// Events of the window itself; never consumed.
bool WindowFrame::filterWindowEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The strip above the panels is the title bar.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            static_cast<QMouseEvent*>(event)->position().y() <= m_ui.ProcessEdit->geometry().bottom())
            guarded(m_window, [this] { toggleMaximised(); });
        break;
    case QEvent::MouseButtonPress:
        // A left press on any part of the window body not taken by a child starts a move.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            guarded(m_window, [this] { startMove(); });
        break;
    case QEvent::MouseMove:
        guarded(m_window, [this] { greetMouse(); });
        break;
    case QEvent::KeyPress: {
        // Only keys meant for the window itself: those a control passed on (Enter in ProcessEdit) are not.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == m_window) guarded(m_window, [this] { greetKey(); });
        break;
    }
    case QEvent::Move:
        // Runs on every move, including those made by the system move.
        keepOnScreen();
        break;
    case QEvent::Resize:
        placeControls();
        // A resize by the rubber band fits the outline as it ends.
        if (!m_resizing) fitOutline();
        break;
    default:
        break;
    }
    return false;
}

void WindowFrame::applyOutline() {
    shiftWindowOutline(P, Xp, Yp);
    // With odd-even fill, areas the polygon encloses an even number of times are left out of the
    // mask. placeControls follows because the right-aligned controls depend on the width.
    m_window->setMask(QRegion(outlinePolygon(P), Qt::OddEvenFill));
    placeControls();
}

void WindowFrame::placeControls() {
    // Distances are from the bars' right end to the controls' left edges.
    const int w = m_window->width();
    // For a 900-pixel-wide window, MB004 goes to x 858 and MB003 to x 833.
    m_ui.MB004->move(w - 42, 2);
    m_ui.MB003->move(w - 67, 2);
    m_ui.ResizeOffImage->move(w - 18, 4);
    m_ui.ResizeOnImage->move(w - 18, 4);
    m_ui.CPULabel->move(w - 88, 5);
    m_ui.CPUI001->move(w - 112, 5);
    m_ui.StopImg01->move(w - 112, 5);
    m_ui.CPUI002->move(w - 100, 5);
    m_ui.StopImg02->move(w - 100, 5);
    // The middle of the bottom bar is cut away by the outline; the indicators sit on its left part.
    m_ui.FTPOnImage->move(24, 3);
    m_ui.TimeLabel->move(44, 3);
    // CPUProgress is centred across RightPanel and kept 99 pixels above its bottom. With a
    // 200-wide panel and a 100-wide bar, x is 50.
    m_ui.CPUProgress->move((m_ui.RightPanel->width() - m_ui.CPUProgress->width()) / 2,
                           m_ui.RightPanel->height() - 99 - m_ui.CPUProgress->height());
    // Each listed control is raised above its siblings, so the frame images cannot cover it.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui.MB003, m_ui.MB004, m_ui.ResizeOffImage, m_ui.ResizeOnImage, m_ui.CPULabel, m_ui.CPUI001,
             m_ui.CPUI002, m_ui.StopImg01, m_ui.StopImg02, m_ui.FTPOnImage, m_ui.TimeLabel, m_ui.CPUProgress})
        control->raise();
}

void WindowFrame::startMove() {
    // The signal is sent even when the window is maximised and does not move.
    emit moveStarted();
    // A maximised window stays where it is.
    if (m_maximised) return;
    // With no native window handle there is nothing to move.
    if (QWindow* w = m_window->windowHandle()) w->startSystemMove();
}

// Done here rather than by the window manager, which may not maximise a window without a frame: the
// skin's outline follows either way.
void WindowFrame::toggleMaximised() {
    // m_normal is saved only when maximising. Without a screen the window is neither maximised nor
    // changed.
    if (m_maximised) {
        m_maximised = false;
        m_window->setGeometry(m_normal);
    } else if (QScreen* screen = m_window->screen()) {
        m_normal = m_window->geometry();
        m_maximised = true;
        m_window->setGeometry(screen->availableGeometry());
    }
    // The outline is fitted both after maximising and after restoring.
    fitOutline();
}

void WindowFrame::fitOutline() {
    const QSize now = m_window->size();
    // Before initialise the recorded size is invalid, so nothing is fitted. Example: an outline
    // made for 1000 by 600 with the window now 1100 by 650 is shifted by 100 and 50, and 1100 by
    // 650 becomes the new base.
    if (!m_outlineSize.isValid() || now == m_outlineSize) return;
    Xp = now.width() - m_outlineSize.width();
    Yp = now.height() - m_outlineSize.height();
    applyOutline();
    Xp = Yp = 0;
    m_outlineSize = now;
}

// Keeps the window inside the screen's work area while it is being moved.
void WindowFrame::keepOnScreen() {
    // The flag stops a Move event caused by the correction itself from running this again while it
    // is applied.
    if (m_keepingOnScreen || !m_window->screen()) return;
    const QRect proposed(m_window->pos(), m_window->size());
    // This calls the free function keepOnScreen, not this method.
    const QRect kept = ::keepOnScreen(proposed, m_window->screen()->availableGeometry());
    if (kept != proposed) {
        m_keepingOnScreen = true;
        m_window->move(kept.topLeft());
        m_keepingOnScreen = false;
    }
}

void WindowFrame::showGrip() {
    // Both axes are turned on for the drag that may follow.
    HResize = true;
    VResize = true;
    m_ui.ResizeOnImage->show();
}

void WindowFrame::hideGrip() {
    HResize = true;
    VResize = true;
    m_ui.ResizeOnImage->hide();
}

void WindowFrame::beginResize(const QPoint& globalPos) {
    // The start rectangle and pointer are recorded here. Each later move adds only the pointer's
    // step since the previous event.
    m_resizing = true;
    m_lastPointer = globalPos;
    m_resizeRect = QRect(m_window->pos(), m_window->size());
    // The band is created on the first resize and reused after that.
    if (!m_rubberBand) m_rubberBand = new QRubberBand(QRubberBand::Rectangle);
    m_rubberBand->setGeometry(m_resizeRect);
    m_rubberBand->show();
    Xs = rightEdge(m_resizeRect);
    Ys = bottomEdge(m_resizeRect);
}

void WindowFrame::dragResize(const QPoint& globalPos) {
    if (!m_resizing) return;
    // An axis that is turned off contributes no step.
    const int dx = HResize ? globalPos.x() - m_lastPointer.x() : 0;
    const int dy = VResize ? globalPos.y() - m_lastPointer.y() : 0;
    QScreen* screen = m_window->screen();
    // Without a screen, 1048576 pixels each way serves as the limit.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    // The screen's right and bottom edges bound the rectangle's growth.
    m_resizeRect = resizeStep(m_resizeRect, dx, dy, QSize(rightEdge(screenRect), bottomEdge(screenRect)));
    m_lastPointer = globalPos;
    // During the drag only the band moves; the window itself changes on release.
    m_rubberBand->setGeometry(m_resizeRect);
}

void WindowFrame::endResize() {
    // The wait cursor is restored by the local struct's destructor on every way out of this
    // method.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    // A release that had no press before it changes no geometry.
    if (m_resizing) {
        m_rubberBand->hide();
        m_window->setGeometry(m_resizeRect);
        m_maximised = false;
    }
    // This is cleared before fitting, so Resize events after this point fit the outline
    // themselves.
    m_resizing = false;
    // The outline follows the size the window has now; one that comes later is fitted as it comes.
    if (m_window->size() == m_outlineSize) applyOutline();
    fitOutline();
    // All offsets are reset so the next resize or applyOutline starts from zero.
    Xs = Ys = Xp = Yp = 0;
    emit resized();
}

void WindowFrame::greetMouse() {
    emit mouseMoved();
    m_ui.ProcessEdit->setText(QStringLiteral("Start ...") + nowText(QStringLiteral("hh:mm:ss")));
}

void WindowFrame::greetKey() {
    m_ui.ProcessEdit->setText(QStringLiteral("Start ... ") + nowText(QStringLiteral("hh:mm:ss")));
}
