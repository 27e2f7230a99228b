// The floor under the program's start-up: a bare Qt main window of the same
// title and size with the same menu bar (the same menus, submenu, items,
// separators and check marks, from the command table), and nothing behind
// it. bench/startup_memory.sh starts it in turns with the program and times
// both to a shown window.
#include "commands/command_table.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <cstddef>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Pelumover1.3"));
    w.setCentralWidget(new QWidget(&w));
    std::vector<QMenu*> menus, submenus(pm::submenuTitles().size(), nullptr);
    for (const pm::MenuTitle& t : pm::menuTitles()) menus.push_back(w.menuBar()->addMenu(QString::fromUtf8(t.caption)));
    for (const pm::Command& c : pm::commandTable()) {
        QMenu* m = menus[static_cast<std::size_t>(c.menu)];
        if (c.submenu >= 0) {
            QMenu*& sub = submenus[static_cast<std::size_t>(c.submenu)];
            if (!sub)
                sub = m->addMenu(QString::fromUtf8(pm::submenuTitles()[static_cast<std::size_t>(c.submenu)].caption));
            m = sub;
        }
        if (c.separated) m->addSeparator();
        m->addAction(c.caption)->setCheckable(c.checked != nullptr);
    }
    w.setGeometry(QGuiApplication::primaryScreen()->geometry());
    w.show();
    return QApplication::exec();
}
