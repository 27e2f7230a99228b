// Every input that once crashed, hung or broke a rule in a fuzz target is
// kept under data/fuzz-regressions/TARGET/ and must run clean.
#include "fuzz/fuzz_entries.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Entry = std::string (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;
    Entry entry;
};

// Named in test output by what it writes.
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, KeptInputsRunClean) {
    const Target t = GetParam();
    const QDir dir(QStringLiteral(PELUMOVER_FUZZ_REGRESSIONS "/") + QLatin1String(t.name));
    for (const QString& n : dir.entryList(QDir::Files)) {
        if (n.endsWith(QLatin1String(".md"))) continue;
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << n.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(
            t.entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
            "")
            << t.name << "/" << n.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         ::testing::Values(Target{"settings", pmfuzz::settingsInput},
                                           Target{"script", pmfuzz::scriptInput},
                                           Target{"picture", pmfuzz::pictureInput}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
