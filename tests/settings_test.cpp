#include "model/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pm;

TEST(Settings, RoundTripKeepsKindsAndEmptyFields) {
    QTemporaryDir dir;
    QString path = dir.filePath("pic-ini.dat");
    Settings s;
    s.field = {Num::integer(255), Num::dbl(127.5), Num::single(0.4), Num::integer(10), Num::integer(1),
               Num::integer(0), Num(), Num(), Num::integer(16777215)};
    ASSERT_EQ(writeSettingsFile(path, s), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "255,127.5,0.4,10,1,0,,,16777215\r\n");
    Settings back = readSettingsFile(path);
    EXPECT_EQ(formatSettingsLine(back), "255,127.5,0.4,10,1,0,,,16777215");
    EXPECT_TRUE(back.field[6].empty());
    EXPECT_EQ(back.field[0].kind(), Num::Kind::Integer);
}

TEST(Settings, EachBadFieldTakesItsDefault) {
    struct Case { const char* line; const char* read; };
    const Case cases[] = {
        {"", "0,0,0,5,1,0,,,16777215"},
        {"10,20,30", "10,20,30,5,1,0,,,16777215"},
        {"x,20,30,10,2,3,4,5,6", "0,20,30,10,2,3,4,5,6"},
        {"256,-1,255,10,2,3,,,0", "0,0,255,10,2,3,,,0"},
        {"1,2,3,0,2,3,,,0", "1,2,3,5,2,3,,,0"},
        {"1,2,3,101,2,3,,,0", "1,2,3,5,2,3,,,0"},
        {"1,2,3,2.5,2,3,,,0", "1,2,3,2.5,2,3,,,0"},
        {"1,2,3,4,0,3,,,0", "1,2,3,4,1,3,,,0"},
        {"1,2,3,4,12,3,,,0", "1,2,3,4,1,3,,,0"},
        {"1,2,3,4,1.5,3,,,0", "1,2,3,4,1,3,,,0"},
        {"1,2,3,4,5,45,,,0", "1,2,3,4,5,45,,,0"},
        {"1,2,3,4,5,46,,,0", "1,2,3,4,5,0,,,0"},
        {"1,2,3,4,5,2.5,,,0", "1,2,3,4,5,0,,,0"},
        {"1,2,3,4,5,6,7.25,-8,16777216", "1,2,3,4,5,6,7.25,-8,16777215"},
        {"1,2,3,4,5,6,,,-1", "1,2,3,4,5,6,,,16777215"},
        {" 1 , 2 ,3,4,5,6,,,9", "1,2,3,4,5,6,,,9"},
        {"0x10,inf,nan,1e1,5,6,abc,,9", "0,0,0,10,5,6,,,9"},
        {",,,,,,,,", "0,0,0,5,1,0,,,16777215"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatSettingsLine(parseSettingsLine(c.line)), c.read) << c.line;
}

TEST(Settings, OnlyTheFirstLineOfAHugeFileCounts) {
    QTemporaryDir dir;
    QString path = dir.filePath("pic-ini.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("9,8,7,6,5,4,,,3\r\n");
    f.write(QByteArray(8 * 1024 * 1024, '1'));
    f.close();
    EXPECT_EQ(formatSettingsLine(readSettingsFile(path)), "9,8,7,6,5,4,,,3");

    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8 * 1024 * 1024, '7'));  // one endless line: not a usable number
    f.close();
    EXPECT_EQ(formatSettingsLine(readSettingsFile(path)), "0,0,0,5,1,0,,,16777215");
}

TEST(Settings, MissingFileGivesDefaultsAndAnUnwritablePathReportsWhy) {
    QTemporaryDir dir;
    EXPECT_EQ(formatSettingsLine(readSettingsFile(dir.filePath("none.dat"))), "0,0,0,5,1,0,,,16777215");
    QString err = writeSettingsFile(dir.filePath("no/such/folder/pic-ini.dat"), defaultSettings());
    EXPECT_FALSE(err.isEmpty());
}
