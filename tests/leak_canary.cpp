// A leak of 1000 bytes in a handler the event loop calls: under the leak
// checker with the project's suppressions and full stacks, it must still be
// reported, and it must be the only leak reported (what the event loop's own
// library keeps per thread is suppressed).
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [&app] {
        volatile char* lost = new char[1000];
        lost[0] = 1;
        app.quit();
    });
    return QCoreApplication::exec();
}
