#include "script_runner.h"

#include "commands/command_table.h"

#include <QGuiApplication>

#include <cmath>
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

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ScriptClock : public Clock {
public:
    double now = 36000;
    double secondsSinceMidnight() override { return now; }
};

class ScriptDialog : public FileDialog {
public:
    explicit ScriptDialog(std::ostream& out) : out_(out) {}
    std::deque<std::optional<QString>> answers;
    QString run(const FileDialogRequest& r, const QString& name) override {
        out_ << "dialog " << (r.save ? "save" : "open") << " filter=" << r.filter.toStdString()
             << " index=" << r.filterIndex << " flags=" << r.flags << " name=" << name.toStdString() << "\n";
        if (answers.empty()) return {};
        auto a = answers.front();
        answers.pop_front();
        return a.value_or(QString());
    }

private:
    std::ostream& out_;
};

class ScriptBox : public MessageBox {
public:
    explicit ScriptBox(std::ostream& out) : out_(out) {}
    std::deque<bool> answers;
    bool askYesNo(const QString& text, int style) override {
        out_ << "message " << text.toStdString() << " style=" << style << "\n";
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }

private:
    std::ostream& out_;
};

std::vector<std::string> words(const std::string& line) {
    std::istringstream is(line);
    std::vector<std::string> w;
    for (std::string s; is >> s;) w.push_back(s);
    return w;
}

// The text after the command word and one blank.
std::string restOfLine(const std::string& line, const std::string& cmd) {
    size_t p = line.find(cmd);
    p += cmd.size();
    if (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    std::string s = line.substr(p);
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

double number(const std::string& s) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v)) throw ScriptError("not a number: " + s);
    return v;
}

long long whole(const std::string& s) {
    double v = number(s);
    if (std::floor(v) != v || std::fabs(v) > 1e15) throw ScriptError("not a whole number: " + s);
    return static_cast<long long>(v);
}

