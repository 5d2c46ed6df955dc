#pragma once

#include "core/base/WindowOutline.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace Ui {
class TMyMenuForm;
}
class QRubberBand;
class QWidget;

// The skinned, borderless frame of the main window: its outline, moving by the frame images and the
// title bar, maximising by a double click there, staying on screen, the rubber-band resize from the
// bottom-right grip, minimise and close, and the status field's greeting on mouse and key activity.
class WindowFrame : public QObject {
    Q_OBJECT
public:
    WindowFrame(Ui::TMyMenuForm& ui, QWidget* window);
    ~WindowFrame() override;

    WindowOutline P{};
    int Xs = 0, Ys = 0, Xp = 0, Yp = 0;
    bool HResize = false, VResize = false;

    // At creation: the outline for the window's size, and the window centred on its screen.
    void initialise();
    void applyOutline();
    void placeControls();

    void startMove();
    // Filling the screen's work area, or back to the place and size it had before.
    void toggleMaximised();
    bool maximised() const { return m_maximised; }
    // Fits the outline to the window's size, after any resize.
    void fitOutline();
    void keepOnScreen();
    void showGrip();
    void hideGrip();
    void beginResize(const QPoint& globalPos);
    void dragResize(const QPoint& globalPos);
    void endResize();
    bool resizing() const { return m_resizing; }
    QRect resizeRect() const { return m_resizeRect; }

    void greetMouse();
    void greetKey();

signals:
    void resized();
    // The pointer moved over the window itself.
    void mouseMoved();
    // A drag of the window began.
    void moveStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterWindowEvent(QEvent* event);
    // The status field is the title bar too: a drag that starts there moves the window (a click still
    // puts the cursor there), and a double click maximises.
    bool filterTitleBar(QEvent* event);

    Ui::TMyMenuForm& m_ui;
    QWidget* m_window;
    bool m_resizing = false;
    QPoint m_lastPointer;
    QRect m_resizeRect;
    QRubberBand* m_rubberBand = nullptr;
    bool m_keepingOnScreen = false;
    QSize m_outlineSize;     // the window size the outline was made for
    bool m_maximised = false;
    QRect m_normal;          // where it was before it was maximised
    QPoint m_titlePress;     // where a press on the title bar began
    bool m_titleDrag = false; // and that it may become a move
};
