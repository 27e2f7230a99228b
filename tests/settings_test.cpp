/*
 * Pins down how nine comma-separated settings travel between a text line, a file and the running
 * form. The first tests parse and format lines directly, with bad, huge and missing input, and the
 * later ones start and shut down a whole form to see which of two folders is read and which is
 * written. Those folder tests seed files with distinct numbers, let startup load one, change green
 * to 99, and then look for that mark on disk. Each works in its own temporary folder, and the
 * form's configuration must be complete before the form is built.
 */
#include "base/quiet_services.h"
#include "form/form1.h"
#include "model/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pm;

// Compares the file byte for byte, then reads it back, so a mistake made the same way in writing
// and reading still shows.
TEST(Settings, RoundTripKeepsKindsAndEmptyFields) {
    QTemporaryDir dir;
    QString path = dir.filePath("pic-ini.dat");
    Settings s;
    // The order is red, green, blue, pen width, colour mode, brush, c7, c8 and background. It
    // mixes whole, double, single and empty values because each kind has its own way of being
    // written.
    s.field = {Num::integer(255),
               Num::dbl(127.5),
               Num::single(0.4),
               Num::integer(10),
               Num::integer(1),
               Num::integer(0),
               Num(),
               Num(),
               Num::integer(16777215)};
    ASSERT_EQ(writeSettingsFile(path, s), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The single 0.4 must come out with the few digits a float holds; widened to a double first it
    // would show as 0.400000005960464. The file adds a carriage return and line feed that
    // formatSettingsLine leaves out.
    EXPECT_EQ(f.readAll().toStdString(), "255,127.5,0.4,10,1,0,,,16777215\r\n");
    Settings back = readSettingsFile(path);
    EXPECT_EQ(formatSettingsLine(back), "255,127.5,0.4,10,1,0,,,16777215");
    // An empty field has to stay empty instead of turning into 0, and 255 has to come back as an
    // integer although a double could hold the same value.
    EXPECT_TRUE(back.field[6].empty());
    EXPECT_EQ(back.field[0].kind(), Num::Kind::Integer);
}

TEST(Settings, EachBadFieldTakesItsDefault) {
    struct Case {
        const char* line;
        const char* read;
    };
    // A field out of range takes its default and is not moved to the nearest limit: red 256 gives
    // 0, not 255, and background -1 gives 16777215, not 0. Its neighbours keep their values. The
    // pen width may have a fraction, so 2.5 stays, while mode 1.5 and brush 2.5 are refused.
    // Exponents are read, as 1e1 gives 10, but hexadecimal, inf and nan are not.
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
    // The result is compared as formatted text, so a case checks the value and its plain notation
    // together.
    for (const auto& c : cases) EXPECT_EQ(formatSettingsLine(parseSettingsLine(c.line)), c.read) << c.line;
}

// The largest double is written with 15 digits as a number just past it;
// up to that number a field reads as the largest double, beyond it (or in
// any other field's range) as before.
TEST(Settings, NumbersUpToTheLargestDoubleAsWrittenReadAsIt) {
    // This is 1.79769313486232e308 written out: 15 digits and 294 zeros, 309 digits in all. The
    // largest double is about 1.7976931348623157e308, so rounding it to 15 digits gives a number a
    // plain conversion would treat as overflow.
    const std::string top = "179769313486232" + std::string(294, '0');
    // Seven good fields put the tested number in the eighth, which has no narrow range of its own
    // and becomes empty when refused. A refusal therefore shows as nothing between two commas.
    const std::string head = "1,2,3,4,5,6,7,";
    const struct {
        std::string field8, read;
    } cases[] = {
        {top, top},
        {"-" + top, "-" + top},
        {"1.79769313486232e308", top},
        {"1.797693134862320e+308", top},
        {"-1.79769313486232E308", "-" + top},
        {"1.79769313486231e308", "179769313486231" + std::string(294, '0')},
        {"1.797693134862321e308", ""},
        {"1.79769313486233e308", ""},
        {"-1.79769313486233e308", ""},
        {"1e309", ""},
        {"1e400", ""},
        {top + "0", ""},
    };
    // The limit is exact: 1.797693134862320e+308 is still accepted, while 1.797693134862321e308,
    // one more in the sixteenth digit, empties the field.
    for (const auto& c : cases) {
        const Settings s = parseSettingsLine(head + c.field8 + ",9");
        EXPECT_EQ(formatSettingsLine(s), head + c.read + ",9") << c.field8;
        // Several neighbouring doubles print the same 15 digits, so equal text does not prove the
        // value. The absolute value lets one check serve both signs.
        if (c.read.find(top) != std::string::npos) {
            EXPECT_EQ(std::fabs(s.field[7].d()), std::numeric_limits<double>::max()) << c.field8;
        }
    }
    // The colour fields keep their ranges.
    EXPECT_EQ(formatSettingsLine(parseSettingsLine("1.79769313486232e308,2,3,4,5,6,,,1.79769313486232e308")),
              "0,2,3,4,5,6,,,16777215");
}

TEST(Settings, OnlyTheFirstLineOfAHugeFileCounts) {
    QTemporaryDir dir;
    QString path = dir.filePath("pic-ini.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("9,8,7,6,5,4,,,3\r\n");
    // The second line is 8 MiB with no line end. Taking any of it into the first line would change
    // the last field, 3.
    f.write(QByteArray(8 * 1024 * 1024, '1'));
    f.close();
    EXPECT_EQ(formatSettingsLine(readSettingsFile(path)), "9,8,7,6,5,4,,,3");

    // Opening for writing alone truncates the file, so the good first line from above is gone and
    // the digits start at the first byte.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8 * 1024 * 1024, '7'));  // one endless line: not a usable number
    f.close();
    // The run of sevens fills the first field and is refused there. The other eight fields are
    // missing, so the whole line is made of defaults.
    EXPECT_EQ(formatSettingsLine(readSettingsFile(path)), "0,0,0,5,1,0,,,16777215");
}

// Reading has no error to report and falls back to defaults, whereas writing returns a reason,
// with an empty string meaning success. writeSettingsFile expects the parent folder to exist;
// creating the user's folder is left to the form's shutdown.
TEST(Settings, MissingFileGivesDefaultsAndAnUnwritablePathReportsWhy) {
    QTemporaryDir dir;
    EXPECT_EQ(formatSettingsLine(readSettingsFile(dir.filePath("none.dat"))), "0,0,0,5,1,0,,,16777215");
    QString err = writeSettingsFile(dir.filePath("no/such/folder/pic-ini.dat"), defaultSettings());
    EXPECT_FALSE(err.isEmpty());
}

namespace {

// One starting situation and the places expected for it. ownWritable is handed to the form as a
// setting and does not change the real folder's permissions, so these cases also work as root.
struct PlaceCase {
    const char* name;
    bool ownFile, ownWritable, userFile;
    const char* readFrom;  // "own", "user" or "none"
    const char* writeTo;   // "own" or "user"
};

// An ASSERT here ends this helper but not the test that called it. The file is closed when f goes
// out of scope, so the bytes are on disk before a form reads them.
void writeLine(const QString& path, const char* line) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(line);
    f.write("\r\n");
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

}  // namespace

// Where the settings come from and go to, between the program's folder and
// the user's configuration folder.
TEST(SettingsPlace, ProgramFolderFirstUserFolderWhenItCannotBeWritten) {
    // The rows follow one rule: the place that will be written is read first, and the other serves
    // when that one holds no file. With a writable program folder that means own, then user; with
    // a read-only one, user, then own.
    const PlaceCase cases[] = {
        {"own file, writable", true, true, true, "own", "own"},
        {"no own file, writable", false, true, true, "user", "own"},
        {"own file, read-only, nothing saved yet", true, false, false, "own", "user"},
        {"own file, read-only, saved before", true, false, true, "user", "user"},
        {"no file anywhere, read-only", false, false, false, "none", "user"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        // The user's folder is nested and is created below just for cases with a file in it. In
        // the read-only cases without one, shutdown has to make the whole path.
        const QString own = root.filePath("bin"), user = root.filePath("config/deeper/pelumover");
        ASSERT_TRUE(QDir().mkpath(own));
        if (c.ownFile) writeLine(own + "/pic-ini.dat", "1,2,3,4,1,6,,,7");
        if (c.userFile) {
            ASSERT_TRUE(QDir().mkpath(user));
            writeLine(user + "/pic-ini.dat", "11,12,13,15,2,16,,,17");
        }
        FormConfig cfg;
        cfg.folder = own;
        cfg.configFolder = user;
        cfg.folderWritable = c.ownWritable;
        SetClock clock;
        CancelledFileDialog dialog;
        NoMessageBox box;
        Form1 form(cfg, clock, dialog, box);
        form.startup();
        const std::string from = c.readFrom;
        const double red = form.st.vals[kRed].d();
        // The seeded lines differ in every field checked: red 1 and brush 6 beside the program, 11
        // and 16 in the user's folder, 0 and 0 by default. Either number tells where the form read
        // from.
        EXPECT_EQ(red, from == "own" ? 1 : from == "user" ? 11 : 0);
        EXPECT_EQ(form.st.dd.d(), from == "own" ? 6 : from == "user" ? 16 : 0);

        // Neither seeded line contains 99, so this value marks whatever the shutdown below writes.
        form.st.vals[kGreen] = Num::integer(99);
        ASSERT_EQ(form.shutdown(), QString());
        const QString written = (std::string(c.writeTo) == "own" ? own : user) + "/pic-ini.dat";
        EXPECT_EQ(form.settingsPath(), written);
        // The line must hold the red that was read as well as the new green. A program file that
        // was read but cannot be written, for example, gives a user file starting with 1,99, so
        // its values move across.
        EXPECT_TRUE(contents(written).startsWith(QByteArray::number(static_cast<int>(red)) + ",99,"))
            << contents(written).constData();
        // The other place keeps what it held.
        const QString other = (std::string(c.writeTo) == "own" ? user : own) + "/pic-ini.dat";
        const bool otherHeld = std::string(c.writeTo) == "own" ? c.userFile : c.ownFile;
        EXPECT_EQ(QFile::exists(other), otherHeld);
        if (otherHeld) {
            EXPECT_FALSE(contents(other).contains(",99,"));
        }
    }
}

// The flag refuses the program's folder, but with no configFolder set there is nowhere else to go,
// so the path still points there.
TEST(SettingsPlace, WithoutAUserFolderTheProgramFolderIsTheOnlyPlace) {
    QTemporaryDir root;
    FormConfig cfg;
    cfg.folder = root.path();
    cfg.folderWritable = false;
    SetClock clock;
    CancelledFileDialog dialog;
    NoMessageBox box;
    Form1 form(cfg, clock, dialog, box);
    form.startup();
    EXPECT_EQ(form.settingsPath(), root.filePath("pic-ini.dat"));
}

// The window program's settings as main() places them: an installed copy
// (its folder beside the installation's marker) writes only to the user's
// folder, even where its own folder can be written (by root), and reads an
// old file beside itself only while the user's folder holds none; anywhere
// else the program's folder takes the file when it can be written.
TEST(SettingsPlace, AnInstalledProgramWritesOnlyToTheUserFolder) {
    const QString marker = QStringLiteral(PELUMOVER_INSTALL_MARKER);
    const struct {
        const char* name;
        const char* folder;  // the program's folder under the scratch root
        bool installed, ownWritable, ownFile, userFile;
        const char* readFrom;  // "own", "user" or "none"
        const char* writeTo;   // "own" or "user"
    } cases[] = {
        {"build tree", "src/build", false, true, true, false, "own", "own"},
        {"unpacked elsewhere, in a bin folder", "unpacked/bin", false, true, true, true, "own", "own"},
        {"unpacked, read-only", "unpacked/bin", false, false, true, false, "own", "user"},
        {"installed, writable (as root)", "prefix/bin", true, true, true, false, "own", "user"},
        {"installed, writable, saved before", "prefix/bin", true, true, true, true, "user", "user"},
        {"installed, read-only", "prefix/bin", true, false, true, false, "own", "user"},
        {"installed, first run", "prefix/bin", true, true, false, false, "none", "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores permission bits, so the folder made read-only below would still count as
        // writable. Installed cases run anyway, since the marker settles them before writability
        // matters.
        if (!c.ownWritable && geteuid() == 0 && !c.installed) {
            std::printf("(as root every folder can be written: \"%s\" not checked)\n", c.name);
            continue;
        }
        QTemporaryDir root;
        const QString own = root.filePath(QString::fromUtf8(c.folder)), user = root.filePath("config/pelumover");
        ASSERT_TRUE(QDir().mkpath(own));
        if (c.installed) {
            // The marker's path is resolved from the program's folder and may lie in another one,
            // so its parent folders are made first.
            const QString mark = QDir(own).filePath(marker);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(mark).absolutePath()));
            writeLine(mark, "marker");
        }
        const QString ownPath = own + "/pic-ini.dat", userPath = user + "/pic-ini.dat";
        if (c.ownFile) writeLine(ownPath, "1,2,3,4,1,6,,,7");
        if (c.userFile) {
            ASSERT_TRUE(QDir().mkpath(user));
            writeLine(userPath, "11,12,13,15,2,16,,,17");
        }
        // Kept so that the end of the round can put them back; an ordinary user cannot delete
        // files from a folder without write permission, and the temporary tree has to be removed.
        QFile::Permissions ownPermissions = QFile::permissions(own);
        if (!c.ownWritable) QFile::setPermissions(own, QFile::ReadOwner | QFile::ExeOwner);

        FormConfig cfg;
        cfg.folder = own;
        cfg.configFolder = user;
        // Gives false for an installed program and no value otherwise; without a value the form
        // goes by whether the folder can be written.
        cfg.folderWritable = programFolderTakesSettings(own, marker);
        SetClock clock;
        CancelledFileDialog dialog;
        NoMessageBox box;
        const std::string from = c.readFrom, to = c.writeTo;
        {
            // The inner scope destroys this form before the second one starts, so the second can
            // learn of the 99 from the disk alone.
            Form1 form(cfg, clock, dialog, box);
            form.startup();
            EXPECT_EQ(form.st.vals[kRed].d(), from == "own" ? 1 : from == "user" ? 11 : 0);
            EXPECT_EQ(form.st.dd.d(), from == "own" ? 6 : from == "user" ? 16 : 0);
            form.st.vals[kGreen] = Num::integer(99);
            ASSERT_EQ(form.shutdown(), QString());
        }
        const QString written = to == "own" ? ownPath : userPath;
        EXPECT_TRUE(contents(written).contains(",99,")) << contents(written).constData();
        // The old file beside an installed program stays as it was, and the
        // next start reads what this one wrote.
        if (to == "user") {
            EXPECT_EQ(contents(ownPath), c.ownFile ? QByteArray("1,2,3,4,1,6,,,7\r\n") : QByteArray("(missing)"));
        }
        {
            Form1 again(cfg, clock, dialog, box);
            again.startup();
            // With an old file still beside an installed program this also proves the order of
            // reading, since that file holds green 2 and the user's holds 99.
            EXPECT_EQ(again.st.vals[kGreen].d(), 99);
        }
        QFile::setPermissions(own, ownPermissions);
    }
}

// Only a file at the marker's place makes an installed program; the build
// tree, a copy without the marker and no folder at all leave the decision to
// whether the folder can be written.
TEST(SettingsPlace, TheInstallMarkerDecidesWhetherTheProgramIsInstalled) {
    const QString marker = QStringLiteral(PELUMOVER_INSTALL_MARKER);
    QTemporaryDir root;
    const QString bin = root.filePath("prefix/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_EQ(programFolderTakesSettings(bin, marker), std::nullopt);
    const QString mark = QDir(bin).filePath(marker);
    ASSERT_TRUE(QDir().mkpath(mark));  // a folder in the marker's place
    EXPECT_EQ(programFolderTakesSettings(bin, marker), std::nullopt);
    // Removes just the last folder of the path. The parents that mkpath made stay, and writeLine
    // needs them because opening a file does not create folders.
    ASSERT_TRUE(QDir().rmdir(mark));
    writeLine(mark, "marker");
    // The expected value is spelled out as an optional holding false, which differs from nullopt:
    // installed means a firm no, not an open question.
    EXPECT_EQ(programFolderTakesSettings(bin, marker), std::optional<bool>(false));
    EXPECT_EQ(programFolderTakesSettings(root.filePath("prefix/other"), marker), std::nullopt);
    EXPECT_EQ(programFolderTakesSettings(QString(), marker), std::nullopt);
}

// An absolute first value wins over the home folder, while a relative one is passed over in favour
// of .config under home.
TEST(SettingsPlace, UserConfigFolderFollowsTheBaseDirectoryRules) {
    struct {
        const char *xdg, *home, *want;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf/pelumover"},
        {"", "/home/u", "/home/u/.config/pelumover"},
        {"relative/conf", "/home/u", "/home/u/.config/pelumover"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userConfigFolder(QString::fromUtf8(c.xdg), QString::fromUtf8(c.home)), QString::fromUtf8(c.want))
            << c.xdg << " " << c.home;
}

// A settings file that cannot be written is told once, in an OK box naming
// the file and the reason; nothing is told when it is written.
TEST(SettingsPlace, AFailedWriteAtCloseIsToldInABox) {
    // Records each message with its style instead of showing it, so the test can check the count,
    // the text and the style afterwards.
    struct TellingBox : MessageBox {
        std::vector<std::pair<QString, int>> told;
        bool askYesNo(const QString&, int) override { return false; }
        void tell(const QString& text, int style) override { told.emplace_back(text, style); }
    };
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        QTemporaryDir root;
        // A folder where the file should be cannot be replaced by the file.
        if (blocked) {
            // Unlike permission bits, a folder in the file's place stops root too, so the failure
            // happens for whoever runs the test.
            ASSERT_TRUE(QDir().mkpath(root.filePath("pic-ini.dat")));
        }
        FormConfig cfg;
        cfg.folder = root.path();
        cfg.folderWritable = true;
        SetClock clock;
        CancelledFileDialog dialog;
        TellingBox box;
        Form1 form(cfg, clock, dialog, box);
        form.startup();
        const QString err = form.shutdown();
        if (!blocked) {
            EXPECT_EQ(err, QString());
            EXPECT_TRUE(box.told.empty());
            continue;
        }
        // Just the path and the separator are compared, since the wording of the reason depends on
        // the system.
        ASSERT_TRUE(err.startsWith(root.filePath("pic-ini.dat") + ": ")) << err.toStdString();
        // Must stop the test when the count is wrong, because the lines below index the first
        // message.
        ASSERT_EQ(box.told.size(), 1u);
        EXPECT_EQ(box.told[0].first, QString::fromUtf8("設定を保存できませんでした。") + err);
        EXPECT_EQ(box.told[0].second, 16);
    }
}
