#pragma once
// What each fuzz target does with one input. The fuzz targets and the
// regression test that replays kept inputs call the same functions.
// Each returns an empty string, or what went wrong; a crash is a crash.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pmfuzz {

// The settings line and file reader: every field read is in its range, and
// what is read, written out and read again does not change.
std::string settingsInput(const std::uint8_t* data, std::size_t size);

// A whole script through the runner on a small surface. Paths of dialog
// answers and saves are kept inside one scratch folder.
std::string scriptInput(const std::uint8_t* data, std::size_t size);

// The bytes as a picture file, opened with the open command.
std::string pictureInput(const std::uint8_t* data, std::size_t size);

}  // namespace pmfuzz
