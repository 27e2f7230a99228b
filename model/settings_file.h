#pragma once
// pic-ini.dat: one line of nine comma-separated numbers that carries the
// colour, pen width, colour mode, brush and background colour between runs.
#include "base/num.h"

#include <QString>

#include <array>
#include <string>
#include <string_view>

namespace pm {

struct Settings {
    // red, green, blue, pen width, colour mode, brush, c7, c8, background
    std::array<Num, 9> field{};
};

inline constexpr const char* kSettingsFileName = "pic-ini.dat";

// The values used when there is no file, and for each field that is bad.
Settings defaultSettings();

// Parses the first line; every missing, non-numeric or out-of-range field
// takes its default. The brush field takes the brush numbers 0 to
// brushCount - 1.
Settings parseSettingsLine(std::string_view line, int brushCount);
std::string formatSettingsLine(const Settings& s);  // without the line end

// Reads the file if it exists, else the defaults.
Settings readSettingsFile(const QString& path, int brushCount);
// Replaces the file atomically. Returns an empty string on success, else the reason.
QString writeSettingsFile(const QString& path, const Settings& s);

// A field as a number: empty text gives an empty value; false when not a number.
bool parseNumberField(std::string_view text, Num& out);

}  // namespace pm
