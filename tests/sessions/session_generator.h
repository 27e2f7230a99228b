#pragma once
// Random sessions for the script runner: a screen, a hostile settings file
// and a script that uses every command of the runner's language and every
// menu item, with points far outside the surface, clock jumps past midnight,
// extents shrunk to nothing and undo and redo mixed in.
#include <cstdint>
#include <string>
#include <vector>

namespace pmtest {

struct SessionPlan {
    int screenWidth = 0, screenHeight = 0;
    int clientWidth = 0, clientHeight = 0;
    double twipsPerPixelX = 15, twipsPerPixelY = 15;
    bool hasSettings = false;
    std::string settings;  // the bytes of pic-ini.dat, when hasSettings
    std::string script;
    long lines = 0;                // lines of the script, comments and blank lines included
    bool endsWithBadLine = false;  // the last line is one the runner must refuse
};

// folder: where the session may write (the program's folder and every file
// a dialog or a save names); pictures: files in that folder to open.
SessionPlan generateSession(std::uint64_t seed, const std::string& folder, const std::vector<std::string>& pictures,
                            long lines);

// A settings line meant to break the reader: numbers out of range, huge,
// not numbers at all, too few or too many fields, binary bytes.
std::string hostileSettings(std::uint64_t seed);

}  // namespace pmtest
