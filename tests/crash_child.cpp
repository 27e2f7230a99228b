// The process the crash-safety test kills: it writes one file over and over,
// through the same commands the window runs (or the script runner's save),
// alternating between two contents, and says "ready" once the first write is
// complete.
//   crash_child settings|bmp|jpeg|runner DIR [--once N] [--fsize BYTES]
// --fsize limits the size of every file it writes, as a full disk would stop
// it; then it prints the last failure it was told of and ends with status 3
// when there was one.
#include "base/quiet_services.h"
#include "form/form1.h"
#include "tools/script_runner.h"

#include <QGuiApplication>

#include <sys/resource.h>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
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

// The runner's save of the same two states.
QString runnerSave(const pm::FormConfig& cfg, const QString& dir, int which) {
    std::string script = which == 0 ? "menu clback\n" : "menu black\nmenu fu40\ndrag 10 10 300 200 40\n";
    script += "save " + dir.toStdString() + "/target.png\n";
    std::istringstream in(script);
    std::ostringstream out, err;
    pm::runScript(in, out, err, cfg);
    return QString::fromStdString(err.str());
}

// What the write said when it failed; empty when it did not.
QString save(pm::Form1& f, const std::string& kind) {
    if (kind == "settings") return f.shutdown();
    f.clickMenu(kind == "bmp" ? "bmpsave" : "jpg80");
    return f.ctl.saveError;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QGuiApplication app(qargc, argv);
    const std::string kind = argv[1];
    const QString dir = QString::fromLocal8Bit(argv[2]);
    // --once N: the first N + 1 writes of the loop, then a normal end.
    long last = -1;
    long long fsize = -1;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--once") == 0) last = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--fsize") == 0) fsize = std::atoll(argv[i + 1]);
        else return 2;
    }
    if (fsize >= 0) {
        // A write past the limit fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
    }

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

    QString failure;
    for (long i = 0;; ++i) {
        const int which = static_cast<int>(i % 2);
        QString said;
        if (kind == "runner") {
            said = runnerSave(cfg, dir, which);
        } else {
            setState(f, which);
            said = save(f, kind);
        }
        if (!said.isEmpty()) failure = said;
        if (i == last) {
            if (failure.isEmpty()) return 0;
            std::fputs(failure.toLocal8Bit().constData(), stdout);
            return 3;
        }
        if (i == 0 && last < 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}
