#pragma once
// The headless driver of the whole program: reads commands, drives the form
// object and prints what the script asks to see.
#include "form/form1.h"
#include "video/timelapse.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

namespace pm {

// Runs a script against a freshly started form. Returns the exit status:
// 0 when every line ran, 2 at the first line that cannot be run.
// afterLine, when given, is called with each line's number once that line has run.
int runScript(std::istream& in, std::ostream& out, std::ostream& err, const FormConfig& config,
              const std::function<void(long)>& afterLine = {});

// Prints each item of the menu or submenu of that name (as the command table
// names them: mnu, gazou, ..., jpgsave), in menu order, one a line: its name,
// a tab and its caption. False, printing nothing, when no menu has that name.
bool listMenuItems(std::string_view menu, std::ostream& out);

// The runner's interpreter on a freshly started form, for the time-lapse
// renderer; throws std::exception when the form cannot start.
std::unique_ptr<ScriptPlayer> makeScriptPlayer(std::ostream& out, std::ostream& err, const FormConfig& config);

// The command line of pelumover-script.
int scriptMain(int argc, char** argv);

}  // namespace pm