void arity(const std::vector<std::string>& w, size_t n) {
    if (w.size() != n + 1) throw ScriptError(w[0] + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
}

std::string flag(bool b) { return b ? "1" : "0"; }

// Index inside "name(N)", or -1 when the name is not of that form.
int indexOf(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size() + 3 || name.compare(0, prefix.size() + 1, prefix + "(") != 0 || name.back() != ')') return -1;
    std::string inner = name.substr(prefix.size() + 1, name.size() - prefix.size() - 2);
    if (inner.empty() || inner.size() > 4 || inner.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(inner);
}

std::string checkedValue(Form1& f, const std::string& item) {
    const Command* c = findCommand(item);
    if (!c) throw ScriptError("unknown menu item: " + item);
    return flag(c->checked && c->checked(f.ctl.marks, c->mark));
}

std::string stateValue(Form1& f, const std::string& name) {
    PainterState& s = f.st;
    Surface& u = f.surf;
    const std::pair<const char*, const Num*> nums[] = {
        {"dd", &s.dd}, {"XW", &s.XW},   {"YW", &s.YW},     {"tx", &s.tx}, {"tt0", &s.tt0}, {"t0", &s.t0},
        {"c4", &s.c4}, {"sabun", &s.sabun}, {"ta", &s.ta}, {"a1", &s.a1}, {"fa", &s.fa},   {"rb", &s.rb},
        {"aa", &s.aa}, {"bb", &s.bb},   {"wx", &s.wx},     {"wy", &s.wy}, {"wi", &s.wi},   {"he", &s.he},
        {"c7", &s.c7}, {"c8", &s.c8},   {"c9", &s.c9},
    };
    for (const auto& [n, v] : nums)
        if (name == n) return v->format();
    if (int i = indexOf(name, "vals"); i >= 0 && i < 18) return s.vals[static_cast<size_t>(i)].format();
    if (int i = indexOf(name, "niji"); i >= 1 && i <= 7) return s.niji[static_cast<size_t>(i)].format();
    if (int i = indexOf(name, "col"); i >= 1 && i <= 3) return s.col[static_cast<size_t>(i)].format();
    if (name.rfind("checked(", 0) == 0 && name.back() == ')') return checkedValue(f, name.substr(8, name.size() - 9));
    if (name == "drawing") return flag(s.drawing);
    if (name == "ji") return s.ji.toStdString();
    if (name == "strParent") return s.strParent.toStdString();
    if (name == "ForeColor") return std::to_string(u.foreColor);
    if (name == "DrawWidth") return std::to_string(u.drawWidth());
    if (name == "FillStyle") return std::to_string(u.fillStyle);
    if (name == "FillColor") return std::to_string(u.fillColor);
    if (name == "BackColor") return std::to_string(u.backColor());
    if (name == "FontSize") return formatPlain(u.fontSize, 7);
    if (name == "CurrentX") return formatPlain(u.currentX, 7);
    if (name == "CurrentY") return formatPlain(u.currentY, 7);
    if (name == "ScaleWidth") return std::to_string(u.scaleWidth);
    if (name == "ScaleHeight") return std::to_string(u.scaleHeight);
    for (int c = 1; c <= 3; ++c)
        if (name == "HScroll" + std::to_string(c)) return std::to_string(f.ctl.slider(c));
    if (name == "Picture1") return std::to_string(f.ctl.swatch);
    if (name == "Text1") return f.ctl.text1.toStdString();
    if (name == "Text1.Visible") return flag(f.ctl.text1Visible);
    if (name == "Command1.Visible") return flag(f.ctl.command1Visible);
    if (name == "MousePointer") return std::to_string(f.ctl.mousePointer);
    if (name == "FileName") return f.ctl.fileName.toStdString();
    throw ScriptError("unknown state name: " + name);
}

class Runner {
public:
    Runner(std::ostream& out, std::ostream& err, const FormConfig& config)
        : out_(out), err_(err), dialog_(out), box_(out), form_(config, clock_, dialog_, box_) {
        form_.startup();
    }

    // Runs one line; false once the script has closed the form.
    bool line(const std::string& raw) {
        std::string text = raw;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        auto w = words(text);
        if (w.empty() || w[0][0] == '#') return true;
        const std::string& cmd = w[0];
        if (cmd == "down" || cmd == "move" || cmd == "up") {
            arity(w, 2);
            float x = static_cast<float>(number(w[1])), y = static_cast<float>(number(w[2]));
            if (cmd == "down") form_.mouseDown(1, 0, x, y);
            else if (cmd == "move") form_.mouseMove(1, 0, x, y);
            else form_.mouseUp(1, 0, x, y);
        } else if (cmd == "drag") {
            arity(w, 5);
            double x1 = number(w[1]), y1 = number(w[2]), x2 = number(w[3]), y2 = number(w[4]);
            long long n = whole(w[5]);
            if (n < 0 || n > 10000000) throw ScriptError("drag needs 0 to 10000000 moves");
            form_.mouseDown(1, 0, static_cast<float>(x1), static_cast<float>(y1));
            for (long long i = 1; i <= n; ++i) {
                double t = static_cast<double>(i) / static_cast<double>(n);
                form_.mouseMove(1, 0, static_cast<float>(x1 + (x2 - x1) * t), static_cast<float>(y1 + (y2 - y1) * t));
            }
            form_.mouseUp(1, 0, static_cast<float>(x2), static_cast<float>(y2));
        } else if (cmd == "menu") {
            arity(w, 1);
            switch (form_.clickMenu(w[1])) {
            case MenuResult::Done: break;
            case MenuResult::Unknown: throw ScriptError("unknown menu item: " + w[1]);
            case MenuResult::NotLanded: throw ScriptError("menu item not built yet: " + w[1]);
            }
        } else if (cmd == "slider") {
            arity(w, 2);
            long long c = whole(w[1]);
            if (c < 1 || c > 3) throw ScriptError("slider number must be 1, 2 or 3");
            long long pos = whole(w[2]);
            if (pos < 0 || pos > 255) throw ScriptError("slider position must be 0 to 255");
            form_.userMovedSlider(static_cast<int>(c), static_cast<int>(pos));
        } else if (cmd == "type") {
            form_.setText1(QString::fromStdString(restOfLine(text, cmd)));
        } else if (cmd == "button") {
            arity(w, 0);
            form_.clickCommand1();
        } else if (cmd == "dialog") {
            if (w.size() < 2) throw ScriptError("dialog needs a path or cancel");
            std::string rest = restOfLine(text, cmd);
            if (rest == "cancel") dialog_.answers.emplace_back(std::nullopt);
            else dialog_.answers.emplace_back(QString::fromStdString(rest));
        } else if (cmd == "confirm") {
            arity(w, 1);
            if (w[1] != "yes" && w[1] != "no") throw ScriptError("confirm takes yes or no");
            box_.answers.push_back(w[1] == "yes");
        } else if (cmd == "time") {
            arity(w, 1);
            clock_.now = number(w[1]);
        } else if (cmd == "pixel") {
            arity(w, 2);
            long long x = whole(w[1]), y = whole(w[2]);
            bool inside = x >= 0 && y >= 0 && x < form_.surf.width() && y < form_.surf.height();
            out_ << (inside ? form_.surf.getPixel(static_cast<int>(x), static_cast<int>(y)) : -1) << "\n";
        } else if (cmd == "state") {
            if (w.size() < 2) throw ScriptError("state needs at least one name");
            std::string lineOut;
            for (size_t i = 1; i < w.size(); ++i) {
                if (i > 1) lineOut += ' ';
                lineOut += w[i] + "=" + stateValue(form_, w[i]);
            }
            out_ << lineOut << "\n";
        } else if (cmd == "save") {
            if (w.size() < 2) throw ScriptError("save needs a path");
            QString path = QString::fromStdString(restOfLine(text, cmd));
            const char* format = path.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP"
                               : path.endsWith(".png", Qt::CaseInsensitive) ? "PNG" : nullptr;
            if (!format) throw ScriptError("save writes .png or .bmp files");
            if (!form_.surf.image().save(path, format)) throw ScriptError("cannot write " + path.toStdString());
        } else if (cmd == "close") {
            arity(w, 0);
            QString e = form_.shutdown();
            if (!e.isEmpty()) err_ << e.toStdString() << "\n";
            return false;
        } else {
            throw ScriptError("unknown command: " + cmd);
        }
        return true;
    }

private:
    std::ostream& out_;
    std::ostream& err_;
    ScriptClock clock_;
    ScriptDialog dialog_;
    ScriptBox box_;
    Form1 form_;
};

bool parseInt(const char* s, int& v) {
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    if (!s[0] || *end || n < 1 || n > 100000) return false;
    v = static_cast<int>(n);
    return true;
}

int usage(const std::string& why) {
    std::cerr << "pelumover-script: " << why << "\n"
              << "usage: pelumover-script [--screen W H] [--client W H] [--tpp N] [--dir DIR] [SCRIPT]\n";
    return 2;
}

}  // namespace

