// Memory running out never ends the program: an action that cannot get the
// memory it needs does nothing from there on (the picture stays as it was
// before the write that needed it, the undo history may be shorter) and the
// controls are told. Sessions run as their own processes under an
// address-space limit, so that a failed allocation there cannot take the
// test with it.
#include "base/quiet_services.h"
#include "form/form1.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// ---- Whole sessions through the script runner ----

QByteArray be32(quint32 v) {
    QByteArray b;
    for (int i = 3; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type) + data;
    // The reader checks no CRC of critical chunks it can decode: zlib's is
    // still written, for any reader that does.
    quint32 crc = 0xffffffffU;
    for (char ch : body) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
    }
    return be32(static_cast<quint32>(data.size())) + body + be32(crc ^ 0xffffffffU);
}

// A grey picture of 8000 x 8000 at one bit a pixel: a small file that opens
// to a 256 MB image.
void writeBigPicture(const QString& path) {
    const int side = 8000, rowBytes = side / 8;
    QByteArray raw;
    raw.reserve((rowBytes + 1) * side);
    for (int y = 0; y < side; ++y) {
        raw.append('\0');
        raw.append(QByteArray(rowBytes, static_cast<char>(y % 2 ? 0xaa : 0xff)));
    }
    // qCompress puts the length in front of a zlib stream.
    const QByteArray idat = qCompress(raw, 9).mid(4);
    QByteArray ihdr = be32(side) + be32(side);
    ihdr.append("\x01\x00\x00\x00\x00", 5);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) +
            pngChunk("IEND", {}));
}

// Opens the picture on an 8000 x 8000 surface, draws strokes over all of it
// with the widest pen, undoes and redoes, runs filters that copy or replace
// the whole image, clears. Prints the dialog, a state and six pixels.
const char kOpenAndFilter[] =
    "dialog %1\nmenu bmpopen\n"
    "state wi he\n"
    "menu fu100\ndrag 10 10 7900 7900 40\npixel 7000 7000\n"
    "drag 7900 10 10 7900 40\nundo\npixel 7000 7000\nredo\n"
    "menu g5\npixel 7000 7000\nmenu g30\nundo\nundo\nredo\npixel 100 100\n"
    "menu chback\nmenu clsc\nundo\npixel 200 200\n"
    "down 50 50\nmove 4000 4000\nmove 7990 10\nup 7990 10\nundo\nredo\npixel 4000 4000\n";

// One stroke of the widest pen zigzagging over the whole surface: the undo
// journal keeps its 15,625 tiles (256 MB), more than the limit leaves room for.
QByteArray zigzag() {
    QByteArray s = "menu fu100\ndown 0 0\nmove 1 1\n";
    for (int y = 0; y < 8000; y += 100)
        s += "move 7999 " + QByteArray::number(y) + "\nmove 0 " + QByteArray::number(y + 50) + "\n";
    return s + "up 0 7999\npixel 4000 4000\nundo\npixel 4000 4000\nredo\npixel 4000 4000\n";
}

struct Session {
    const char* name;
    QByteArray (*script)();
    int lines;  // what it prints
    int limitMb;
};

QByteArray openAndFilter() { return kOpenAndFilter; }

struct Outcome {
    int status;  // -1 when a signal ended it
    int lines;
    std::string err;
};

Outcome runLimited(const QTemporaryDir& dir, const Session& session) {
    const QString script = dir.filePath(QStringLiteral("session.pms"));
    {
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(session.script().replace("%1", QFile::encodeName(dir.filePath(QStringLiteral("big.png")))));
    }
    const std::string out = dir.filePath(QStringLiteral("out.txt")).toStdString();
    const std::string err = dir.filePath(QStringLiteral("err.txt")).toStdString();
    const std::string cmd = "ulimit -v " + std::to_string(session.limitMb * 1000) +
                            "; exec '" PELUMOVER_SCRIPT "' --screen 8000 8000 --dir '" + dir.path().toStdString() +
                            "' '" + script.toStdString() + "' >'" + out + "' 2>'" + err + "'";
    const int rc = std::system(("/bin/sh -c \"" + cmd + "\"").c_str());
    Outcome o{WIFEXITED(rc) && WEXITSTATUS(rc) < 128 ? WEXITSTATUS(rc) : -1, 0, {}};
    std::ifstream lines(out);
    for (std::string l; std::getline(lines, l);) ++o.lines;
    std::ifstream e(err);
    std::getline(e, o.err, '\0');
    return o;
}

