#pragma once
// A colour slider that works at its designed size of about 49 x 17 pixels,
// where a stock scroll bar leaves no room for a thumb between its arrows:
// narrow arrows, a small thumb that shows the position and follows a drag to
// the point under the mouse, a click beside the thumb pages towards it, and
// a press held on an arrow or beside the thumb repeats. No context menu.
// It takes the focus by Tab and by click and then follows the keys: the
// arrows step by one (left and down lower), PageUp and PageDown by a page,
// Home and End go to the ends. A wheel notch up raises it by one step.
#include <QBasicTimer>
#include <QScrollBar>

namespace pm {

class ColourSlider : public QScrollBar {
    Q_OBJECT
public:
    explicit ColourSlider(QWidget* parent);

    // Where the parts lie for the current size and position, in the
    // slider's own coordinates.
    QRect thumbRect() const;
    QRect lessArrowRect() const;
    QRect moreArrowRect() const;
    // The position whose thumb is centred at x.
    int valueAt(int x) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    int arrowWidth() const;
    int thumbWidth() const;
    int travel() const;  // pixels the thumb's left edge can move
    // One step of the press being held: false when it has nothing left to do.
    bool stepHeld();

    enum class Held { None, Less, More, PageLess, PageMore, Thumb };
    Held held_ = Held::None;
    int grab_ = 0;   // mouse x minus the thumb's left edge while dragging
    int heldX_ = 0;  // where a page press is held
    QBasicTimer repeat_;
    int wheelRest_ = 0;  // wheel turn short of a whole notch
};

}  // namespace pm
