/*
 * Checks three kinds of raw input and reports the first broken property as text, with an empty
 * string meaning that the input passed. Settings bytes are parsed, range-checked and sent through
 * a write and read again, both as a line and as a file. Script bytes are first rewritten so that
 * named paths land in the scratch folder, then run on a 64 by 48 screen, while picture bytes are
 * saved there and opened through the form's own menu command. The scratch folder and the outcome
 * counters are shared by the whole process, so inputs must run one at a time.
 */
#include "fuzz_entries.h"

#include "base/quiet_services.h"
#include "form/form1.h"
#include "model/settings_file.h"
#include "tools/script_runner.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cctype>
#include <cmath>
#include <sstream>
#include <string_view>

namespace pmfuzz {

namespace {

// One scratch folder for the life of the process, emptied before each input.
const QString& scratch() {
    // Built on the first call and removed with its contents when the statics are destroyed at
    // exit.
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

// Removal as a file is tried first; it fails on a directory, which is then removed with all it
// holds. Hidden and system entries are listed too, so leftovers of those kinds cannot leak into
// the next input.
void emptyScratch() {
    QDir d(scratch());
    for (const QString& n : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(d.filePath(n))) QDir(d.filePath(n)).removeRecursively();
    }
}

// Both bounds are inclusive. An empty value fails before its number is looked at, and NaN fails
// because its comparisons are false.
bool inRange(const pm::Num& v, double lo, double hi, bool whole) {
    return !v.empty() && v.d() >= lo && v.d() <= hi && (!whole || std::floor(v.d()) == v.d());
}

// Fields 7 and 8 need only be finite; the others must be non-empty and within their row's bounds.
// Messages count from one, so index 4, a whole number from 1 to 11, is reported as field 5.
std::string checkFields(const pm::Settings& s) {
    static const struct {
        double lo, hi;
        bool whole, any;
    } kRange[9] = {{0, 255, false, false}, {0, 255, false, false}, {0, 255, false, false},
                   {1, 100, false, false}, {1, 11, true, false},   {0, 45, true, false},
                   {0, 0, false, true},    {0, 0, false, true},    {0, 16777215, false, false}};
    for (size_t i = 0; i < 9; ++i) {
        const pm::Num& v = s.field[i];
        if (kRange[i].any ? !std::isfinite(v.d()) : !inRange(v, kRange[i].lo, kRange[i].hi, kRange[i].whole))
            return "field " + std::to_string(i + 1) + " read as '" + v.format() + "'";
    }
    return {};
}

// Gives the same answer to every request, whatever is asked for.
struct AnswerDialog : pm::FileDialog {
    QString answer;
    QString run(const pm::FileDialogRequest&, const QString&) override { return answer; }
};

// The runner splits words as the stream does: on any white space.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Lines naming a path (dialog answers, saves) are pointed into the scratch
// folder, so that no input writes anywhere else.
std::string confined(std::string_view script) {
    std::string out;
    out.reserve(script.size() + 64);
    const std::string folder = scratch().toStdString() + "/";
    while (!script.empty()) {
        const size_t nl = script.find('\n');
        std::string_view line = script.substr(0, nl);
        // A last line without a newline takes all that is left, which ends the loop.
        script.remove_prefix(nl == std::string_view::npos ? script.size() : nl + 1);
        size_t b = 0;
        while (b < line.size() && isBlank(line[b])) ++b;
        size_t e = b;
        while (e < line.size() && !isBlank(line[e])) ++e;
        const std::string_view cmd = line.substr(b, e - b);
        if (cmd == "dialog" || cmd == "save") {
            // Slashes become underscores so that the rest is a single file name: "save ../x" turns
            // into "save", the folder and ".._x".
            std::string rest(line.substr(e));
            for (char& c : rest)
                if (c == '/') c = '_';
            const size_t r = rest.find_first_not_of(" \t");
            const std::string_view name =
                r == std::string::npos ? std::string_view() : std::string_view(rest).substr(r);
            out += std::string(cmd) + " ";
            // An empty name and "cancel" pass through without the folder, or they would turn into
            // paths. Lines are cut at the newline only, so a CRLF script leaves "cancel" with a
            // carriage return.
            if (name.empty() || name == "cancel" || name == "cancel\r") out += name;
            else out += folder + std::string(name);
        } else {
            out += line;
        }
        out += '\n';
    }
    return out;
}

// The decoders are outside the fuzzer's sight, so the outcome is shown to it
// through counters it reads as coverage of their own: each format, loaded
// or refused, and each size class, so that an input of each is kept and
// mutated further.
#if defined(__clang__)
__attribute__((section("__libfuzzer_extra_counters")))
#endif
std::uint8_t gOutcome[64 + 256];

// The first 64 slots hold a refused and loaded pair per format, with unlisted formats sharing the
// pair after the last name. The other 256 form a 16 by 16 grid of size classes. A loaded 64 by 48
// png counts in slot 1 * 2 + 1 = 3 and in slot 64 + 6 * 16 + 5 = 165.
void noteOutcome(const QByteArray& format, bool loaded, int w, int h) {
    static const char* const kFormats[] = {"bmp", "png", "jpeg", "gif", "tiff", "webp", "tga",  "ico", "pbm",
                                           "pgm", "ppm", "xpm",  "xbm", "cur",  "wbmp", "icns", "jp2", "svg"};
    size_t f = std::size(kFormats);
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (format == kFormats[i]) f = i;
    ++gOutcome[f * 2 + (loaded ? 1 : 0)];
    // Halvings needed to reach 1, capped at 15 to stay inside the grid; 0 and 1 both give 0.
    auto bucket = [](int v) {
        size_t b = 0;
        while (v > 1 && b < 15) v >>= 1, ++b;
        return b;
    };
    ++gOutcome[64 + bucket(w) * 16 + bucket(h)];
}

}  // namespace

std::string settingsInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pm::Settings first = pm::parseSettingsLine(text.substr(0, text.find_first_of("\r\n")));
    if (std::string e = checkFields(first); !e.empty()) return e;
    // The input itself may be spelled in many ways, so it is the formatted line, not the input,
    // that must survive another parse unchanged.
    const std::string line = pm::formatSettingsLine(first);
    const std::string again = pm::formatSettingsLine(pm::parseSettingsLine(line));
    if (again != line) return "written '" + line + "' reads back as '" + again + "'";