int runScript(std::istream& in, std::ostream& out, std::ostream& err, const FormConfig& config) {
    Runner r(out, err, config);
    std::string text;
    for (long n = 1; std::getline(in, text); ++n) {
        try {
            if (!r.line(text)) break;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries the script's own errors; Qt's headless chatter stays out of it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg || type == QtCriticalMsg) std::cerr << msg.toStdString() << "\n";
    });
    int qargc = 1;
    QGuiApplication app(qargc, argv);

    FormConfig cfg;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screen" || a == "--client") {
            int w = 0, h = 0;
            if (i + 2 >= argc || !parseInt(argv[i + 1], w) || !parseInt(argv[i + 2], h)) return usage(a + " needs a width and a height");
            (a == "--screen" ? cfg.screenWidth : cfg.clientWidth) = w;
            (a == "--screen" ? cfg.screenHeight : cfg.clientHeight) = h;
            i += 2;
        } else if (a == "--tpp") {
            int t = 0;
            if (i + 1 >= argc || !parseInt(argv[i + 1], t)) return usage("--tpp needs a whole number");
            cfg.twipsPerPixelX = cfg.twipsPerPixelY = t;
            ++i;
        } else if (a == "--dir") {
            if (i + 1 >= argc) return usage("--dir needs a folder");
            cfg.folder = QString::fromLocal8Bit(argv[++i]);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage("unknown option " + a);
        } else if (script.empty()) {
            script = a;
        } else {
            return usage("only one script");
        }
    }
    if (script.empty() || script == "-") return runScript(std::cin, std::cout, std::cerr, cfg);
    std::ifstream f(script);
    if (!f) return usage("cannot read " + script);
    return runScript(f, std::cout, std::cerr, cfg);
}

}  // namespace pm
