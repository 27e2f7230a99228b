// The pictures that a fixed set of scripts paints must not change when the
// code is reshaped: each script under tests/golden saves pictures, and each
// must equal, pixel for pixel, its counterpart under tests/data/golden.
#include "tools/script_runner.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Bare file names, sorted because a directory is read in no promised order; the tests then run in
// the same order everywhere.
std::vector<std::string> goldenScripts() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(PELUMOVER_GOLDEN_DIR))
        if (e.path().extension() == ".pms") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, SavedPicturesMatchTheRecordedOnes) {
    std::ifstream in(std::string(PELUMOVER_GOLDEN_DIR) + "/" + GetParam());
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    QTemporaryDir dir;
    const std::string out = dir.path().toStdString();
    // Only the script that runs gets the real folder. The text keeps its @OUT@ marks, by which the
    // loop below finds the saved names.
    std::string script = std::regex_replace(text.str(), std::regex("@OUT@"), out);

    pm::FormConfig cfg;
    cfg.screenWidth = 640;
    cfg.screenHeight = 480;
    cfg.folder = dir.path();
    std::istringstream run(script);
    std::ostringstream o, e;
    ASSERT_EQ(pm::runScript(run, o, e, cfg), 0) << e.str();

    std::smatch m;
    const std::regex save("save @OUT@/([A-Za-z0-9_]+\\.png)");
    int compared = 0;
    // Each round takes one save and goes on with what follows it. The name is copied out first,
    // since m points into the old s.
    for (std::string s = text.str(); std::regex_search(s, m, save); s = m.suffix()) {
        const std::string name = m[1];
        QImage got(QString::fromStdString(out + "/" + name));
        QImage want(QString::fromStdString(std::string(PELUMOVER_GOLDEN_DATA) + "/" + name));
        // A missing recorded picture stops here; a missing saved one has size 0 and fails the next
        // check.
        ASSERT_FALSE(want.isNull()) << name;
        ASSERT_EQ(got.size(), want.size()) << name;
        // One common format, so that a palette or alpha cannot count as a difference.
        got = got.convertToFormat(QImage::Format_RGB32);
        want = want.convertToFormat(QImage::Format_RGB32);
        int differ = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) differ += got.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(differ, 0) << name << ": pixels that differ";
        ++compared;
    }
    // A script with no save would otherwise pass without comparing anything.
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Golden, ::testing::ValuesIn(goldenScripts()), [](const auto& test) {
    // Drops ".pms" and turns what gtest forbids in a name into underscores: "a-b.pms" runs as
    // "a_b".
    std::string n = test.param.substr(0, test.param.size() - 4);
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
