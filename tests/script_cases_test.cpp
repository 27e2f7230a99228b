// Runs every script under tests/scripts. A script says what a command must
// print with "#> " lines right after that command, so a failure names its
// line; "#! settings LINE" writes pic-ini.dat before
// start, "#! settings-after LINE" is what close must leave there, and
// "#! args --screen W H ..." gives the runner's options.
#include "tools/script_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// A directory iterator gives the files in no fixed order, so they are sorted to keep the order of
// the tests the same from one machine to the next.
std::vector<std::string> scriptFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(PELUMOVER_SCRIPT_DIR))
        if (e.path().extension() == ".pms") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class ScriptCase : public ::testing::TestWithParam<std::string> {};

// The script is read whole and then gone through three times: for its "#!" lines, for what each
// command must print, and to run it. The settings file has to be in place before the run.
TEST_P(ScriptCase, PrintsWhatItExpects) {
    std::ifstream in(std::string(PELUMOVER_SCRIPT_DIR) + "/" + GetParam());
    ASSERT_TRUE(in);
    std::stringstream script;
    script << in.rdbuf();

    QTemporaryDir dir;
    pm::FormConfig cfg;
    cfg.folder = dir.path();
    std::string settingsAfter;
    bool checkAfter = false;
    std::istringstream lines(script.str());
    for (std::string l; std::getline(lines, l);) {
        // The blank that ends the prefix keeps "#! settings-after" from matching here.
        if (l.rfind("#! settings ", 0) == 0) {
            QFile f(dir.filePath("pic-ini.dat"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write((l.substr(12) + "\r\n").c_str());
        } else if (l.rfind("#! settings-after ", 0) == 0) {
            settingsAfter = l.substr(18) + "\r\n";
            // A flag of its own, so that an expected line that is empty is still checked.
            checkAfter = true;
        } else if (l.rfind("#! args ", 0) == 0) {
            std::istringstream a(l.substr(8));
            for (std::string opt; a >> opt;) {
                if (opt == "--screen") a >> cfg.screenWidth >> cfg.screenHeight;
                else if (opt == "--client") a >> cfg.clientWidth >> cfg.clientHeight;
                else if (opt == "--tpp") {
                    a >> cfg.twipsPerPixelX;
                    cfg.twipsPerPixelY = cfg.twipsPerPixelX;
                }
            }
        }
    }

    // What each command line must print: the "#> " lines that follow it.
    std::map<long, std::vector<std::string>> want;
    std::map<long, std::string> commandText;
    {
        std::istringstream lines2(script.str());
        // Lines count from 1, so owner 0 means that no command has come yet; expectations stored
        // under it fail the test below.
        long n = 0, owner = 0;
        for (std::string l; std::getline(lines2, l);) {
            ++n;
            if (l.rfind("#> ", 0) == 0 || l == "#>") {
                // A bare "#>" expects an empty line of output.
                want[owner].push_back(l == "#>" ? "" : l.substr(3));
            } else if (!l.empty() && l[0] != '#') {
                // Blank lines and comments leave the owner as it is, so they may stand between a
                // command and its output.
                owner = n;
                commandText[n] = l;
            }
        }
    }

    std::istringstream run(script.str());
    std::ostringstream out, err;
    std::map<long, std::vector<std::string>> got;
    size_t seen = 0;
    // out only grows, so what lies past seen is what was printed since the last call. The numbers
    // line up with those in want only because both count every line, comments included.
    auto afterLine = [&](long n) {
        const std::string all = out.str();
        std::istringstream chunk(all.substr(seen));
        seen = all.size();
        for (std::string l; std::getline(chunk, l);) got[n].push_back(l);
    };
    EXPECT_EQ(pm::runScript(run, out, err, cfg, afterLine), 0) << err.str();
    EXPECT_FALSE(want.count(0)) << "expected output before any command";
    // Going by the commands and not by want makes output that no "#> " line announces fail too.
    for (const auto& [n, text] : commandText) {
        const auto w = want.count(n) ? want[n] : std::vector<std::string>{};
        const auto g = got.count(n) ? got[n] : std::vector<std::string>{};
        EXPECT_EQ(g, w) << GetParam() << ":" << n << ": " << text;
    }
    if (checkAfter) {
        QFile f(dir.filePath("pic-ini.dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), settingsAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCase, ::testing::ValuesIn(scriptFiles()), [](const auto& test) {
    std::string n = test.param.substr(0, test.param.size() - 4);
    // Test names may hold only letters, digits and underscores. Scripts named a-b.pms and a_b.pms
    // would both become a_b, and GoogleTest refuses duplicates.
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
