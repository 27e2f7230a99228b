// The floor under the window's cost per move: a bare Qt window of the same
// title and size that takes the mouse moves and does nothing with them, with
// no drawing program behind it. bench/window_moves.sh -b
// build/bench/pelumover_qt_floor measures it like the real program.
//   pelumover_qt_floor          takes the moves, paints nothing
//   pelumover_qt_floor paint    repaints a 12 x 12 square under each move
//   pelumover_qt_floor full     repaints the whole window from a screen-sized
//                               picture on every move, at once: the cost of one
//                               full-screen repaint per move, the yardstick of
//                               bench/window_moves.sh
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

enum class Mode { Nothing, Square, Full };

class Floor : public QWidget {
public:
    Mode mode = Mode::Nothing;
    // Stands in for the program's surface: the same size and pixel format.
    QImage picture;

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        if (mode == Mode::Full) {
            repaint();
            return;
        }
        if (mode != Mode::Square) return;
        const QPoint p = e->position().toPoint();
        update(QRect(p.x() - 6, p.y() - 6, 12, 12));
    }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        if (mode == Mode::Full) p.drawImage(e->rect().topLeft(), picture, e->rect());
        else p.fillRect(e->rect(), Qt::white);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Floor w;
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    w.mode = mode == "paint" ? Mode::Square : mode == "full" ? Mode::Full : Mode::Nothing;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (w.mode == Mode::Full) {
        w.picture = QImage(screen.size(), QImage::Format_RGB32);
        w.picture.fill(Qt::white);
    }
    w.setWindowTitle(QStringLiteral("Pelumover1.3"));
    w.setMouseTracking(true);
    w.setAttribute(Qt::WA_OpaquePaintEvent);
    w.setGeometry(screen);
    w.show();
    return app.exec();
}
