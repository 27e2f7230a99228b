/*
 * Counts, expands and rewrites the text lines of a painting script, going by their blank-separated
 * words. One strict parser reads a drag both for the event count and for its expansion into single
 * down, move and up lines. To change brush, mode or width, the wanted choices go in after the
 * leading # lines, and later menu choices of the same kind are replaced. The expanding and
 * rewriting functions hand back unchanged a line they do not recognise.
 */
#include "video/script_lines.h"

#include "commands/command_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace pm {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream is(line);
    std::vector<std::string> w;
    for (std::string s; is >> s;) w.push_back(s);
    return w;
}

// A number as the runner reads it: the whole word, finite.
bool number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // An empty word also leaves end on the terminator, hence its own test; strtod accepts "inf"
    // and "nan", which isfinite turns away.
    return !s.empty() && *end == '\0' && std::isfinite(v);
}

// The drag's moves, as the runner bounds them.
constexpr double kMaxDragMoves = 10000000;

struct Drag {
    double x1, y1, x2, y2;
    long long n;
};

// On false, d may be partly filled and must not be used. The count is read as a double, so 1e3
// passes as 1000 and 2.5 fails; its bounds are checked before the cast.
bool parseDrag(const std::vector<std::string>& w, Drag& d) {
    if (w.size() != 6 || w[0] != "drag") return false;
    double n = 0;
    if (!number(w[1], d.x1) || !number(w[2], d.y1) || !number(w[3], d.x2) || !number(w[4], d.y2) || !number(w[5], n) ||
        std::floor(n) != n || n < 0 || n > kMaxDragMoves)
        return false;
    d.n = static_cast<long long>(n);
    return true;
}

// Filters, opening and pasting, and the background and foreground items
// change the picture; choices, saves, copies and the text entry do not.
bool menuChangesPicture(std::string_view name) {
    const Command* c = findCommand(name);
    if (!c) return false;
    if (c->move != HistoryMove::None) return true;
    static constexpr std::string_view kChanging[] = {"bmpopen", "paste", "chback", "black", "clback", "clsc"};
    for (std::string_view k : kChanging)
        if (name == k) return true;
    // A g followed by digits alone counts: g12 does, g and g1a do not.
    return name.size() > 1 && name[0] == 'g' && name.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

std::string point(const char* cmd, double x, double y) {
    char buf[96];
    // 17 significant digits are enough to read the same double back.
    std::snprintf(buf, sizeof buf, "%s %.17g %.17g", cmd, x, y);
    return buf;
}

// The kind of choice a menu item makes: 'f' brush, 'i' mode, 'u' width, 0 none.
char choiceKind(std::string_view name) {
    const Command* c = findCommand(name);
    if (!c) return 0;
    // Tested before the plain f, which would otherwise take fu3 for a brush.
    if (name.rfind("fu", 0) == 0) return 'u';
    if (name[0] == 'f') return 'f';
    if (name[0] == 'i') return 'i';
    return 0;
}

}  // namespace

long paintingEvents(const std::string& line) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) return 0;
    const std::string& c = w[0];
    if (c == "down" || c == "move" || c == "up" || c == "undo" || c == "redo" || c == "button") return 1;
    if (c == "drag") {
        Drag d{};
        // One down, n moves and one up; a drag that does not parse still counts as one event.
        return parseDrag(w, d) ? static_cast<long>(d.n) + 2 : 1;
    }
    if (c == "menu" && w.size() == 2) return menuChangesPicture(w[1]) ? 1 : 0;
    return 0;
}

std::vector<std::string> openDrag(const std::string& line) {
    const std::vector<std::string> w = words(line);
    Drag d{};
    if (!parseDrag(w, d)) return {line};
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(d.n) + 2);
    out.push_back(point("down", d.x1, d.y1));
    // With n = 0 the loop is skipped, so nothing divides by zero. "drag 0 0 10 20 2" gives down 0
    // 0, move 5 10, move 10 20, up 10 20.
    for (long long i = 1; i <= d.n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(d.n);
        const double x = d.x1 + (d.x2 - d.x1) * t, y = d.y1 + (d.y2 - d.y1) * t;
        // A point past the double range cannot be written as a number.
        if (!std::isfinite(x) || !std::isfinite(y)) return {line};
        out.push_back(point("move", x, y));
    }
    out.push_back(point("up", d.x2, d.y2));
    return out;
}

// A negative field leaves that kind of choice alone, so the result holds from none to three lines.
std::vector<std::string> rebrushChoices(const Rebrush& r) {
    std::vector<std::string> out;
    if (r.brush >= 0) out.push_back("menu f" + std::to_string(r.brush));
    if (r.mode >= 0) out.push_back("menu i" + std::to_string(r.mode));
    if (r.width >= 0) out.push_back("menu fu" + std::to_string(r.width));
    return out;
}

std::string rebrushedLine(const std::string& line, const Rebrush& r) {
    if (!r.any() || line.find("menu") == std::string::npos) return line;
    const std::vector<std::string> w = words(line);
    const char kind = w.size() == 2 && w[0] == "menu" ? choiceKind(w[1]) : 0;
    if (kind == 'f' && r.brush >= 0) return "menu f" + std::to_string(r.brush);
    if (kind == 'i' && r.mode >= 0) return "menu i" + std::to_string(r.mode);
    if (kind == 'u' && r.width >= 0) return "menu fu" + std::to_string(r.width);
    return line;
}

std::vector<std::string> rebrushed(const std::vector<std::string>& lines, const Rebrush& r) {
    if (!r.any()) return lines;
    std::vector<std::string> out;
    out.reserve(lines.size() + 3);
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind('#', 0) == 0) out.push_back(lines[i++]);
    for (std::string& c : rebrushChoices(r)) out.push_back(std::move(c));
    // Choices further down are rewritten too, or they would override the ones just put in.
    for (; i < lines.size(); ++i) out.push_back(rebrushedLine(lines[i], r));
    return out;
}

}  // namespace pm
