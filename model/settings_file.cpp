/*
 * Converts between a Settings record and its one line of text, and reads and writes the file that
 * holds the line. Parsing starts from the defaults and lets a field replace its default only if it
 * parses and lies in that field's range, so one bad field does not spoil the others. The grammar
 * of a number is checked by hand before strtod converts it. Writing joins the formatted fields and
 * replaces the file through AtomicFile.
 */
#include "model/settings_file.h"

#include "base/atomic_file.h"
#include "base/regular_file.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pm {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal numbers with an optional exponent; nothing else (no hex, no inf).
bool wellFormed(std::string_view s, bool& whole) {
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-" do
    // not.
    size_t digits = 0;
    while (i < n && isDigit(s[i])) ++i, ++digits;
    // whole says that the text has neither point nor exponent: true for "12", false for "12.0" and
    // "1e3".
    whole = true;
    if (i < n && s[i] == '.') {
        whole = false;
        ++i;
        while (i < n && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        whole = false;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        size_t e = 0;
        while (i < n && isDigit(s[i])) ++i, ++e;
        if (e == 0) return false;
    }
    // Anything left over, as in "12abc", makes the text no number.
    return i == n;
}

// The file writes a double with 15 significant digits, so the largest doubles
// (from 1.797693134862315e308 up) are written as 1.79769313486232e308, just
// past the largest double. A number up to that one reads as the largest
// double of its sign; anything beyond is refused as before.
bool readAsLargestDouble(const std::string& s, double& v) {
    static_assert(std::numeric_limits<long double>::max_exponent > std::numeric_limits<double>::max_exponent,
                  "numbers past the largest double must be finite as long doubles");
    const long double lv = std::strtold(s.c_str(), nullptr);
    // 1e400 is finite as a long double but lies beyond the limit, so it is refused here.
    if (!(std::fabs(lv) <= 1.79769313486232e308L)) return false;
    v = std::signbit(lv) ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return true;
}

// An empty value is never in range, so an empty field that has a range falls back to its default.
bool inRange(const Num& v, double lo, double hi) { return !v.empty() && v.d() >= lo && v.d() <= hi; }
bool wholeInRange(const Num& v, double lo, double hi) { return inRange(v, lo, hi) && std::floor(v.d()) == v.d(); }

}  // namespace

bool parseNumberField(std::string_view text, Num& out) {
    text = trim(text);
    if (text.empty()) {
        out = Num();
        return true;
    }
    bool whole = false;
    // The length limit comes first, so an overlong field is refused without being scanned.
    // wellFormed also sets whole for the choice of type below.
    if (text.size() > 400 || !wellFormed(text, whole)) return false;
    std::string s(text);
    double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v) && !readAsLargestDouble(s, v)) return false;
    // "3" becomes an integer; "3.0" and "3000000000" become doubles.
    if (whole && std::fabs(v) <= 2147483647.0) out = Num::integer(static_cast<long long>(v));
    else out = Num::dbl(v);
    return true;
}

Settings defaultSettings() {
    Settings s;
    s.field = {Num::integer(0), Num::integer(0), Num::integer(0), Num::integer(5),       Num::integer(1),
               Num::integer(0), Num(),           Num(),           Num::integer(16777215)};
    return s;
}

Settings parseSettingsLine(std::string_view line, int brushCount) {
    const Settings def = defaultSettings();
    Settings s = def;
    size_t start = 0;
    for (size_t i = 0; i < s.field.size(); ++i) {
        // After the last field, start is one past the end. "1,2" has size 3 and ends with start at
        // 4, while "1," has size 2 and start at 2, so its second field is still read, as empty
        // text.
        if (start > line.size()) break;  // fewer fields than nine
        size_t comma = line.find(',', start);
        std::string_view text =
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        start = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
        Num v;
        // s already holds the default, so skipping the field keeps it.
        if (!parseNumberField(text, v)) continue;
        bool ok = false;
        switch (i) {
        case 0:
        case 1:
        case 2: ok = inRange(v, 0, 255); break;
        case 3: ok = inRange(v, 1, 100); break;
        case 4: ok = wholeInRange(v, 1, 11); break;
        case 5: ok = wholeInRange(v, 0, brushCount - 1); break;
        // These two take any number and also an empty value, which is their default.
        case 6:
        case 7: ok = true; break;
        case 8: ok = inRange(v, 0, 16777215); break;
        }
        if (ok) s.field[i] = v;
    }
    return s;
}

std::string formatSettingsLine(const Settings& s) {
    std::string out;
    for (size_t i = 0; i < s.field.size(); ++i) {
        if (i) out += ',';
        out += s.field[i].format();
    }
    return out;
}

Settings readSettingsFile(const QString& path, int brushCount) {
    // Anything but a regular file (a FIFO would block the start) reads as missing.
    RegularFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return defaultSettings();
    // Only the first line counts, so a huge file is never read whole.
    QByteArray head = f.read(64 * 1024);
    qsizetype end = head.indexOf('\n');
    qsizetype cr = head.indexOf('\r');
    // The line ends at whichever of the two comes first, so "\r\n", "\n" and a lone "\r" all work.
    if (cr >= 0 && (end < 0 || cr < end)) end = cr;
    if (end >= 0) head.truncate(end);
    return parseSettingsLine(std::string_view(head.constData(), static_cast<size_t>(head.size())), brushCount);
}

QString writeSettingsFile(const QString& path, const Settings& s) {
    AtomicFile f(path);
    const std::string line = formatSettingsLine(s) + "\r\n";
    // The steps run in order and stop at the first that fails; only a successful commit returns
    // the empty string.
    if (f.open() && f.write(line.data(), static_cast<qint64>(line.size())) && f.commit()) return {};
    return f.error();
}

}  // namespace pm
