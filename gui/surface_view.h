#pragma once
// The client area: shows the persistent image, zoomed and scrolled as the
// view is, and forwards the mouse to the form in picture coordinates. The
// controls on it (sliders, swatch, labels, text box) are its children and
// keep their places whatever the zoom.
#include "gui/view_zoom.h"

#include <QCursor>
#include <QImage>
#include <QWidget>

class QScrollBar;

namespace pm {

class Form1;
class MainWindow;

class SurfaceView : public QWidget {
    Q_OBJECT
public:
    SurfaceView(Form1& form, MainWindow& win, QWidget* parent);

    const ViewZoom& zoom() const { return zoom_; }
    // Zooms to `zoom` keeping the picture point under `at` (the view's own
    // coordinates) in place.
    void zoomAround(double zoom, QPointF at);
    // One step in or out (+1, -1) about the middle of what shows; 100 %.
    void zoomStep(int direction);
    void zoomReset();
    QScrollBar* horizontalBar() const { return hBar_; }
    QScrollBar* verticalBar() const { return vBar_; }

    // The device pixels of the view that show a rectangle of picture
    // pixels (the same rectangle at 100 %), and their repaint: the window
    // keeps what waits for the frame in the view's pixels, so that a tile
    // of it is as small on the screen at any zoom.
    QRect shownRect(const QRect& picture) const;
    void updateShown(const QRect& device);
    // Follows the picture's size and the pointer the model asks for.
    void syncWithForm();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void childEvent(QChildEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void addKeys();
    // The sizes changed, or the zoom or the scroll: bars, pointer, repaint.
    void relayout();
    void placeBars();
    void stepWidth(int direction);
    // Space held, seen by the view or by any control that has the keyboard;
    // returns whether the key is taken (a Space while a pan runs).
    bool spaceKey(QObject* o, QKeyEvent* e);
    void startPan(Qt::MouseButton button, QPointF at);
    bool ctrlWheel(QWheelEvent* e, QPointF at);
    void showPointer();
    QRect penRect(QPointF at) const;

    Form1& form_;
    MainWindow& win_;
    ViewZoom zoom_;
    QImage enlarged_;  // what the view shows of a rectangle at a whole zoom, reused
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    bool placingBars_ = false;
    int wheelRest_ = 0;

    // A pan by the middle button or by the left one with Space held; the
    // form sees none of its events.
    Qt::MouseButton panButton_ = Qt::NoButton;
    QPointF panFrom_;
    QPoint panOffset_;
    bool spaceHeld_ = false;
    // The text box's text when Space went down in it, put back if the Space
    // turns out to start a pan rather than to type.
    QString textBeforeSpace_;
    int cursorBeforeSpace_ = -1;

    // The pointer shown: busy, the pen's circle as a cursor, the circle
    // drawn by the view (too large for a cursor), or the plain one.
    enum class Pointer { Plain, Busy, PenCursor, PenDrawn, OpenHand, ClosedHand };
    Pointer pointer_ = Pointer::Plain;
    double penSize_ = 0;  // the circle's diameter in the view's pixels
    QPointF pointerAt_;
    bool pointerInside_ = false;
};

}  // namespace pm
