#include "form/form1.h"
#include "gui/main_window.h"
#include "gui/qt_services.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geo = screen->geometry();
    const double tpp = 1440.0 / screen->logicalDotsPerInchX();

    QWidget* parent = nullptr;
    pm::SystemClock clock;
    pm::QtFileDialog dialog(parent);
    pm::QtMessageBox box(parent);
    pm::FormConfig cfg;
    cfg.screenWidth = geo.width();
    cfg.screenHeight = geo.height();
    cfg.twipsPerPixelX = tpp;
    cfg.twipsPerPixelY = 1440.0 / screen->logicalDotsPerInchY();
    cfg.folder = QCoreApplication::applicationDirPath();
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();

    pm::MainWindow win(form, tpp);
    parent = &win;
    // The whole window, frame included, covers the screen; the frame's size
    // is known once the window manager has framed it.
    win.setGeometry(geo);
    win.show();
    QTimer::singleShot(0, &win, [&win, geo] {
        const QSize frame = win.frameGeometry().size() - win.geometry().size();
        win.resize(geo.size() - frame);
        win.move(geo.topLeft() + QPoint((geo.width() - win.frameGeometry().width()) / 2,
                                        (geo.height() - win.frameGeometry().height()) / 2));
    });
    return app.exec();
}
