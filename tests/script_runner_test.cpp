/*
 * Feeds short scripts to the runner in memory and compares its status, output and error text with
 * exact expectations. Most tests go through a helper that gives each script a fresh folder; those
 * that need an unusual folder or screen size set up the configuration themselves. Pixel and state
 * commands inside the scripts make the picture and the form's values visible as text. A script
 * that runs through gives status 0, a refused line or a failed start gives 2.
 */
#include "tools/script_runner.h"

#include "commands/command_table.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

struct Result {
    int status;
    std::string out, err;
};

// The folder lasts only for this call, so a settings file left by one script cannot reach the
// next.
Result run(const std::string& script) {
    QTemporaryDir dir;
    pm::FormConfig cfg;
    cfg.folder = dir.path();
    std::istringstream in(script);
    std::ostringstream out, err;
    int rc = pm::runScript(in, out, err, cfg);
    return {rc, out.str(), err.str()};
}

}  // namespace

// A picture larger than the surface asks, in a message line, whether to
// shrink it; yes fits it to the surface, no and no answer open it whole.
TEST(ScriptRunner, APictureLargerThanTheSurfaceAsksToShrinkIt) {
    QTemporaryDir pics;
    const std::string big = pics.filePath(QStringLiteral("big.png")).toStdString();
    QImage img(2048, 1000, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(big)));
    const std::string ask = "message 画像が画面より大きいため、画面に収まるよう縮小しますか。 style=36\n";
    // The extents are 15 units to the pixel: 1024 x 500 gives 15360 by 7500. Opened whole, the
    // picture is cut to 1024 x 768, hence 15360 by 11520.
    const struct {
        const char* answer;
        const char* extent;
    } cases[] = {
        {"confirm yes\n", "wi=15360 he=7500\n"},  // 1024 x 500
        {"confirm no\n", "wi=15360 he=11520\n"},  // 2048 x 1000, bounded by the screen
        {"", "wi=15360 he=11520\n"},
    };
    for (const auto& c : cases) {
        // Row 499 is the last one of the shrunk picture and row 500 the first below it. Both are
        // red (255) when the picture opens whole; after shrinking, the second is white (16777215).
        const Result r = run(std::string(c.answer) + "dialog " + big + "\nmenu bmpopen\nstate wi he\npixel 1023 499\n" +
                             "pixel 1023 500\n");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string dialog = r.out.substr(0, r.out.find('\n') + 1);
        // "confirm " takes 8 characters, so index 8 is the first letter of the answer. The test
        // for an empty answer must come first, as that string has no index 8.
        EXPECT_EQ(r.out.substr(dialog.size()),
                  ask + c.extent + "255\n" + (c.answer[0] && c.answer[8] == 'y' ? "16777215\n" : "255\n"))
            << c.answer;
    }
    // A picture the surface's size asks nothing.
    img = img.copy(0, 0, 1024, 768);
    ASSERT_TRUE(img.save(QString::fromStdString(big)));
    const Result r = run("dialog " + big + "\nmenu bmpopen\nstate wi he\n");
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "wi=15360 he=11520\n");
}

TEST(ScriptRunner, BadLinesStopWithTheirNumberAndStatusTwo) {
    const struct {
        const char* script;
        const char* err;
    } cases[] = {
        {"move 1 2\nfly 3 4\n", "line 2: unknown command: fly\n"},
        {"# comment\n\nmove 1\n", "line 3: move takes 2 arguments\n"},
        {"down x 2\n", "line 1: not a number: x\n"},
        {"menu f46\n", "line 1: unknown menu item: f46\n"},
        {"menu fu7\n", "line 1: unknown menu item: fu7\n"},
        {"slider 4 10\n", "line 1: slider number must be 1, 2 or 3\n"},
        {"state nothing\n", "line 1: unknown state name: nothing\n"},
        {"pixel 1.5 2\n", "line 1: not a whole number: 1.5\n"},
        {"drag 0 0 1 1 -3\n", "line 1: drag needs 0 to 10000000 moves\n"},
    };
    for (const auto& c : cases) {
        Result r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, c.err) << c.script;
    }
}

// A bad line stops the script: the lines after it do not run.
TEST(ScriptRunner, LinesAfterTheFailingOneDoNotRun) {
    Result r = run("pixel 0 0\nbogus\npixel 0 0\n");
    EXPECT_EQ(r.status, 2);
    // One value and not two: the first pixel line ran, the one after the bad line did not.
    EXPECT_EQ(r.out, "16777215\n");
}

