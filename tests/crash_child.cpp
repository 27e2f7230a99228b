// The process the crash-safety test kills: it writes one file over and over,
// through the same commands the window runs, alternating between two
// contents, and says "ready" once the first write is complete.
//   crash_child settings|bmp|jpeg DIR [--once 0|1]
#include "base/quiet_services.h"
#include "form/form1.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct AnswerDialog : pm::FileDialog {
    QString answer;
    QString run(const pm::FileDialogRequest&, const QString&) override { return answer; }
};
struct YesBox : pm::MessageBox {
    bool askYesNo(const QString&, int) override { return true; }
};

// Two states that differ in every byte count that matters: short and long
// settings lines, a plain and a busy picture.
void setState(pm::Form1& f, int which) {
    using pm::Num;
    f.st.c8 = Num();
    // The sliders too, so that nothing read at start-up shows through.
    for (int c = 1; c <= 3; ++c) {
        f.userMovedSlider(c, 1);
        f.userMovedSlider(c, 0);
    }
    if (which == 0) {
        f.st.vals[pm::kRed] = Num::integer(255);
        f.st.vals[pm::kGreen] = Num::integer(0);
        f.st.vals[pm::kBlue] = Num::integer(0);
        f.st.c7 = Num();
        f.st.c9 = Num::integer(16777215);
        f.clickMenu("fu5");
        f.clickMenu("i1");
        f.clickMenu("f3");
        f.clickMenu("clback");
    } else {
        f.st.vals[pm::kRed] = Num::dbl(127.123456789);
        f.st.vals[pm::kGreen] = Num::single(0.4);
        f.st.vals[pm::kBlue] = Num::dbl(3.25);
        f.st.c7 = Num::dbl(-12345.678);
        f.st.c9 = Num::integer(0);
        f.clickMenu("black");
        f.clickMenu("fu40");
        f.clickMenu("i1");
        f.clickMenu("f0");
        f.mouseDown(1, 0, 10, 10);
        for (int i = 0; i < 40; ++i)
            f.mouseMove(1, 0, static_cast<float>(10 + i * 7), static_cast<float>(10 + (i * 37) % 180));
        f.mouseUp(1, 0, 300, 200);
    }
}

void save(pm::Form1& f, const std::string& kind) {
    if (kind == "settings") f.shutdown();
    else f.clickMenu(kind == "bmp" ? "bmpsave" : "jpg80");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QGuiApplication app(qargc, argv);
    const std::string kind = argv[1];
    const QString dir = QString::fromLocal8Bit(argv[2]);

    pm::SetClock clock;
    AnswerDialog dialog;
    dialog.answer = dir + (kind == "jpeg" ? "/target.jpg" : "/target.bmp");
    YesBox box;
    pm::FormConfig cfg;
    cfg.screenWidth = 640;
    cfg.screenHeight = 480;
    cfg.folder = dir;
    pm::Form1 f(cfg, clock, dialog, box);
    f.startup();

    // --once N: the first N + 1 writes of the loop, then a normal end.
    const long last = argc == 5 ? std::atol(argv[4]) : -1;
    for (long i = 0;; ++i) {
        setState(f, static_cast<int>(i % 2));
        save(f, kind);
        if (i == last) return 0;
        if (i == 0 && last < 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}
