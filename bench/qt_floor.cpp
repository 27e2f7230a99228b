// The floor under the window's cost per move: a bare Qt window of the same
// title and size that takes the mouse moves and does nothing with them, with
// no drawing program behind it. bench/window_moves.sh -b
// build/bench/pelumover_qt_floor measures it like the real program. With
// the argument "paint" it also repaints a 12 x 12 square under each move.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class Floor : public QWidget {
public:
    bool paints = false;

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!paints) return;
        const QPoint p = e->position().toPoint();
        update(QRect(p.x() - 6, p.y() - 6, 12, 12));
    }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), Qt::white);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Floor w;
    w.paints = argc > 1 && QByteArray(argv[1]) == "paint";
    w.setWindowTitle(QStringLiteral("Pelumover1.3"));
    w.setMouseTracking(true);
    w.setAttribute(Qt::WA_OpaquePaintEvent);
    w.setGeometry(QGuiApplication::primaryScreen()->geometry());
    w.show();
    return app.exec();
}
