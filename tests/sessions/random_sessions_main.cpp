// Runs random sessions through the script runner, in this process, one
// fresh folder each. Stops at the first session the runner does not finish
// as expected, or when one line runs longer than the watchdog allows; the
// script of that session is kept for replay with pelumover-script.
#include "session_generator.h"
#include "tools/script_runner.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define PM_HAVE_SANITIZER 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    unsigned long long first = 1, count = 100;
    long lines = 1000;
    double watchdogSeconds = 60;
    std::string keep = ".";
    bool dump = false;  // keep every session's script and settings, not only a failing one
};

// What a dying process needs to say which session it was in.
std::atomic<unsigned long long> gSeed{0};
// Number of the last line reported as finished; keepScript adds one to name the line that was
// running.
std::atomic<long> gLine{0};
// The nowMs value at the last sign of progress, which the watchdog thread measures against.
std::atomic<long long> gBeat{0};
std::string gKeepDir, gScript;

// Steady time, so setting the system clock neither fakes nor hides a hang. Only the difference of
// two values means anything.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

void keepScript(const char* why) {
    const std::string path = gKeepDir + "/session-" + std::to_string(gSeed.load()) + ".pms";
    // The unnamed stream closes at the end of this statement, so the script is written out before
    // a caller ends the process.
    std::ofstream(path, std::ios::binary) << gScript;
    std::fprintf(stderr, "random sessions: seed %llu %s at line %ld; script kept in %s\n", gSeed.load(), why,
                 gLine.load() + 1, path.c_str());
}

// Wakes five times a second, so a hang is noticed up to about 0.2 s after the limit. A limit of 60
// seconds becomes 60000 here.
void watchdog(double limitSeconds) {
    const long long limit = static_cast<long long>(limitSeconds * 1000);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (nowMs() - gBeat.load() > limit) {
            keepScript("hung");
            // Ends the process without destructors or exit handlers, because the main thread is
            // still stuck inside a line and cannot unwind.
            std::_Exit(3);
        }
    }
}

// Output nobody reads; the runner still formats everything it prints.
class NullBuf : public std::streambuf {
protected:
    // Returning the character instead of eof reports success; otherwise the stream would go bad
    // and skip later output without formatting it.
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Counts the lines that do something among the first few of a script: "# a comment", an empty line
// and "undo" give 1. The \r belongs to the skipped blanks because getline leaves it on lines
// ending in \r\n, and an empty one would count as a command.
long commandsIn(const std::string& script, long lines) {
    std::istringstream in(script);
    long n = 0, i = 0;
    for (std::string l; i < lines && std::getline(in, l); ++i) {
        const auto p = l.find_first_not_of(" \t\r");
        if (p != std::string::npos && l[p] != '#') ++n;
    }
    return n;
}

int usage() {
    std::cerr << "usage: pelumover-sessions [--first SEED] [--count N] [--lines L] [--watchdog SECONDS] [--keep DIR] "
                 "[--dump 1]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QGuiApplication, which picks its platform while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg) std::cerr << msg.toStdString() << "\n";
    });
    // Qt is shown the program name alone, so it does not try to read the options parsed below.
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--first") o.first = std::stoull(v);
        else if (a == "--count") o.count = std::stoull(v);
        else if (a == "--lines") o.lines = std::stol(v);
        else if (a == "--watchdog") o.watchdogSeconds = std::stod(v);
        else if (a == "--keep") o.keep = v;
        else if (a == "--dump") o.dump = v == "1";
        else return usage();
    }
    // Options come in pairs after the program name, so a complete command line has an odd argc.
    // With argc 4 the loop reads one pair and leaves the last word over.
    if (argc % 2 == 0) return usage();
    gKeepDir = o.keep;
#ifdef PM_HAVE_SANITIZER
    __sanitizer_set_death_callback([] { keepScript("stopped the sanitizer"); });
