/*
 * Drives a Form1 from a text script with no window on screen: lines become mouse, menu, slider and
 * other calls on the form, and replies are printed to a stream. scriptMain reads the options and
 * picks a plain run, a session replay or a video, each of which builds a Runner and feeds it lines
 * until one closes the form. The Runner looks the command up in a table, checks its word count and
 * calls its handler. Answers to dialogs and message boxes wait in queues, so a script must queue
 * them before the command that asks.
 */
#include "script_runner.h"

#include "base/num.h"
#include "base/quiet_services.h"
#include "commands/command_table.h"
#include "files/image_file.h"
#include "files/picture_files.h"
#include "session/session_folder.h"
#include "video/script_lines.h"
#include "video/timelapse.h"

#include <QGuiApplication>
#include <QImage>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pm {

namespace {

// Thrown for a line that cannot be run. The handlers do not know their line number, so the loops
// that read the script catch it and put "line N: " in front. From Runner's constructor it comes
// before any line is read, and is told without a number.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Offending text as an error shows it: at most 60 bytes, anything that is
// not printable ASCII escaped, so a huge or binary token stays readable.
std::string quoted(std::string_view s) {
    // The limit counts bytes of the input, not of the result: an escaped byte takes four
    // characters, so 60 binary bytes show as 240 characters. The true length is added only when
    // something was cut off.
    constexpr size_t kShown = 60;
    std::string q;
    for (size_t i = 0; i < s.size() && i < kShown; ++i) {
        // Where char is signed, a byte such as 0xe3 would be negative and %02x would print it as
        // ffffffe3. The backslash is escaped too, so a \x in the output is always an escape made
        // here.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            q += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            q += buf;
        }
    }
    if (s.size() > kShown) q += "... (" + std::to_string(s.size()) + " bytes)";
    return q;
}

class ScriptClock : public Clock {
public:
    // 36000 seconds are 10:00 in the morning. The clock stands still until a time line sets it, so
    // a script gives the same times on every run.
    double now = 36000;
    double secondsSinceMidnight() override { return now; }
};

class ScriptDialog : public FileDialog {
public:
    explicit ScriptDialog(std::ostream& out) : out_(out) {}
    std::deque<QString> answers;  // an empty answer is Cancel
    // The request is logged before the queue is looked at, so it shows up even when no answer
    // waits. Answers are used up in the order they were queued, and an empty queue gives the same
    // empty string as Cancel.
    QString run(const FileDialogRequest& r, const QString& name) override {
        out_ << "dialog " << (r.save ? "save" : "open") << " filter=" << r.filter.toStdString()
             << " index=" << r.filterIndex << " flags=" << r.flags << " name=" << name.toStdString() << "\n";
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }

private:
    std::ostream& out_;
};

class ScriptBox : public MessageBox {
public:
    explicit ScriptBox(std::ostream& out) : out_(out) {}
    std::deque<Answer> answers;
    // Cancel queued for a Yes/No box answers No, as Escape does in the window.
    bool askYesNo(const QString& text, int style) override { return askYesNoCancel(text, style) == Answer::Yes; }
    // Unanswered, a box is answered No.
    Answer askYesNoCancel(const QString& text, int style) override {
        out_ << "message " << text.toStdString() << " style=" << style << "\n";
        if (answers.empty()) return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Takes nothing from the queue: a plain message needs no answer, and a confirm line queued
    // before it is kept for the next question.
    void tell(const QString& text, int style) override {
        out_ << "message " << text.toStdString() << " style=" << style << "\n";
    }

private:
    std::ostream& out_;
};

// Splits at runs of white space, so no word is ever empty and line() can look at the first
// character of the first word without a further check.
std::vector<std::string> words(const std::string& line) {
    std::istringstream is(line);
    std::vector<std::string> w;
    for (std::string s; is >> s;) w.push_back(s);
    return w;
}

// The text after the command word and one blank.
std::string restOfLine(const std::string& line, const std::string& cmd) {
    // Only blanks can stand before the command word, so the first match is the word itself and
    // find cannot fail. Just one blank after it is dropped: "type" followed by two blanks and "ab"
    // gives " ab", which lets a script type leading blanks.
    size_t p = line.find(cmd);
    p += cmd.size();
    if (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    return line.substr(p);
}

// The whole word must be used up, so "12px" is refused while "1e3" is 1000. The isfinite test
// refuses "inf" and "nan", and also "1e999", which strtod turns into infinity.
double number(const std::string& s) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v)) throw ScriptError("not a number: " + quoted(s));
    return v;
}

long long whole(const std::string& s) {
    double v = number(s);
    // Up to 1e15 a double holds every whole number exactly, and the value fits a long long, so the
    // cast below neither rounds nor overflows. "1e3" passes as 1000 and "2.5" does not.
    if (std::floor(v) != v || std::fabs(v) > 1e15) throw ScriptError("not a whole number: " + quoted(s));
    return static_cast<long long>(v);
}

std::string flag(bool b) { return b ? "1" : "0"; }