// Opening and filtering: at 400 MB the surface fits and the opened picture
// does not; from 600 MB on the picture opens and the whole-image copies of
// the filters, the clearing, undo and redo fail in turn. The zigzag runs
// out in the middle of recording its tiles.
const Session kSessions[] = {
    {"open_filter_400", openAndFilter, 8, 400},
    {"open_filter_500", openAndFilter, 8, 500},
    {"open_filter_600", openAndFilter, 8, 600},
    {"open_filter_700", openAndFilter, 8, 700},
    {"open_filter_800", openAndFilter, 8, 800},
    {"open_filter_1000", openAndFilter, 8, 1000},
    {"zigzag_400", zigzag, 3, 400},
    {"zigzag_500", zigzag, 3, 500},
    {"zigzag_550", zigzag, 3, 550},
};

class SessionUnderLimit : public ::testing::TestWithParam<Session> {};

TEST_P(SessionUnderLimit, EndsNormallyWithEveryLineRun) {
    if (underSanitizer()) GTEST_SKIP() << "the sanitizer reserves more address space than any limit here";
    QTemporaryDir dir;
    writeBigPicture(dir.filePath(QStringLiteral("big.png")));
    const Outcome r = runLimited(dir, GetParam());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines, GetParam().lines) << r.err;
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Limits, SessionUnderLimit, ::testing::ValuesIn(kSessions),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Single actions, in a child process ----

std::uint64_t checksum(const QImage& img) {
    std::uint64_t sum = 1469598103934665603ULL;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) sum = (sum ^ row[x]) * 1099511628211ULL;
    }
    return sum;
}

// Address space in use now, from the kernel's count of pages.
long long addressSpace() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

// Child exit codes: 0 when every check held, else the number of the first that failed.
int actionsWithoutMemory() {
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    pm::FormConfig cfg;
    cfg.screenWidth = 4000;
    cfg.screenHeight = 3000;  // a 48 MB image
    QTemporaryDir dir;
    cfg.folder = dir.path();
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();
    form.clickMenu("fu10");
    // A stroke draws from its second move on.
    form.mouseDown(1, 0, 100, 100);
    form.mouseMove(1, 0, 150, 120);
    form.mouseMove(1, 0, 200, 150);
    form.mouseMove(1, 0, 300, 200);
    form.mouseUp(1, 0, 300, 200);
    if (form.ctl.memoryRanOut || form.surf.getPixel(200, 150) == 16777215) return 1;
    // Clearing keeps the image itself for undo: a step packed once the
    // packer is done.
    form.clickMenu("clsc");
    form.history().settle(form.surf);
    if (form.history().undoSteps() != 2 || form.history().packedSteps() != 1) return 14;
    const std::uint64_t before = checksum(form.surf.image());

    // Room for small things, not for another image.
    const rlimit lim{static_cast<rlim_t>(addressSpace() + (24LL << 20)), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &lim) != 0) return 2;

    // "拡大1" copies the image into a buffer of its own size, and
    // "拡大2" too. (Clearing would take the image the packed step let go.)
    for (const char* item : {"g5", "g6"}) {
        form.ctl.memoryRanOut = false;
        if (form.clickMenu(item) != pm::MenuResult::Done) return 3;
        if (!form.ctl.memoryRanOut) return 4;
        if (form.surf.image().isNull() || checksum(form.surf.image()) != before) return 5;
        if (form.ctl.mousePointer != pm::kPointerDefault) return 6;
    }
    // Small actions still work, and undo takes back the last one.
    form.ctl.memoryRanOut = false;
    const int blank = form.surf.getPixel(1010, 1000);
    form.mouseDown(1, 0, 1000, 1000);
    form.mouseMove(1, 0, 1005, 1000);
    form.mouseMove(1, 0, 1020, 1000);
    form.mouseUp(1, 0, 1020, 1000);
    if (form.ctl.memoryRanOut) return 7;
    if (form.surf.getPixel(1010, 1000) == blank) return 10;
    if (!form.undo() || checksum(form.surf.image()) != before) return 8;
    // Undoing the filter needs a whole image unpacked: the step stays.
    form.ctl.memoryRanOut = false;
    if (form.undo() || !form.ctl.memoryRanOut) return 9;
    if (form.history().undoSteps() != 2 || checksum(form.surf.image()) != before) return 15;
    return 0;
}

TEST(MemoryRunsOut, AnActionThatCannotGetAnImageChangesNothingAndSaysSo) {
    if (underSanitizer()) GTEST_SKIP() << "the sanitizer reserves more address space than any limit here";
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(actionsWithoutMemory());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
