/*
 * Connects window events to the painter state and the surface. startup() must run before the
 * handlers: it fills st from the screen metrics and the settings file, and shutdown() writes the
 * same nine values back. Mouse events and the text button go on through a Canvas obtained for each
 * call, while menu names are decoded in menu(), which either carries out the item or only reports
 * its status.
 */
#include "form1.h"

#include "canvas_commands.h"
#include "settings_file.h"
#include "stroke/stroke_controller.h"

#include <QDir>

#include <algorithm>
#include <charconv>

namespace pm {

namespace {

FormConfig normalised(FormConfig c) {
    c.screenWidth = std::max(1, c.screenWidth);
    c.screenHeight = std::max(1, c.screenHeight);
    // Follows the screen clamp, so a negative client size becomes at least 1; a client size of 0
    // is kept.
    if (c.clientWidth < 0) c.clientWidth = c.screenWidth;
    if (c.clientHeight < 0) c.clientHeight = c.screenHeight;
    // The negated test also catches NaN, which a plain <= 0 would let through.
    if (!(c.twipsPerPixelX > 0)) c.twipsPerPixelX = 15;
    if (!(c.twipsPerPixelY > 0)) c.twipsPerPixelY = 15;
    return c;
}

// The number after a menu prefix, e.g. "fu" + "10"; -1 when there is none.
int suffixNumber(std::string_view item, std::string_view prefix) {
    if (item.size() <= prefix.size() || item.substr(0, prefix.size()) != prefix) return -1;
    std::string_view digits = item.substr(prefix.size());
    // Refusing a leading zero leaves one spelling per item: "f0" gives 0, "f01" gives -1.
    if (digits.size() > 1 && digits[0] == '0') return -1;
    int n = -1;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The number must use up the rest of the name: "fu10" tried with prefix "f" leaves "u10" and
    // gives -1, as does a number too large for int.
    if (ec != std::errc() || p != digits.data() + digits.size()) return -1;
    return n;
}

using CanvasCommand = void (*)(Canvas&);
struct NamedCommand {
    std::string_view name;
    CanvasCommand run;
};
constexpr NamedCommand kCanvasCommands[] = {
    {"chback", backgroundFromSwatch}, {"black", backgroundBlack}, {"clback", backgroundWhite},
    {"clsc", clearForeground},        {"moji", showTextEntry},
};

bool isPendingCommand(std::string_view item) {
    if (item == "bmpopen" || item == "bmpsave") return true;
    int q = suffixNumber(item, "jpg");
    if (q == 10 || q == 20 || q == 40 || q == 60 || q == 80 || q == 100) return true;
    int g = suffixNumber(item, "g");
    return g >= 1 && g <= 33;
}

}  // namespace

Form1::Form1(const FormConfig& config, Clock& clock, FileDialog& dialog, MessageBox& box)
    : surf(normalised(config).screenWidth, normalised(config).screenHeight),
      config_(normalised(config)), clock_(clock), dialog_(dialog), box_(box) {
    surf.scaleWidth = config_.clientWidth;
    surf.scaleHeight = config_.clientHeight;
    // 15 twips per pixel gives 1440 / 15 = 96 dpi; normalised() has already ruled out a zero
    // divisor.
    surf.setDpi(1440.0 / config_.twipsPerPixelY);
}

QString Form1::settingsPath() const { return QDir(st.strParent).filePath(QString::fromLatin1(kSettingsFileName)); }

void Form1::startup() {
    // The window covers the screen exactly, so it sits at (0, 0).
    st.aa = Num::single(config_.screenWidth * config_.twipsPerPixelX);
    st.bb = Num::single(config_.screenHeight * config_.twipsPerPixelY);
    st.wx = Num::single(config_.twipsPerPixelX);
    st.wy = Num::single(config_.twipsPerPixelY);
    // Has to be set before settingsPath() is called, since the path is built from it.
    st.strParent = config_.folder.isEmpty() ? QDir::currentPath() : config_.folder;

    const Settings s = readSettingsFile(settingsPath());
    // The field order must match the list in shutdown(), or values land in the wrong variables at
    // the next start.
    st.vals[7] = s.field[0];
    st.vals[8] = s.field[1];
    st.vals[9] = s.field[2];
    st.vals[10] = s.field[3];
    st.vals[11] = s.field[4];
    st.dd = s.field[5];
    st.c7 = s.field[6];
    st.c8 = s.field[7];
    st.c9 = s.field[8];

    surf.setDrawWidth(st.vals[10].toInt());
    for (int c = 1; c <= 3; ++c) {
        double r = rnd();
        // Fills vals[13] to vals[15]; a draw of exactly 0.5 gives 0 instead of a sign.
        st.vals[static_cast<size_t>(12 + c)] = Num::integer(r > 0.5 ? 1 : (r < 0.5 ? -1 : 0));
    }
    surf.setBackColor(st.c9.toInt());
    // Sliders 1 to 3 take vals[7] to vals[9], so this must come after the settings are read.
    for (int c = 1; c <= 3; ++c) ctl.setSlider(c, st.vals[static_cast<size_t>(c + 6)].toInt());

    static constexpr int kRainbow[8] = {0, 255, 5291775, 65535, 6619086, 65280, 16750230, 16711886};
    for (int i = 1; i <= 7; ++i) st.niji[static_cast<size_t>(i)] = Num::integer(kRainbow[i]);
    st.ji.clear();
    st.vals[16] = st.vals[10];
}

// An empty result means the settings were written; otherwise the text joins the path and the
// error.
QString Form1::shutdown() {
    Settings s;
    s.field = {st.vals[7], st.vals[8], st.vals[9], st.vals[10], st.vals[11], st.dd, st.c7, st.c8, st.c9};
    QString err = writeSettingsFile(settingsPath(), s);
    if (err.isEmpty()) return {};
    return settingsPath() + ": " + err;
}

void Form1::mouseDown(int, int, float x, float y) {
    Canvas cv = canvas();
    strokeMouseDown(cv, x, y);
}

void Form1::mouseMove(int, int, float x, float y) {
    Canvas cv = canvas();
    strokeMouseMove(cv, x, y);
}

void Form1::mouseUp(int, int, float x, float y) {
    Canvas cv = canvas();
    strokeMouseUp(cv, x, y);
}

void Form1::clickCommand1() {
    Canvas cv = canvas();
    confirmTextEntry(cv);
}

MenuResult Form1::clickMenu(std::string_view item) { return menu(item, true); }

MenuResult Form1::menuStatus(std::string_view item) const {
    // Dropping const holds only while menu() changes nothing when run is false, so a new branch
    // there must test run before it writes.
    return const_cast<Form1*>(this)->menu(item, false);
}

MenuResult Form1::menu(std::string_view item, bool run) {
    if (int w = suffixNumber(item, "fu"); w >= 0) {
        if (std::find(kPenWidths.begin(), kPenWidths.end(), w) == kPenWidths.end()) return MenuResult::Unknown;
        // Only vals[10] changes here; the stroke width in vals[16] and the surface's draw width
        // keep their values.
        if (run) st.vals[10] = Num::integer(w);
        return MenuResult::Done;
    }
    if (int b = suffixNumber(item, "f"); b >= 0) {
        // Brushes count from 0, so kBrushCount itself is already out of range; the colour modes
        // below count from 1.
        if (b >= kBrushCount) return MenuResult::Unknown;
        if (run) st.dd = Num::integer(b);
        return MenuResult::Done;
    }
    if (int m = suffixNumber(item, "i"); m >= 0) {
        if (m < 1 || m > kColourModeCount) return MenuResult::Unknown;
        if (run) {
            st.vals[11] = Num::integer(m);
            if (m == 1) ctl.marks.mode[1] = true;  // only this item marks itself at once
        }
        return MenuResult::Done;
    }
    for (const auto& c : kCanvasCommands) {
        if (c.name != item) continue;
        if (run) {
            Canvas cv = canvas();
            c.run(cv);
        }
        return MenuResult::Done;
    }
    if (isPendingCommand(item)) return MenuResult::NotLanded;
    return MenuResult::Unknown;
}

}  // namespace pm