TEST(ScriptRunner, FarAwayMovesAreClippedQuickly) {
    // The long move runs along the diagonal from -1000000 to 1000000, which passes through
    // 500,500, so that pixel must come out black (0) although both ends lie far outside the
    // surface.
    Result r =
        run("menu fu100\ndown -1000000 -1000000\nmove -1000000 -1000000\nmove 1000000 1000000\n"
            "move 1e6 -1e6\nup 0 0\npixel 500 500\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\n");
}

// A coordinate beyond the single range is held as the largest single of its
// sign, never as an infinity; every value within the range is kept as it is.
TEST(ScriptRunner, PointsBeyondTheSingleRangeBecomeTheLargestSingle) {
    // The largest single is about 3.4028235e38; the state command prints seven digits of it and
    // fills up with zeros.
    const std::string top = "340282300000000000000000000000000000000";
    // Infinities would spoil later sums: the difference of two infinite points is not a number,
    // while two points held at the same largest single are 0 apart. In the drag, 1e308 minus
    // -1e308 is 2e308, past the largest double of about 1.8e308, so the span itself overflows.
    const struct {
        const char* script;
        std::string out;
    } cases[] = {
        {"menu i8\ndown 1 1\nmove 3.5e38 5\nmove 3.5e38 5\nstate XW YW vals(7)\n", "XW=" + top + " YW=5 vals(7)=0\n"},
        {"down 1 1\nmove -1e300 1e308\nstate XW YW\n", "XW=-" + top + " YW=" + top + "\n"},
        {"down 1 1\nmove 3.4028234e38 -3.4028235e38\nstate XW YW\n", "XW=" + top + " YW=-" + top + "\n"},
        {"down 1 1\nmove 1e35 -2e30\nstate XW YW\n",
         "XW=100000000000000000000000000000000000 YW=-2000000000000000000000000000000\n"},
        // The moves of a drag from one end of the double range to the other.
        {"menu i9\ndrag -1e308 0 1e308 0 3\nmove 1 1\nstate vals(7) XW\n", "vals(7)=0 XW=0\n"},
    };
    for (const auto& c : cases) {
        Result r = run(c.script);
        EXPECT_EQ(r.status, 0) << c.script << r.err;
        EXPECT_EQ(r.out, c.out) << c.script;
    }
}

TEST(ScriptRunner, AnUnwritableSettingsFileIsReportedOnOneLineAndCloseStillEnds) {
    pm::FormConfig cfg;
    cfg.folder = "/nonexistent-pelumover-folder";
    // The bogus line would give status 2 if it were reached, so status 0 shows that close ended
    // the script even though the settings could not be written.
    std::istringstream in("close\nbogus\n");
    std::ostringstream out, err;
    EXPECT_EQ(pm::runScript(in, out, err, cfg), 0);
    const std::string e = err.str();
    // Only the path at the start is compared, since the reason after it is the system's own
    // wording.
    EXPECT_EQ(e.rfind("/nonexistent-pelumover-folder/pic-ini.dat: ", 0), 0u) << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1);
}

TEST(ScriptRunner, ErrorsQuoteAShortEscapedPieceOfTheOffendingText) {
    const std::string huge(5'000'000, 'x');
    Result r = run("menu " + huge + "\n");
    EXPECT_EQ(r.status, 2);
    // The bound covers the whole message, so five million bytes of input must not be echoed; the
    // true length is given in brackets instead.
    EXPECT_LT(r.err.size(), 160u) << r.err.substr(0, 200);
    EXPECT_EQ(r.err.rfind("line 1: unknown menu item: xxxxxxxx", 0), 0u);
    EXPECT_NE(r.err.find("(5000000 bytes)"), std::string::npos);

    // Control bytes and a byte that is not valid UTF-8 come out as \x and two hex digits.
    r = run(std::string("fly\x01\x7f\xff\n"));
    EXPECT_EQ(r.err, "line 1: unknown command: fly\\x01\\x7f\\xff\n");
}

TEST(ScriptRunner, ASurfaceThatCannotBeAllocatedIsAnError) {
    pm::FormConfig cfg;
    cfg.screenWidth = 100'000'000;  // beyond what an image can hold
    cfg.screenHeight = 2;
    std::istringstream in("pixel 0 0\n");
    std::ostringstream out, err;
    EXPECT_EQ(pm::runScript(in, out, err, cfg), 2);
    // No output shows that the script's line was not run without a surface.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("cannot allocate"), std::string::npos) << err.str();
}