#endif
    // Set before the thread starts; against the initial 0 the watchdog could see a huge gap and
    // fire at once.
    gBeat = nowMs();
    std::thread(watchdog, o.watchdogSeconds).detach();

    // The pictures to open, copied once: a save may overwrite them.
    QTemporaryDir pictures;
    std::vector<std::string> pictureNames;
    const QDir src(QStringLiteral(PELUMOVER_PICTURE_DIR));
    for (const QString& n : src.entryList(QDir::Files)) {
        QFile::copy(src.filePath(n), pictures.filePath(n));
    }

    const auto start = Clock::now();
    long long commands = 0, slowest = 0, bad = 0;
    unsigned long long slowestSeed = 0;
    NullBuf null;
    std::ostream out(&null);
    for (unsigned long long seed = o.first; seed < o.first + o.count; ++seed) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        pictureNames.clear();
        for (const QString& n : src.entryList(QDir::Files)) {
            QFile::copy(pictures.filePath(n), dir.filePath(n));
            // The scripts name the copies in the session's own folder, so a save there cannot
            // change what a later session opens.
            pictureNames.push_back(dir.filePath(n).toStdString());
        }
        const pmtest::SessionPlan plan = pmtest::generateSession(seed, folder, pictureNames, o.lines);
        if (plan.hasSettings) {
            QFile f(dir.filePath(QStringLiteral("pic-ini.dat")));
            // The size is passed along because the settings may hold NUL bytes.
            if (f.open(QIODevice::WriteOnly)) f.write(plan.settings.data(), static_cast<qint64>(plan.settings.size()));
        }
        pm::FormConfig cfg;
        cfg.screenWidth = plan.screenWidth;
        cfg.screenHeight = plan.screenHeight;
        cfg.clientWidth = plan.clientWidth;
        cfg.clientHeight = plan.clientHeight;
        cfg.twipsPerPixelX = plan.twipsPerPixelX;
        cfg.twipsPerPixelY = plan.twipsPerPixelY;
        cfg.folder = dir.path();

        gSeed = seed;
        gLine = 0;
        gScript = plan.script;
        if (o.dump) {
            std::ofstream(o.keep + "/session-" + std::to_string(seed) + ".pms", std::ios::binary) << plan.script;
            if (plan.hasSettings)
                std::ofstream(o.keep + "/session-" + std::to_string(seed) + ".ini", std::ios::binary) << plan.settings;
        }
        std::istringstream in(plan.script);
        std::ostringstream err;
        long last = 0;
        long long lineStart = nowMs();
        // Restarts the watchdog's count, so copying and generating are not charged to the first
        // line.
        gBeat = lineStart;
        // The callback closes the timing of line n and opens that of the next one, and each call
        // also feeds the watchdog.
        const int rc = pm::runScript(in, out, err, cfg, [&](long n) {
            const long long t = nowMs();
            if (t - lineStart > slowest) slowest = t - lineStart, slowestSeed = seed;
            lineStart = t;
            gBeat = t;
            gLine = last = n;
        });
        // Status 2 is the right result for a plan that ends in a refused line; the others must
        // give 0.
        const int expected = plan.endsWithBadLine ? 2 : 0;
        // A refused last line must be the last line, and nothing else may be refused.
        const bool ok =
            rc == expected && (rc == 0 || err.str().rfind("line " + std::to_string(plan.lines) + ": ", 0) == 0);
        if (!ok) {
            gLine = last;
            keepScript(("ended with status " + std::to_string(rc) + ": " + err.str().substr(0, 300)).c_str());
            ++bad;
            break;
        }
        // A refused line is not reported through the callback, so it is added here: last 1098 with
        // status 2 counts over 1099 lines.
        commands += commandsIn(plan.script, last + (rc == 2 ? 1 : 0));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("random sessions: seeds %llu..%llu, %lld commands in %.1f s, slowest line %lld ms (seed %llu)\n",
                o.first, o.first + o.count - 1, commands, seconds, slowest, slowestSeed);
    return bad ? 1 : 0;
}