    // The file reader sees the same bytes as a file and must agree.
    emptyScratch();
    const QString path = QDir(scratch()).filePath(QString::fromLatin1(pm::kSettingsFileName));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return "cannot write the scratch file";
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    const pm::Settings fromFile = pm::readSettingsFile(path);
    // Agreement with the line is required only up to 64 KiB; longer inputs still go through the
    // range check and the write back below.
    if (text.size() <= 64 * 1024 && pm::formatSettingsLine(fromFile) != line)
        return "the file reads as '" + pm::formatSettingsLine(fromFile) + "', the line as '" + line + "'";
    if (std::string e = checkFields(fromFile); !e.empty()) return e;
    if (!pm::writeSettingsFile(path, fromFile).isEmpty()) return "cannot write the settings back";
    const std::string back = pm::formatSettingsLine(pm::readSettingsFile(path));
    if (back != pm::formatSettingsLine(fromFile)) return "the file written back reads as '" + back + "'";
    return {};
}

std::string scriptInput(const std::uint8_t* data, std::size_t size) {
    emptyScratch();
    std::istringstream in(confined(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::ostringstream out, err;
    pm::FormConfig cfg;
    cfg.screenWidth = 64;
    cfg.screenHeight = 48;
    cfg.folder = scratch();
    const int rc = pm::runScript(in, out, err, cfg);
    // Status 0 and status 2 are both acceptable ends for arbitrary bytes, but 2 must come with a
    // message on the error stream.
    if (rc != 0 && rc != 2) return "status " + std::to_string(rc);
    if (rc == 2 && err.str().empty()) return "status 2 without a reason";
    return {};
}

std::string pictureInput(const std::uint8_t* data, std::size_t size) {
    emptyScratch();
    // The name has no extension, so it gives no hint of the picture's format.
    const QString path = QDir(scratch()).filePath(QStringLiteral("input"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return "cannot write the scratch file";
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    f.close();

    pm::SetClock clock;
    AnswerDialog dialog;
    dialog.answer = path;
    pm::NoMessageBox box;
    pm::FormConfig cfg;
    cfg.screenWidth = 64;
    cfg.screenHeight = 48;
    cfg.folder = scratch();
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();
    // Bytes that are no picture must still let the command finish; a refusal shows only as an
    // absent picture, counted with size 0 by 0.
    if (form.clickMenu("bmpopen") != pm::MenuResult::Done) return "the open command did not run";
    const std::optional<QImage>& pic = form.surf.picture();
    noteOutcome(QImageReader::imageFormat(path), pic.has_value(), pic ? pic->width() : 0, pic ? pic->height() : 0);
    // The extent never exceeds the screen.
    if (form.st.wi.d() > form.st.aa.d() || form.st.he.d() > form.st.bb.d() || form.st.wi.d() < 0 || form.st.he.d() < 0)
        return "extent " + form.st.wi.format() + " x " + form.st.he.format();
    // Whatever was opened, the filters and an undo still work on it.
    form.clickMenu("g24");
    form.undo();
    form.undo();
    return {};
}

}  // namespace pmfuzz
