/*
 * Turns a seed into a whole test session: screen and client sizes, the bytes of a settings file
 * and a script of commands. generateSession draws the sizes first, then lets a Writer append
 * weighted random commands, a fixed block of extreme coordinates and one of several endings. The
 * draws for sizes and script come from one random engine in a fixed sequence, so adding, removing
 * or moving a draw changes everything after it for the same seed. Settings use an engine of their
 * own and do not disturb that sequence. The line count kept along the way goes into the plan,
 * where it tells which line a deliberately bad ending is on.
 */
#include "session_generator.h"

#include "brushes/brush_table.h"
#include "commands/command_table.h"
#include "filters/filter_table.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string_view>

namespace pmtest {

namespace {

using Gen = std::mt19937_64;

// Both ends can be drawn, unlike uniformReal, which leaves out hi. lo must not be greater than hi.
int uniformInt(Gen& g, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }
double uniformReal(Gen& g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
// Takes from the engine whatever p is, so changing a probability does not by itself shift the
// draws that follow.
bool chance(Gen& g, double p) { return std::uniform_real_distribution<double>(0, 1)(g) < p; }
template <class T>
const T& pick(Gen& g, const std::vector<T>& v) {
    // The list must not be empty, or the range would run from 0 to -1; path() checks its pictures
    // for that reason.
    return v[static_cast<size_t>(uniformInt(g, 0, static_cast<int>(v.size()) - 1))];
}

// Shortest text that reads back as v, so the runner sees exactly the double drawn.
std::string num(double v) {
    char buf[64];
    // Seventeen significant digits are enough for any double to survive the trip through text: 0.1
    // is written as 0.10000000000000001 and reads back as the same value.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Names the state command may ask for. They are drawn by index, so inserting or reordering entries
// changes the sessions that existing seeds produce.
const char* const kStateNames[] = {"dd",
                                   "XW",
                                   "YW",
                                   "tx",
                                   "tt0",
                                   "t0",
                                   "c4",
                                   "sabun",
                                   "ta",
                                   "a1",
                                   "fa",
                                   "rb",
                                   "aa",
                                   "bb",
                                   "wx",
                                   "wy",
                                   "wi",
                                   "he",
                                   "c7",
                                   "c8",
                                   "c9",
                                   "drawing",
                                   "ji",
                                   "strParent",
                                   "ForeColor",
                                   "DrawWidth",
                                   "FillStyle",
                                   "FillColor",
                                   "BackColor",
                                   "FontSize",
                                   "CurrentX",
                                   "CurrentY",
                                   "ScaleWidth",
                                   "ScaleHeight",
                                   "HScroll1",
                                   "HScroll2",
                                   "HScroll3",
                                   "Picture1",
                                   "Text1",
                                   "Text1.Visible",
                                   "Command1.Visible",
                                   "MousePointer",
                                   "FileName",
                                   "vals(0)",
                                   "vals(7)",
                                   "vals(10)",
                                   "vals(16)",
                                   "vals(17)",
                                   "niji(1)",
                                   "niji(7)",
                                   "col(1)",
                                   "col(3)"};

// Builds the script line by line and counts the lines as it goes. The engine, folder and picture
// list are held by reference and must outlive the writer.
class Writer {
public:
    Writer(Gen& g, const std::string& folder, const std::vector<std::string>& pictures, int w, int h)
        : g_(g), folder_(folder), pictures_(pictures), w_(w), h_(h) {
        // Taking the names from the command table lets a newly added command turn up in sessions
        // without a change here.
        for (const pm::Command& c : pm::commandTable()) items_.push_back(c.name);
    }

    std::string script;
    long lines = 0;

    // Adds exactly one line, so s must not contain a line break or the count would no longer match
    // the runner's numbering. A few lines end in \r\n to exercise both endings.
    void line(const std::string& s) {
        script += s;
        script += chance(g_, 0.02) ? "\r\n" : "\n";
        ++lines;
    }

    // Every colour mode with points beyond the single range (and the whole
    // double range in a drag), each mode with its own brush. The lines take
    // nothing from the random source, so the rest of the session stays the
    // same for a seed.
    void beyondSingleRange(std::uint64_t seed) {
        // A float ends near 3.4e38, so 3.5e38 fits only a double. The drag goes further: from
        // -1e308 to 1e308 the difference is 2e308, which overflows even a double. The repeated
        // move gives a step of no length.
        static const char* const kMoves[] = {
            "down 1 1",          "move 3.5e38 5",        "move 3.5e38 5",
            "move -1e300 1e308", "move -3.5e38 -3.5e38", "drag -1e308 1e308 1e308 -1e308 2",
            "up 3.5e38 -3.5e38"};
        // Two menu lines and seven moves for each of eleven modes add 99 lines.
        for (int mode = 1; mode <= 11; ++mode) {
            // The brush shifts by one with each mode and each seed, so neighbouring seeds pair the
            // modes with different brushes. The remainder keeps the number below the brush count.
            const std::uint64_t brush = (seed + static_cast<std::uint64_t>(mode)) % pm::kBrushCount;
            for (const std::string& l : {"menu i" + std::to_string(mode), "menu f" + std::to_string(brush)}) {
                // Appended directly because line() would draw for the line ending.
                script += l + "\n";
                ++lines;
            }
            for (const char* l : kMoves) {
                script += l;
                script += '\n';
                ++lines;
            }
        }
    }

    // A coordinate: mostly on the surface or near it, sometimes far away,
    // fractional or exactly on an edge.
    std::string coord(int span) {
        // Seven special kinds get one chance in twelve each; the remaining five fall to the
        // default, a fractional value within 20 of the surface.
        switch (uniformInt(g_, 0, 11)) {
        case 0: return num(uniformReal(g_, -1e6, 1e6));
        case 1: return num(chance(g_, 0.5) ? 1e6 : -1e6);
        case 2: return num(std::round(uniformReal(g_, -1e6, 1e6)));
        // The first or the last pixel: a span of 640 gives 0 or 639.
        case 3: return std::to_string(uniformInt(g_, 0, 1) * (span - 1));
        case 4: return num(uniformReal(g_, -0.5, 0.5));
        // Within one of the far edge on either side, so for a span of 640 from 639 up to 641.
        case 5: return num(span + uniformReal(g_, -1, 1));
        case 6: return std::to_string(uniformInt(g_, -3, span + 3));
        default: return num(uniformReal(g_, -20, span + 20));
        }
    }
    std::string point() { return coord(w_) + " " + coord(h_); }
    // Whole numbers for the pixel command, which refuses fractions: "pixel 0.5 0" is one of the
    // bad lines in generateSession. One coordinate in ten may lie far outside.
    std::string wholePoint() {
        auto c = [&](int span) {
            return std::to_string(chance(g_, 0.1) ? uniformInt(g_, -1000000, 1000000) : uniformInt(g_, -2, span + 2));
        };
        return c(w_) + " " + c(h_);
    }

    // A file name a dialog may answer: saved pictures, the pictures to open,
    // things that are not pictures, places that cannot be written.
    std::string path() {
        switch (uniformInt(g_, 0, 9)) {
        case 0:
        case 1: return pictures_.empty() ? folder_ + "/none.png" : pick(g_, pictures_);
        // Only four numbers, so later saves hit files that exist already and later opens can find
        // a picture saved earlier.
        case 2: return folder_ + "/saved" + std::to_string(uniformInt(g_, 0, 3)) + ".bmp";
        case 3: return folder_ + "/saved" + std::to_string(uniformInt(g_, 0, 3)) + ".jpg";
        case 4: return folder_ + "/no extension " + std::to_string(uniformInt(g_, 0, 2));
        case 5: return folder_ + "/pic-ini.dat";
        case 6: return folder_;
        case 7: return folder_ + "/missing folder/x.bmp";
        case 8: return folder_ + "/日本語の名前.jpg";
        default: return folder_ + "/never-written-" + std::to_string(uniformInt(g_, 0, 9)) + ".png";
        }
    }

    void fileCommand(const std::string& item) {
        // Answers first: the command takes them from the queue, and a save
        // asked again after No takes the next one.
        const int dialogs = uniformInt(g_, 0, 3), confirms = uniformInt(g_, 0, 3);
        for (int i = 0; i < dialogs; ++i) line(chance(g_, 0.2) ? "dialog cancel" : "dialog " + path());
        for (int i = 0; i < confirms; ++i) line(chance(g_, 0.6) ? "confirm yes" : "confirm no");
        line("menu " + item);
    }

    // Time of day in seconds. The special cases leave now_ alone, so after a jump the ordinary
    // clock carries on from where it was, which also makes time run backwards at times.
    std::string time() {
        switch (uniformInt(g_, 0, 7)) {
        case 0: return num(86400 - uniformReal(g_, 0, 0.5));  // just before midnight
        case 1: return num(uniformReal(g_, 0, 0.5));          // just after
        case 2: return num(uniformReal(g_, -1e6, 1e6));
        case 3: return "0";
        case 4: return num(uniformReal(g_, 0, 86400));
        default:
            now_ += uniformReal(g_, 0, 0.4);
            // Wraps at midnight: 86399.9 plus 0.3 becomes 0.2.
            if (now_ >= 86400) now_ -= 86400;
            return num(now_);
        }
    }

    std::string text() {
        static const char* const kPieces[] = {"abc", " ", "文字", "123", "\t", "ｾﾋﾟｱ", "%s", "\\", "#", "é"};
        std::string t;
        // Usually a handful of pieces, possibly none, and now and then hundreds. The pieces mix
        // multi-byte characters, a tab, a format specifier and the comment sign, but no line
        // break, which line() could not take.
        const int n = chance(g_, 0.05) ? uniformInt(g_, 100, 400) : uniformInt(g_, 0, 6);
        for (int i = 0; i < n; ++i) t += kPieces[uniformInt(g_, 0, 9)];
        return t;
    }

    // Appends one random step. The limits are cumulative percentages: 30 in 100 are moves, the
    // next 6 presses, and 45 to 57 menu items. Whatever is written here must be acceptable to the
    // runner, because a refused line fails the session unless it is the planned bad ending. A step
    // can add several lines, up to 26 when shrinking, so callers must look at the line count and
    // not at the number of calls.
    void one() {
        const int k = uniformInt(g_, 0, 99);
        if (k < 30) return line("move " + point());
        if (k < 36) return line("down " + point());
        if (k < 41) return line("up " + point());
        if (k < 45) return line("drag " + point() + " " + point() + " " + std::to_string(uniformInt(g_, 0, 30)));
        if (k < 58) {
            const std::string& item = pick(g_, items_);
            // These items ask for a file name, so they go through fileCommand to have answers
            // waiting. The rfind with position 0 tests for the prefix jpg.
            if (item == "bmpopen" || item == "bmpsave" || item.rfind("jpg", 0) == 0) return fileCommand(item);
            return line("menu " + item);
        }
        if (k < 61) {
            // Shrinking again and again leaves a fractional, then a tiny extent.
            const int n = uniformInt(g_, 1, 25);
            for (int i = 0; i < n; ++i) line("menu g29");
            return line("menu g" + std::to_string(uniformInt(g_, 1, pm::kFilterCount)));
        }
        if (k < 66)
            return line("slider " + std::to_string(uniformInt(g_, 1, 3)) + " " +
                        std::to_string(uniformInt(g_, 0, 255)));
        if (k < 68) return line("type " + text());
        if (k < 70) return line("button");
        // An answer without a command right behind it, left for whichever later command asks.
        if (k < 72) return line(chance(g_, 0.2) ? "dialog cancel" : "dialog " + path());
        if (k < 73) {
            // Cancel answers the question before closing, and a Yes/No box as No.
            static const char* const kAnswers[] = {"confirm yes", "confirm no", "confirm cancel"};
            return line(kAnswers[uniformInt(g_, 0, 2)]);
        }
        if (k < 78) return line("time " + time());
        if (k < 80) return line("pixel " + wholePoint());
        if (k < 82) {
            std::string s = "state";
            // One to four names in a single line, a fifth of them asking for the check mark of a
            // menu item instead of a plain state name.
            const int n = uniformInt(g_, 1, 4);
            for (int i = 0; i < n; ++i)
                s += " " + (chance(g_, 0.2) ? "checked(" + pick(g_, items_) + ")"
                                            : std::string(kStateNames[uniformInt(g_, 0, std::size(kStateNames) - 1)]));
            return line(s);
        }
        if (k < 83)
            return line("save " + folder_ + "/shot" + std::to_string(uniformInt(g_, 0, 2)) +
                        (chance(g_, 0.5) ? ".png" : ".bmp"));
        if (k < 90) return line("undo");
        if (k < 95) return line("redo");
        // Comments and empty lines take up a line number, though the session count of commands
        // leaves them out.
        if (k < 96) return line(chance(g_, 0.5) ? "# a comment" : "");
        // The hand, so that many brushes and widths are seen while drawing.
        if (k < 98) return line("menu f" + std::to_string(uniformInt(g_, 0, pm::kBrushCount - 1)));
        // The widths are listed one by one because the numbers have gaps.
        return line("menu fu" + std::to_string(pick(g_, std::vector<int>{1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 25, 30, 40,
                                                                         50, 60, 80, 100})));
    }

private:
    Gen& g_;
    const std::string& folder_;
    const std::vector<std::string>& pictures_;
    int w_, h_;
    // Ten in the morning, as seconds since midnight; the default case of time() moves it on.
    double now_ = 36000;
    std::vector<std::string> items_;
};

// One field of a settings line, mostly hostile.
std::string field(Gen& g, int i) {
    // One past the last brush among them.
    static const std::string kOdd[] = {"",
                                       " ",
                                       "nan",
                                       "inf",
                                       "-inf",
                                       "0x10",
                                       "1e400",
                                       "-1e400",
                                       "1e308",
                                       "-1e308",
                                       "4.9e-324",
                                       "1e-320",
                                       "99999999999999999999",
                                       "-2147483649",
                                       "2147483648",
                                       "16777216",
                                       "-1",
                                       "255.5",
                                       "-0",
                                       "+5",
                                       "5.",
                                       ".5",
                                       "1e",
                                       "e5",
                                       "--1",
                                       "1,5",
                                       "12abc",
                                       " 7 ",
                                       "\t3",
                                       "１２",
                                       "0.1e1",
                                       "100.0000001",
                                       "0.9999999",
                                       std::to_string(pm::kBrushCount),
                                       "11.5"};
    // Four in ten fields come from the odd list, one is a long run of a single character, one is a
    // number of any size up to a billion, and four are in range. The index i picks the upper limit
    // and must be 0 to 8.
    const int k = uniformInt(g, 0, 9);
    if (k < 4) return kOdd[uniformInt(g, 0, std::size(kOdd) - 1)];
    // Up to 600 copies of one character: a very long number for 9, and text that is no number at
    // all for the other three.
    if (k < 5) return std::string(static_cast<size_t>(uniformInt(g, 1, 600)), "9.-e"[uniformInt(g, 0, 3)]);
    if (k < 6) return num(uniformReal(g, -1e9, 1e9));
    // In range, to reach the program with odd but valid values.
    static const double kHi[9] = {255, 255, 255, 100, 11, pm::kBrushCount - 1.0, 1e6, 1e6, 16777215};
    // Half are whole numbers up to and including the limit, the rest fractions below it, also for
    // fields such as the brush.
    if (chance(g, 0.5)) return std::to_string(uniformInt(g, 0, static_cast<int>(kHi[i])));
    return num(uniformReal(g, 0, kHi[i]));
}

}  // namespace

// Builds the bytes of a settings file, mostly a line of nine fields with odd contents, endings or
// extra data. The same seed gives the same bytes.
std::string hostileSettings(std::uint64_t seed) {
    // The changed seed gives a sequence different from the one generateSession draws from the same
    // number.
    Gen g(seed ^ 0x5e771265ULL);
    std::string s;
    // Three times in ten the count itself is drawn, from no field at all to five more than the
    // usual nine.
    const int fields = chance(g, 0.7) ? 9 : uniformInt(g, 0, 14);
    for (int i = 0; i < fields; ++i) {
        if (i) s += chance(g, 0.97) ? "," : ";";
        // Extra fields start over with the kinds of the first ones: the tenth, i = 9, uses the
        // limit of field 0.
        s += field(g, i % 9);
    }
    if (chance(g, 0.1)) {
        // Binary bytes, a NUL included.
        for (int i = 0; i < 40; ++i) s += static_cast<char>(uniformInt(g, 0, 255));
    }
    // Half the files end the line with \r\n; \n, \r and no ending at all get a sixth each.
    switch (uniformInt(g, 0, 5)) {
    case 0: break;
    case 1: s += "\n"; break;
    case 2: s += "\r"; break;
    default: s += "\r\n"; break;
    }
    // An ordinary second line after the odd one. When no line ending was added above, its first
    // number runs on from the last field instead.
    if (chance(g, 0.1)) s += "1,2,3,4,5,6,7,8,9\r\n";
    return s;
}

SessionPlan generateSession(std::uint64_t seed, const std::string& folder, const std::vector<std::string>& pictures,
                            long lines) {
    Gen g(seed);
    SessionPlan p;
    // Mostly small screens, so that a million commands stay quick; now and
    // then one or two pixels wide, or a client area larger than the screen.
    switch (uniformInt(g, 0, 9)) {
    case 0:
        p.screenWidth = uniformInt(g, 1, 3);
        p.screenHeight = uniformInt(g, 1, 3);
        break;
    case 1:
        p.screenWidth = uniformInt(g, 1, 400);
        p.screenHeight = 1;
        break;
    case 2:
        p.screenWidth = 640;
        p.screenHeight = 480;
        break;
    default:
        p.screenWidth = uniformInt(g, 8, 320);
        p.screenHeight = uniformInt(g, 8, 240);
        break;
    }
    // Three times in ten the client size is drawn apart from the screen, from one pixel to twice
    // the screen's size.
    p.clientWidth = chance(g, 0.7) ? p.screenWidth : uniformInt(g, 1, p.screenWidth * 2);
    p.clientHeight = chance(g, 0.7) ? p.screenHeight : uniformInt(g, 1, p.screenHeight * 2);
    // 15 stands twice and so comes up in two of eight draws.
    static const double kTpp[] = {15, 15, 12, 20, 1, 7.5, 100, 26.666666};
    p.twipsPerPixelX = kTpp[uniformInt(g, 0, 7)];
    // The two axes usually agree; one time in five the vertical value is drawn anew, though it may
    // still come out equal.
    p.twipsPerPixelY = chance(g, 0.8) ? p.twipsPerPixelX : kTpp[uniformInt(g, 0, 7)];

    p.hasSettings = chance(g, 0.9);
    if (p.hasSettings) p.settings = hostileSettings(seed);

    // Coordinates are spread around the screen size, not the client size, so with a smaller client
    // area many points fall outside it.
    Writer w(g, folder, pictures, p.screenWidth, p.screenHeight);
    while (w.lines < lines - 1) w.one();
    // Comes after the random part and on top of the requested length: with 1000 lines asked for,
    // the loop stops at 999 or slightly above, this adds 99, and the ending brings the total to at
    // least 1099.
    w.beyondSingleRange(seed);
    switch (uniformInt(g, 0, 9)) {
    case 0: {
        // A line the runner refuses ends the session with its number.
        static const std::string kBad[] = {"fly 1 2",    "move 1",        "menu f" + std::to_string(pm::kBrushCount),
                                           "slider 0 1", "pixel 0.5 0",   "drag 0 0 1 1 -1",
                                           "time nan",   "state nothing", "confirm maybe",
                                           "save x.gif", "move 1e400 0",  "dialog"};
        // Each entry breaks one rule: a value out of range, a missing argument, an unknown word.
        // The brush number is the first one past the end, and 1e400 is too large for a double,
        // whereas the 1e308 used above is accepted.
        w.line(kBad[uniformInt(g, 0, std::size(kBad) - 1)]);
        // Nothing may be appended after this, because the caller expects the error to name line
        // p.lines.
        p.endsWithBadLine = true;
        break;
    }
    case 1:
    // These sessions stop after an ordinary step, so the runner reaches the end of the script
    // without a close.
    case 2: w.one(); break;
    default: w.line("close"); break;
    }
    // The writer's text is moved out, so nothing may be appended through it from here on.
    p.script = std::move(w.script);
    p.lines = w.lines;
    return p;
}

}  // namespace pmtest