// Index inside "name(N)", or -1 when the name is not of that form.
int indexOf(const std::string& name, const std::string& prefix) {
    // The 3 stands for the two brackets and at least one digit. For "vals(12)" with the prefix
    // "vals" the size is 8, and inner starts at 5 and is 8 - 4 - 2 = 2 long: "12".
    if (name.size() < prefix.size() + 3 || name.compare(0, prefix.size() + 1, prefix + "(") != 0 || name.back() != ')')
        return -1;
    std::string inner = name.substr(prefix.size() + 1, name.size() - prefix.size() - 2);
    // Digits only, so a sign is refused and -1 can only mean "no match". At most four of them keep
    // stoi from overflowing.
    if (inner.empty() || inner.size() > 4 || inner.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(inner);
}

std::string checkedValue(Form1& f, const std::string& item) {
    const Command* c = findCommand(item);
    if (!c) throw ScriptError("unknown menu item: " + quoted(item));
    // An item that exists but has no checked function reads as 0; only an unknown name is an
    // error.
    return flag(c->checked && c->checked(f.ctl.marks, c->mark));
}

// The names `state` knows, each with how to read it.
using Getter = std::string (*)(Form1&);
struct StateName {
    std::string_view name;
    Getter get;
};

// Makes one table entry from a member of the painter state: #n is the member's name as text and
// f.st.n the member itself, so the name a script uses cannot drift from what is read.
#define PM_NUM(n)                                     \
    {                                                 \
#n, [](Form1 & f) { return f.st.n.format(); } \
    }
// Searched from the top by exact name, capitals included. The lambdas capture nothing, which is
// what lets them turn into the plain function pointers of Getter.
const StateName kStateNames[] = {
    PM_NUM(dd),
    PM_NUM(XW),
    PM_NUM(YW),
    PM_NUM(tx),
    PM_NUM(tt0),
    PM_NUM(t0),
    PM_NUM(c4),
    PM_NUM(sabun),
    PM_NUM(ta),
    PM_NUM(a1),
    PM_NUM(fa),
    PM_NUM(rb),
    PM_NUM(aa),
    PM_NUM(bb),
    PM_NUM(wx),
    PM_NUM(wy),
    PM_NUM(wi),
    PM_NUM(he),
    PM_NUM(c7),
    PM_NUM(c8),
    PM_NUM(c9),
    {"drawing", [](Form1& f) { return flag(f.st.drawing); }},
    {"ji", [](Form1& f) { return f.st.ji.toStdString(); }},
    {"strParent", [](Form1& f) { return f.st.strParent.toStdString(); }},
    {"ForeColor", [](Form1& f) { return std::to_string(f.surf.foreColor); }},
    {"DrawWidth", [](Form1& f) { return std::to_string(f.surf.drawWidth()); }},
    {"FillStyle", [](Form1& f) { return std::to_string(f.surf.fillStyle); }},
    {"FillColor", [](Form1& f) { return std::to_string(f.surf.fillColor); }},
    {"BackColor", [](Form1& f) { return std::to_string(f.surf.backColor()); }},
    {"FontSize", [](Form1& f) { return formatPlain(f.surf.fontSize, 7); }},
    {"CurrentX", [](Form1& f) { return formatPlain(f.surf.currentX, 7); }},
    {"CurrentY", [](Form1& f) { return formatPlain(f.surf.currentY, 7); }},
    {"ScaleWidth", [](Form1& f) { return std::to_string(f.surf.scaleWidth); }},
    {"ScaleHeight", [](Form1& f) { return std::to_string(f.surf.scaleHeight); }},
    {"HScroll1", [](Form1& f) { return std::to_string(f.ctl.slider(1)); }},
    {"HScroll2", [](Form1& f) { return std::to_string(f.ctl.slider(2)); }},
    {"HScroll3", [](Form1& f) { return std::to_string(f.ctl.slider(3)); }},
    {"Picture1", [](Form1& f) { return std::to_string(f.ctl.swatch); }},
    {"Text1", [](Form1& f) { return f.ctl.text1.toStdString(); }},
    {"Text1.Visible", [](Form1& f) { return flag(f.ctl.text1Visible); }},
    {"Command1.Visible", [](Form1& f) { return flag(f.ctl.command1Visible); }},
    {"MousePointer", [](Form1& f) { return std::to_string(f.ctl.mousePointer); }},
    {"FileName", [](Form1& f) { return f.ctl.fileName.toStdString(); }},
    {"SaveError", [](Form1& f) { return f.ctl.saveError.toStdString(); }},
};
#undef PM_NUM

// The tables of the painter state, read as name(N).
struct IndexedName {
    std::string_view name;
    // Both ends are included. A table with lo 1 refuses index 0, even though the array is indexed
    // with the script's number as it is.
    int lo, hi;
    std::string (*get)(Form1&, int);
};
// The getters do not check i themselves; stateValue calls them only with an index from lo to hi.
// Widening a range here needs an array at least that long.
const IndexedName kIndexedNames[] = {
    {"vals", 0, 17, [](Form1& f, int i) { return f.st.vals[static_cast<size_t>(i)].format(); }},
    {"niji", 1, 7, [](Form1& f, int i) { return f.st.niji[static_cast<size_t>(i)].format(); }},
    {"col", 1, 3, [](Form1& f, int i) { return f.st.col[static_cast<size_t>(i)].format(); }},
};

// Tries the plain names, then the tables, then checked(ITEM). An index out of range matches
// nothing and so ends as an unknown name, as does the -1 of indexOf, which lies below every lo.
std::string stateValue(Form1& f, const std::string& name) {
    for (const StateName& n : kStateNames)
        if (n.name == name) return n.get(f);
    for (const IndexedName& n : kIndexedNames)
        if (int i = indexOf(name, std::string(n.name)); i >= n.lo && i <= n.hi) return n.get(f, i);
    // For "checked(f0)", 11 characters long, the item starts after the 8 of "checked(" and is 11 -
    // 9 = 2 long: "f0". The closing bracket is tested first, so the name has at least 9 characters
    // and the length cannot go below zero.
    if (name.rfind("checked(", 0) == 0 && name.back() == ')') return checkedValue(f, name.substr(8, name.size() - 9));
    throw ScriptError("unknown state name: " + quoted(name));
}

struct Line {
    std::vector<std::string> w;  // the words, the command first
    // Filled in only for commands marked kRestOfLine, and empty for the others, which read w.
    std::string rest;            // the text after the command word
};

class Runner;
// One command of the language: its name, how many words follow it (-1: the
// rest of the line is one argument; kAtLeastOne: one word or more) and its handler.
constexpr int kRestOfLine = -1, kAtLeastOne = -2;
struct ScriptCommand {
    std::string_view name;
    int args;
    void (Runner::*run)(const Line&);
};

class Runner {
public:
    Runner(std::ostream& out, std::ostream& err, const FormConfig& config)
        : out_(out), err_(err), dialog_(out), box_(out), form_(config, clock_, dialog_, box_) {
        // QImage is null when its memory cannot be had. Testing this before startup keeps the form
        // from working on a picture that is not there.
        if (form_.surf.image().isNull()) throw ScriptError("cannot allocate a surface of that size");
        // Set before startup, so the form has the script's clipboard from its first step on.
        form_.setClipboard(clipboard_);
        form_.startup();
    }

    // Runs one line; false once the script has closed the form.
    bool line(const std::string& raw);
    const QImage& picture() const { return form_.surf.image(); }
    // The folder a recorded session's own paths (pictures/...) are read from.
    void setSessionFolder(const QString& dir) { sessionFolder_ = dir; }
    Form1& form() { return form_; }

private:
    QString sessionPath(const std::string& p) const { return pm::sessionPath(sessionFolder_, p); }
    // The client area takes a new size, as when the window is resized.
    void client(const Line& l) {
        // Both numbers are read and checked before either is stored, so a bad line leaves the old
        // size whole. The picture itself is not touched here.
        long long w = whole(l.w[1]), h = whole(l.w[2]);
        if (w < 1 || h < 1 || w > 16384 || h > 16384)
            throw ScriptError("client needs a width and a height, each 1 to 16384");
        form_.surf.scaleWidth = static_cast<int>(w);
        form_.surf.scaleHeight = static_cast<int>(h);
    }
    // Serves down, move and up, told apart by the command word. The last branch can take anything
    // else as up only because the command table sends no other name here.
    void mouse(const Line& l) {
        const float x = toCoordinate(number(l.w[1])), y = toCoordinate(number(l.w[2]));
        if (l.w[0] == "down") form_.mouseDown(1, 0, x, y);
        else if (l.w[0] == "move") form_.mouseMove(1, 0, x, y);
        else form_.mouseUp(1, 0, x, y);
    }
    void drag(const Line& l) {
        // Every argument is read before the button goes down, so a bad number cannot leave a
        // stroke half drawn.
        double x1 = number(l.w[1]), y1 = number(l.w[2]), x2 = number(l.w[3]), y2 = number(l.w[4]);
        long long n = whole(l.w[5]);
        if (n < 0 || n > 10000000) throw ScriptError("drag needs 0 to 10000000 moves");
        form_.mouseDown(1, 0, toCoordinate(x1), toCoordinate(y1));
        for (long long i = 1; i <= n; ++i) {
            // Worked out afresh from i, so rounding errors do not add up and the last t is exactly
            // 1. "drag 0 0 100 50 4" presses at (0, 0), moves to (25, 12.5), (50, 25), (75, 37.5)
            // and (100, 50), then releases there. With 0 moves the loop does not run, so there is
            // no division by zero, and the release alone goes to the end point.
            double t = static_cast<double>(i) / static_cast<double>(n);
            form_.mouseMove(1, 0, toCoordinate(x1 + (x2 - x1) * t), toCoordinate(y1 + (y2 - y1) * t));
        }
        form_.mouseUp(1, 0, toCoordinate(x2), toCoordinate(y2));
    }
    void menu(const Line& l) {
        switch (form_.clickMenu(l.w[1])) {
        case MenuResult::Done: break;
        case MenuResult::Unknown: throw ScriptError("unknown menu item: " + quoted(l.w[1]));
        }
    }
    void slider(const Line& l) {
        long long c = whole(l.w[1]);
        if (c < 1 || c > 3) throw ScriptError("slider number must be 1, 2 or 3");
        long long pos = whole(l.w[2]);
        if (pos < 0 || pos > 255) throw ScriptError("slider position must be 0 to 255");
        form_.userMovedSlider(static_cast<int>(c), static_cast<int>(pos));
    }
    // With nothing after the command word the text is empty, so a bare "type" clears the box.
    void type(const Line& l) { form_.setText1(QString::fromStdString(l.rest)); }
    void button(const Line&) { form_.clickCommand1(); }
    void dialog(const Line& l) {
        if (l.rest.empty()) throw ScriptError("dialog needs a path or cancel");
        // The path is resolved now, against the session folder set at this moment, not when the
        // dialog opens. An answer queued by a session thus keeps its folder after the replay has
        // moved on to another script.
        dialog_.answers.push_back(l.rest == "cancel" ? QString() : sessionPath(l.rest));
    }
    void confirm(const Line& l) {
        const std::string& a = l.w[1];
        if (a != "yes" && a != "no" && a != "cancel") throw ScriptError("confirm takes yes, no or cancel");
        box_.answers.push_back(a == "yes" ? Answer::Yes : a == "no" ? Answer::No : Answer::Cancel);
    }
    void time(const Line& l) { clock_.now = number(l.w[1]); }
    void pixel(const Line& l) {
        long long x = whole(l.w[1]), y = whole(l.w[2]);
        // Compared as long long, before the casts to int, so a huge coordinate counts as outside
        // instead of wrapping round to a point inside. Outside prints -1: in a picture 400 wide, x
        // = 399 is the last that gives a colour.
        bool inside = x >= 0 && y >= 0 && x < form_.surf.width() && y < form_.surf.height();
        out_ << (inside ? form_.surf.getPixel(static_cast<int>(x), static_cast<int>(y)) : -1) << "\n";
    }
    void state(const Line& l) {
        // Collected first and printed at the end, so an unknown name among several prints no half
        // line before the error.
        std::string lineOut;
        for (size_t i = 1; i < l.w.size(); ++i) {
            if (i > 1) lineOut += ' ';
            lineOut += l.w[i] + "=" + stateValue(form_, l.w[i]);
        }
        out_ << lineOut << "\n";
    }
    // NOLINTNEXTLINE(readability-make-member-function-const): every command is dispatched through one table
    void save(const Line& l) {
        if (l.rest.empty()) throw ScriptError("save needs a path");
        QString path = QString::fromStdString(l.rest);
        // The extension alone decides the format, in capitals or not. Any other is refused here,
        // while savePicture writes it as PNG.
        const char* format = path.endsWith(".bmp", Qt::CaseInsensitive)   ? "BMP"
                             : path.endsWith(".png", Qt::CaseInsensitive) ? "PNG"
                                                                          : nullptr;
        if (!format) throw ScriptError("save writes .png or .bmp files");
        const QString err = writeImageFile(form_.surf.image(), path, format);
        // mid leaves out as many characters of the error as the path has, and the quoted path
        // takes their place, so a name with odd bytes is printed escaped.
        if (!err.isEmpty()) throw ScriptError("cannot write " + quoted(l.rest) + err.mid(path.size()).toStdString());
    }
    // clipboard PATH puts the bytes of that file on the clipboard, as a
    // browser offers a picture; clipboard save PATH writes its picture as a
    // PNG file, an error when it holds none; clipboard clear empties it.
    void clipboard(const Line& l) {
        if (l.rest == "clear") {
            clipboard_ = {};
            return;
        }
        // The size test asks for at least one character after "save ", so the name cut out below
        // is never empty.
        if (l.rest.rfind("save ", 0) == 0 && l.rest.size() > 5) {
            const std::string name = l.rest.substr(5);
            const std::optional<QImage> pic = clipboardPicture(clipboard_);
            if (!pic) throw ScriptError("the clipboard holds no picture");
            const QString path = QString::fromStdString(name);
            const QString err = writeImageFile(*pic, path, "PNG");
            if (!err.isEmpty()) throw ScriptError("cannot write " + quoted(name) + err.mid(path.size()).toStdString());
            return;
        }
        if (l.rest.empty()) throw ScriptError("clipboard needs a path, save PATH or clear");
        // Read before the clipboard is emptied, so a file that cannot be read leaves the earlier
        // contents as they were.
        std::optional<QByteArray> bytes = pictureFileBytes(sessionPath(l.rest));
        if (!bytes) throw ScriptError("cannot read " + quoted(l.rest));
        // Resets the whole object first, so nothing that was put there in another form stays
        // beside the new bytes.
        clipboard_ = {};
        clipboard_.data = std::move(*bytes);
    }
    void undo(const Line&) { form_.undo(); }
    void redo(const Line&) { form_.redo(); }
    // A changed picture is asked about first; Cancel goes on with the script.
    void close(const Line&) {
        if (!form_.mayClose()) return;
        // A failed shutdown is told on err_ but does not keep the script going: closed_ is set
        // either way, and line() then returns false.
        QString e = form_.shutdown();
        if (!e.isEmpty()) err_ << e.toStdString() << "\n";
        closed_ = true;
    }

    // Declared without a size and defined below the class, so that a new command needs only a
    // handler and a row in the table.
    static const ScriptCommand kCommands[];

    std::ostream& out_;
    std::ostream& err_;
    ScriptClock clock_;
    ScriptDialog dialog_;
    ScriptBox box_;
    HeldClipboard clipboard_;  // what the script or "画像コピー" put there
    // Declared after the clock, the dialog, the box and the clipboard. Members are built in this
    // order and destroyed in reverse, so what the form is given exists before it and outlives it.
    Form1 form_;
    bool closed_ = false;
    // Empty when no recorded session is being replayed.
    QString sessionFolder_;
};

// The count in each row is what lets a handler use l.w[1] and onwards unchecked: line() compares
// it first. A handler that reads one more word needs its count raised here.
const ScriptCommand Runner::kCommands[] = {
    {"down", 2, &Runner::mouse},
    {"move", 2, &Runner::mouse},
    {"up", 2, &Runner::mouse},
    {"drag", 5, &Runner::drag},
    {"menu", 1, &Runner::menu},
    {"slider", 2, &Runner::slider},
    {"type", kRestOfLine, &Runner::type},
    {"button", 0, &Runner::button},
    {"dialog", kRestOfLine, &Runner::dialog},
    {"confirm", 1, &Runner::confirm},
    {"time", 1, &Runner::time},
    {"pixel", 2, &Runner::pixel},
    {"state", kAtLeastOne, &Runner::state},
    {"save", kRestOfLine, &Runner::save},
    {"close", 0, &Runner::close},
    {"undo", 0, &Runner::undo},
    {"redo", 0, &Runner::redo},
    {"clipboard", kRestOfLine, &Runner::clipboard},
    {"client", 2, &Runner::client},
};

bool Runner::line(const std::string& raw) {
    std::string text = raw;
    // Scripts with Windows line ends keep a carriage return after the line is read. It must go
    // before restOfLine runs, or it would become part of a path or of typed text.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line l{words(text), {}};
    // Blank lines and lines starting with # do nothing but still count as lines for the callers.
    // The empty test must come first, as w[0] does not exist on a blank line.
    if (l.w.empty() || l.w[0][0] == '#') return true;
    const std::string& cmd = l.w[0];
    for (const ScriptCommand& c : kCommands) {
        if (c.name != cmd) continue;
        // The command word is not counted: "down 5" has n = 1 where the table asks for 2, and
        // fails with "down takes 2 arguments".
        const size_t n = l.w.size() - 1;
        if (c.args == kRestOfLine) l.rest = restOfLine(text, cmd);
        else if (c.args == kAtLeastOne && n == 0) throw ScriptError(cmd + " needs at least one name");
        else if (c.args >= 0 && n != static_cast<size_t>(c.args))
            throw ScriptError(cmd + " takes " + std::to_string(c.args) + " argument" + (c.args == 1 ? "" : "s"));
        (this->*c.run)(l);
        return !closed_;
    }
    throw ScriptError("unknown command: " + quoted(cmd));
}

// The runner as the time-lapse replays through it.
class RunnerPlayer : public ScriptPlayer {
public:
    RunnerPlayer(std::ostream& out, std::ostream& err, const FormConfig& config) : runner_(out, err, config) {}
    bool line(const std::string& text) override { return runner_.line(text); }
    const QImage& picture() const override { return runner_.picture(); }
    Runner& runner() { return runner_; }

private:
    Runner runner_;
};

// Screen and client sizes the program supports.
constexpr int kMaxSide = 16384;

// Accepts 1 to hi and changes v only on success. A number too long for a long comes back from
// strtol as its largest or smallest value, which the range test refuses, so errno need not be
// read.
bool parseInt(const char* s, int& v, int hi) {
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    if (!s[0] || *end || n < 1 || n > hi) return false;
    v = static_cast<int>(n);
    return true;
}

// A line longer than this is refused before more of it is read, so a
// script without line ends cannot take all memory.
constexpr size_t kMaxLineBytes = 16u << 20;

enum class Read { Line, End, TooLong };

// Like getline, but stops reading once the line passes the limit.
Read readLine(std::istream& in, std::string& s) {
    s.clear();
    // Reading the buffer directly leaves the stream's own state flags unset. Callers must go by
    // the returned value and not by testing the stream.
    std::streambuf* b = in.rdbuf();
    for (;;) {
        const int c = b->sbumpc();
        // A last line without a line end still counts: "a\nb" gives Line, Line and then End.
        if (c == std::char_traits<char>::eof()) return s.empty() ? Read::End : Read::Line;
        if (c == '\n') return Read::Line;
        // Tested after the line end, so a line of exactly kMaxLineBytes passes and only one more
        // byte is too much.
        if (s.size() == kMaxLineBytes) return Read::TooLong;
        s.push_back(static_cast<char>(c));
    }
}

// Returns the exit status, so that callers can tell the error and leave in one statement.
int usage(const std::string& why) {
    std::cerr << "pelumover-script: " << why << "\n"
              << "usage: pelumover-script [--screen W H] [--client W H] [--tpp N] [--dir DIR] [SCRIPT]\n"
              << "       [--timelapse OUT.mp4|.webm|.webp|.gif [--seconds S] [--fps N] [--size WxH]]\n"
              << "       [--brush N] [--mode M] [--width W]\n"
              << "       pelumover-script --replay SESSION [--save PATH] [video and re-brush options] [SCRIPT]\n";
    return 2;
}

// What the time-lapse and re-brush options ask for.
struct VideoRequest {
    // Set when --timelapse is given. The settings gather in options, whichever order they come in,
    // and scriptMain copies them here once all arguments are read.
    std::optional<TimelapseOptions> timelapse;
    TimelapseOptions options;
    Rebrush rebrush;
    bool progress = false;  // the progress bar even where standard error is no terminal
    bool any() const { return timelapse || rebrush.any(); }
};

// Set by SIGINT or SIGTERM while a video is written, so that the video is
// abandoned cleanly: no half-written file is left behind.
std::atomic<bool> timelapseCancelled{false};
// Does no more than set the flag, since little else is allowed inside a signal handler.
// renderTimelapse is given the flag's address, and the real ending happens there.
extern "C" void cancelTimelapse(int) { timelapseCancelled.store(true); }

// A number of seconds: finite and above 0.
bool parseSeconds(const char* s, double& v) {
    char* end = nullptr;
    v = std::strtod(s, &end);
    return s[0] && !*end && std::isfinite(v) && v > 0;
}

// A brush number: a menu item fN exists for it.
bool parseBrush(const char* s, int& v) {
    char* end = nullptr;
    // Not parseInt, because that starts at 1 and brush 0 is a valid choice. The upper bound only
    // keeps the number small; the command table decides which brushes exist.
    const long n = std::strtol(s, &end, 10);
    if (!s[0] || *end || n < 0 || n > 1000 || !findCommand("f" + std::to_string(n))) return false;
    v = static_cast<int>(n);
    return true;
}

bool parseSize(const std::string& s, int& w, int& h) {
    // "640x480" splits at the first x into "640" and "480". In "640x480x2" the second part is
    // "480x2", which parseInt refuses. w may already be changed when h fails, so both count only
    // on true.
    const size_t x = s.find('x');
    if (x == std::string::npos) return false;
    const std::string a = s.substr(0, x), b = s.substr(x + 1);
    return parseInt(a.c_str(), w, kMaxSide) && parseInt(b.c_str(), h, kMaxSide);
}

// Reads one of the video options at argv[i]; -1 when it is none of them,
// else 0 and i moved past its value, or the usage's exit status.
int videoOption(int argc, char** argv, int& i, VideoRequest& v) {
    const std::string a = argv[i];
    const bool known = a == "--timelapse" || a == "--seconds" || a == "--fps" || a == "--size" || a == "--brush" ||
                       a == "--mode" || a == "--width";
    if (!known) return -1;
    if (i + 1 >= argc) return usage(a + " needs a value");
    // Moves i onto the value; the loop in scriptMain then steps past it.
    const char* val = argv[++i];
    int n = 0;
    if (a == "--timelapse") {
        v.options.output = QString::fromLocal8Bit(val);
        if (!videoKindOf(v.options.output))
            return usage("--timelapse writes .mp4, .webm, .webp or .gif: " + quoted(val));
        v.timelapse = v.options;
    } else if (a == "--seconds") {
        if (!parseSeconds(val, v.options.seconds)) return usage("--seconds needs a number above 0");
    } else if (a == "--fps") {
        if (!parseInt(val, v.options.fps, 240)) return usage("--fps needs a whole number, 1 to 240");
    } else if (a == "--size") {
        // parseSize lets 1 through, so the lower limit of 2 is tested here on its own.
        if (!parseSize(val, v.options.width, v.options.height) || v.options.width < 2 || v.options.height < 2)
            return usage("--size needs WxH, each 2 to " + std::to_string(kMaxSide));
    } else if (a == "--brush") {
        if (!parseBrush(val, n)) return usage("--brush needs a brush number, 0 to 45");
        v.rebrush.brush = n;
    } else if (a == "--mode") {
        if (!parseInt(val, n, 1000) || !findCommand("i" + std::to_string(n)))
            return usage("--mode needs a colour mode, 1 to 11");
        v.rebrush.mode = n;
    } else {
        if (!parseInt(val, n, 1000) || !findCommand("fu" + std::to_string(n)))
            return usage("--width needs a pen width of the menu (1, 2, 3, 4, 5, 6, 8, 10, 15, ..., 100)");
        v.rebrush.width = n;
    }
    return 0;
}

// A terminal line showing how far the video is.
void showProgress(const TimelapseProgress& p) {
    constexpr int kBar = 40;
    // Multiplied before dividing, as whole-number division would otherwise give 0 until the end:
    // 30 of 120 frames are 30 * 40 / 120 = 10 marks. With no frames at all the bar is shown full.
    const long filled = p.framesTotal ? p.framesDone * kBar / p.framesTotal : kBar;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBar, '.');
    // The leading carriage return writes each state over the last one on the same terminal line.
    // The line end follows only after the final frame.
    std::fprintf(stderr, "\r[%s] %3ld%% frame %ld/%ld", bar.c_str(),
                 p.framesTotal ? p.framesDone * 100 / p.framesTotal : 100L, p.framesDone, p.framesTotal);
    if (p.framesDone == p.framesTotal) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Writes the picture to path, PNG or BMP by its extension; false (with the
// reason told) when it cannot be written.
bool savePicture(const QImage& picture, const std::string& savePath) {
    const QString path = QString::fromLocal8Bit(savePath.c_str());
    const char* format = path.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "PNG";
    const QString e = writeImageFile(picture, path, format);
    if (e.isEmpty()) return true;
    std::cerr << "pelumover-script: " << e.toStdString() << "\n";
    return false;
}

// Reads every line of in; false (with the error told) for one too long.
bool readAllLines(std::istream& in, std::vector<std::string>& lines) {
    std::string text;
    for (long n = 1;; ++n) {
        const Read got = readLine(in, text);
        if (got == Read::End) return true;
        if (got == Read::TooLong) {
            std::cerr << "line " << n << ": longer than " << kMaxLineBytes << " bytes\n";
            return false;
        }
        lines.push_back(text);
    }
}

// A script run with its brush, mode or width swapped, or into a time-lapse;
// a recorded session's own paths (pictures/...) are read from sessionFolder.
// The picture is written to savePath at the end, when one is given.
int runVideoRequest(const std::vector<std::string>& lines, const FormConfig& cfg, const VideoRequest& v,
                    const QString& sessionFolder = {}, const std::string& savePath = {}) {
    // An optional lets the player be built inside the try block and still live to the end of the
    // function, where its picture is saved.
    std::optional<RunnerPlayer> player;
    try {
        player.emplace(std::cout, std::cerr, cfg);
    } catch (const ScriptError& e) {
        std::cerr << "pelumover-script: " << e.what() << "\n";
        return 2;
    }
    player->runner().setSessionFolder(sessionFolder);
    // Only the run without a video swaps the lines here. For a time-lapse the lines go in as they
    // are, and the swap travels in the options' own rebrush field, set by scriptMain.
    if (!v.timelapse) {
        // The chosen items first, then the script with its own choices swapped.
        long n = 0;
        try {
            // These lines are not in the script, so they run while n is still 0 and the script's
            // own lines count from 1.
            for (const std::string& c : rebrushChoices(v.rebrush)) player->line(c);
            for (const std::string& l : lines) {
                ++n;
                if (!player->line(rebrushedLine(l, v.rebrush))) break;
            }
        } catch (const ScriptError& e) {
            std::cout.flush();
            std::cerr << "line " << n << ": " << e.what() << "\n";
            return 2;
        }
    } else {
        // Installed only for a video. In a plain run the signals keep their usual effect and end
        // the program at once.
        std::signal(SIGINT, cancelTimelapse);
        std::signal(SIGTERM, cancelTimelapse);
        const bool terminal = v.progress || isatty(STDERR_FILENO) == 1;
        const TimelapseResult r = renderTimelapse(lines, *player, v.options,
                                                  terminal ? std::function<void(const TimelapseProgress&)>(showProgress)
                                                           : std::function<void(const TimelapseProgress&)>(),
                                                  &timelapseCancelled);
        if (!r.ok) {
            std::cout.flush();
            // The progress line has no line end yet, so without this the error would be written
            // onto the bar.
            if (terminal) std::fputc('\n', stderr);
            if (r.cancelled) {
                std::cerr << "pelumover-script: the video was cancelled\n";
                return 1;
            }
            std::cerr << r.error.toStdString() << "\n";
            // A script line that cannot run is the script's fault, as without a video.
            return r.error.startsWith("line ") ? 2 : 1;
        }
    }
    std::cout.flush();
    // Reached only when every line ran or the script closed the form; a failed run has returned
    // before this and writes no picture.
    if (!savePath.empty() && !savePicture(player->picture(), savePath)) return 2;
    return 0;
}

int runVideoRequest(std::istream& in, const FormConfig& cfg, const VideoRequest& v) {
    // The whole script is read before any of it runs, since the renderer takes all lines at once.
    // A line that is too long therefore stops the run before anything is drawn.
    std::vector<std::string> lines;
    if (!readAllLines(in, lines)) return 2;
    return runVideoRequest(lines, cfg, v);
}

// Runs the lines of in through r; false (with the error told) when one fails.
bool runLines(Runner& r, std::istream& in, std::ostream& out, std::ostream& err, bool& more) {
    std::string text;
    // more is both input and result: it becomes false when the script closes the form, and nothing
    // is read when it is false at the start. Numbering begins at 1 for each stream, so a script
    // run after a session counts its own lines.
    for (long n = 1; more; ++n) {
        const Read got = readLine(in, text);
        if (got == Read::End) break;
        if (got == Read::TooLong) {
            out.flush();
            err << "line " << n << ": longer than " << kMaxLineBytes << " bytes\n";
            return false;
        }
        try {
            more = r.line(text);
        } catch (const ScriptError& e) {
            out.flush();
            err << "line " << n << ": " << e.what() << "\n";
            return false;
        }
    }
    return true;
}

// Replays the session in folder dir: its script, then the lines of more
// (when given), then writes the picture to savePath (when given); or, with
// video or re-brush options, the session's script through them. The
// settings file of the session is read from a copy, so nothing is written
// into the session's folder.
int replaySession(const QString& dir, FormConfig cfg, std::istream* more, const std::string& savePath,
                  const VideoRequest& video) {
    std::optional<std::string> read = readSessionScript(dir);
    if (!read) return usage("cannot read the session " + quoted(dir.toStdString()));
    std::string all = std::move(*read);
    for (size_t p = 0; p < all.size() && all[p] == '#';) {
        const size_t e = all.find('\n', p);
        if (!readSessionHeader(std::string_view(all).substr(p, e - p), cfg))
            return usage("the session's header cannot be read");
        p = e + 1;
    }
    // Declared before the runner, so it is destroyed after it and the form has its settings folder
    // for as long as it lives.
    const ReplayFolder scratch(dir);
    if (scratch.path().isEmpty()) return usage("no scratch folder for the replay");
    // Set after the header has been read, so the scratch folder wins over --dir and over whatever
    // the header put into cfg.
    cfg.folder = scratch.path();
    if (video.any()) {
        if (more) return usage("a SCRIPT after --replay does not go with --timelapse, --brush, --mode or --width");
        std::istringstream in(std::move(all));
        std::vector<std::string> lines;
        if (!readAllLines(in, lines)) return 2;
        return runVideoRequest(lines, cfg, video, dir, savePath);
    }
    std::optional<Runner> r;
    try {
        r.emplace(std::cout, std::cerr, cfg);
    } catch (const ScriptError& e) {
        std::cerr << "pelumover-script: " << e.what() << "\n";
        return 2;
    }
    r->setSessionFolder(dir);
    // The header lines are still in the text. The runner passes over them as comments, so the line
    // numbers in errors match the session's script.
    std::istringstream in(std::move(all));
    bool going = true;
    if (!runLines(*r, in, std::cout, std::cerr, going)) return 2;
    // From here on the paths belong to the script that follows, so they are no longer looked up in
    // the session's folder.
    r->setSessionFolder({});
    // A session that closed the form leaves going false. The second script is then left out, but
    // the picture is still saved.
    if (more && going && !runLines(*r, *more, std::cout, std::cerr, going)) return 2;
    std::cout.flush();
    if (!savePath.empty() && !savePicture(r->form().surf.image(), savePath)) return 2;
    return 0;
}

}  // namespace

// Can throw when the surface cannot be allocated. ScriptError is private to this source, so a
// caller elsewhere has to catch std::runtime_error.
std::unique_ptr<ScriptPlayer> makeScriptPlayer(std::ostream& out, std::ostream& err, const FormConfig& config) {
    return std::make_unique<RunnerPlayer>(out, err, config);
}

bool listMenuItems(std::string_view menu, std::ostream& out) {
    // The place of a title in its list is the number that commands carry, so finding the name
    // gives the value to compare. The submenu is compared only when one was found; otherwise the
    // -1 here could match commands whose submenu is also -1.
    int menuIndex = -1, submenuIndex = -1;
    for (size_t i = 0; i < menuTitles().size(); ++i)
        if (menuTitles()[i].name == menu) menuIndex = static_cast<int>(i);
    for (size_t i = 0; i < submenuTitles().size(); ++i)
        if (submenuTitles()[i].name == menu) submenuIndex = static_cast<int>(i);
    if (menuIndex < 0 && submenuIndex < 0) return false;
    for (const Command& c : commandTable())
        if (c.menu == menuIndex || (submenuIndex >= 0 && c.submenu == submenuIndex))
            out << c.name << '\t' << c.caption.toStdString() << '\n';
    out.flush();
    return true;
}

int runScript(std::istream& in, std::ostream& out, std::ostream& err, const FormConfig& config,
              const std::function<void(long)>& afterLine) {
    std::optional<Runner> r;
    try {
        r.emplace(out, err, config);
    } catch (const ScriptError& e) {
        err << "pelumover-script: " << e.what() << "\n";
        return 2;
    }
    std::string text;
    for (long n = 1;; ++n) {
        const Read got = readLine(in, text);
        if (got == Read::End) break;
        if (got == Read::TooLong) {
            out.flush();
            err << "line " << n << ": longer than " << kMaxLineBytes << " bytes\n";
            return 2;
        }
        try {
            // Kept in a variable so that afterLine is also called for the line that closes the
            // form. It is called for blank and comment lines too, but not for a line that fails.
            const bool more = r->line(text);
            if (afterLine) afterLine(n);
            if (!more) break;
        } catch (const ScriptError& e) {
            out.flush();
            err << "line " << n << ": " << e.what() << "\n";
            return 2;
        }
    }
    out.flush();
    return 0;
}

int scriptMain(int argc, char** argv) {
    // Must come before the application object, which picks its platform when it is built. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries the script's own errors; Qt's headless chatter stays out of it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg || type == QtCriticalMsg) std::cerr << msg.toStdString() << "\n";
    });
    // Qt is told of the program name alone, so it cannot take any of the options for itself. The
    // variable is passed by reference and has to live as long as app does.
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    FormConfig cfg;
    std::string script, replay, savePath;
    VideoRequest video;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // 0 means the option and its value were read, a positive number is the exit status of a
        // usage error, and -1 lets the branches below try the argument.
        if (const int v = videoOption(argc, argv, i, video); v >= 0) {
            if (v > 0) return v;
        } else if (a == "--progress") {
            video.progress = true;
        } else if (a == "--replay" || a == "--save") {
            if (i + 1 >= argc) return usage(a + " needs a path");
            (a == "--replay" ? replay : savePath) = argv[++i];
        } else if (a == "--screen" || a == "--client") {
            int w = 0, h = 0;
            // The count is tested first, so argv is not read past its end. Both sizes are parsed
            // into locals, and cfg changes only when both are good.
            if (i + 2 >= argc || !parseInt(argv[i + 1], w, kMaxSide) || !parseInt(argv[i + 2], h, kMaxSide))
                return usage(a + " needs a width and a height, each 1 to " + std::to_string(kMaxSide));
            (a == "--screen" ? cfg.screenWidth : cfg.clientWidth) = w;
            (a == "--screen" ? cfg.screenHeight : cfg.clientHeight) = h;
            i += 2;
        } else if (a == "--tpp") {
            int t = 0;
            if (i + 1 >= argc || !parseInt(argv[i + 1], t, 100000)) return usage("--tpp needs a whole number");
            cfg.twipsPerPixelX = cfg.twipsPerPixelY = t;
            ++i;
        } else if (a == "--items") {
            // The name must be the last argument. The list is printed straight away and no script
            // runs, whatever options came before.
            if (i + 2 != argc) return usage("--items takes one menu name and nothing after it");
            if (!listMenuItems(argv[i + 1], std::cout)) return usage("no menu named " + quoted(argv[i + 1]));
            return 0;
        } else if (a == "--dir") {
            if (i + 1 >= argc) return usage("--dir needs a folder");
            cfg.folder = QString::fromLocal8Bit(argv[++i]);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage("unknown option " + quoted(a));
        } else if (script.empty()) {
            script = a;
        } else {
            return usage("only one script");
        }
    }
    // Done after the loop because options may come in any order: --brush or --fps after
    // --timelapse must still reach the video.
    video.options.rebrush = video.rebrush;
    if (video.timelapse) video.timelapse = video.options;
    if (video.timelapse) {
        if (const QString why = checkTimelapseOptions(video.options); !why.isEmpty()) return usage(why.toStdString());
    } else if (video.options.width || video.options.seconds != TimelapseOptions{}.seconds ||
               video.options.fps != TimelapseOptions{}.fps || video.progress) {
        return usage("--seconds, --fps, --size and --progress go with --timelapse");
    }
    if (!replay.empty()) {
        const QString dir = sessionFolderOf(QString::fromLocal8Bit(replay.c_str()));
        if (dir.isEmpty()) return usage("no session at " + quoted(replay));
        // With --replay, no script means that only the session runs, and standard input is read
        // only for "-". Without --replay, a missing script and "-" both mean standard input.
        if (script.empty()) return replaySession(dir, cfg, nullptr, savePath, video);
        if (script == "-") return replaySession(dir, cfg, &std::cin, savePath, video);
        // Passed on by address, which holds because replaySession has finished before this stream
        // goes out of scope.
        std::ifstream more(script);
        if (!more) return usage("cannot read " + quoted(script));
        return replaySession(dir, cfg, &more, savePath, video);
    }
    if (!savePath.empty()) return usage("--save goes with --replay");
    if (script.empty() || script == "-")
        return video.any() ? runVideoRequest(std::cin, cfg, video) : runScript(std::cin, std::cout, std::cerr, cfg);
    std::ifstream f(script);
    if (!f) return usage("cannot read " + quoted(script));
    return video.any() ? runVideoRequest(f, cfg, video) : runScript(f, std::cout, std::cerr, cfg);
}

}  // namespace pm
