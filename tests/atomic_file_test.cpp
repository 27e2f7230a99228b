// Every writer of the program replaces only regular files: a special file
// under the name is refused and said, a link to a regular file is written
// through, and stale temporary files of our own are cleared away.
#include "base/atomic_file.h"
#include "base/quiet_services.h"
#include "form/form1.h"
#include "model/settings_file.h"
#include "tools/script_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <sstream>
#include <string>

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t kindAt(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

struct AnswerDialog : pm::FileDialog {
    QString answer;
    QString run(const pm::FileDialogRequest&, const QString&) override { return answer; }
};
struct YesBox : pm::MessageBox {
    bool askYesNo(const QString&, int) override { return true; }
};

// One writer of the program, aimed at path; what it said when it failed.
QString writeWith(const std::string& writer, const QString& path, const QString& folder) {
    if (writer == "replace") return pm::replaceFile(path, "new contents\n");
    if (writer == "settings") return pm::writeSettingsFile(path, pm::defaultSettings());
    pm::FormConfig cfg;
    cfg.screenWidth = 64;
    cfg.screenHeight = 48;
    cfg.folder = folder;
    if (writer == "runner") {
        std::istringstream in("menu black\nsave " + path.toStdString() + "\n");
        std::ostringstream out, err;
        return pm::runScript(in, out, err, cfg) == 0 ? QString() : QString::fromStdString(err.str());
    }
    pm::SetClock clock;
    AnswerDialog dialog;
    dialog.answer = path;
    YesBox box;
    pm::Form1 f(cfg, clock, dialog, box);
    f.startup();
    f.clickMenu("black");
    f.clickMenu(writer);
    return f.ctl.saveError;
}

const char* const kWriters[] = {"replace", "settings", "runner", "bmpsave", "jpg80"};

class Target : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir tmp;
    QString dir = QDir(tmp.path()).filePath("here");
    QString elsewhere = QDir(tmp.path()).filePath("elsewhere");
    // The save commands write under their own format's extension.
    QString targetName = std::strcmp(GetParam(), "bmpsave") == 0 ? "target.bmp"
                         : std::strcmp(GetParam(), "jpg80") == 0 ? "target.jpg"
                                                                 : "target.png";
    QString target = QDir(dir).filePath(targetName);
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
    }
    QString write() { return writeWith(GetParam(), target, tmp.path()); }
    // A refusal names the target (the settings writer gives the reason
    // alone: its caller adds the name) and leaves no temporary file.
    void expectRefused(const QString& said, const char* reason) {
        EXPECT_FALSE(said.isEmpty());
        EXPECT_TRUE(said.contains(QLatin1String(reason))) << said.toStdString();
        if (std::strcmp(GetParam(), "settings") != 0) {
            EXPECT_TRUE(said.contains(target)) << said.toStdString();
        }
        EXPECT_EQ(entries(dir), QStringList{targetName});
    }
};

TEST_P(Target, ARegularFileIsReplacedWhole) {
    put(target, "old");
    EXPECT_EQ(write(), QString());
    EXPECT_EQ(kindAt(target), S_IFREG);
    EXPECT_NE(contents(target), "old");
    EXPECT_GT(contents(target).size(), 10);
    EXPECT_EQ(entries(dir), QStringList{targetName});
}

TEST_P(Target, AFifoIsRefusedAndStays) {
    ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    expectRefused(write(), "FIFO");
    EXPECT_EQ(kindAt(target), S_IFIFO);
}

TEST_P(Target, ADirectoryIsRefusedWithWhatItHolds) {
    ASSERT_TRUE(QDir().mkpath(QDir(target).filePath("inside")));
    expectRefused(write(), "Is a directory");
    EXPECT_EQ(kindAt(target), S_IFDIR);
    EXPECT_EQ(entries(target), QStringList{"inside"});
}

TEST_P(Target, ASocketIsRefusedAndStays) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(target);
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    expectRefused(write(), "socket");
    EXPECT_EQ(kindAt(target), S_IFSOCK);
    close(s);
}

// As editors do: the link stays a link, and the file it points to is
// replaced in its own folder.
TEST_P(Target, ALinkToARegularFileIsWrittenThrough) {
    const QString real = QDir(elsewhere).filePath("real.png");
    put(real, "old");
    ASSERT_TRUE(QFile::link("../elsewhere/real.png", target));
    EXPECT_EQ(write(), QString());
    EXPECT_EQ(kindAt(target), S_IFLNK);
    EXPECT_EQ(QFileInfo(target).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    EXPECT_NE(contents(real), "old");
    EXPECT_GT(contents(real).size(), 10);
    EXPECT_EQ(entries(elsewhere), QStringList{"real.png"});
    EXPECT_EQ(entries(dir), QStringList{targetName});
}

// A link to nothing is refused, as cp refuses it: the name was made to point
// somewhere, and a file appearing there is not what anyone asked for.
TEST_P(Target, ADanglingLinkIsRefused) {
    ASSERT_TRUE(QFile::link("../elsewhere/none.png", target));
    expectRefused(write(), "points to no file");
    EXPECT_EQ(kindAt(target), S_IFLNK);
    EXPECT_EQ(entries(elsewhere), QStringList{});
}

// Only as root could a device be replaced. The device is a null device made
// in the test's own folder, so that a faulty writer replaces nothing outside
// it; the system's own devices are never a target.
TEST_P(Target, ALinkToADeviceIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root could replace a device";
    const QString own = QDir(elsewhere).filePath("null");
    if (mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here";
    ASSERT_TRUE(QFile::link(own, target));
    expectRefused(write(), "device");
    EXPECT_EQ(kindAt(target), S_IFLNK);
    EXPECT_EQ(kindAt(own), S_IFCHR);
}

INSTANTIATE_TEST_SUITE_P(Writers, Target, ::testing::ValuesIn(kWriters),
                         [](const auto& test) { return std::string(test.param); });

// A kill mid-write leaves a temporary file of our own pattern; the next write
// of the same target removes it, and nothing else: not a live writer's (held
// locked), not another target's, not names that only look alike.
TEST(AtomicFile, TheNextWriteRemovesOnlyOurOwnStaleTemporaries) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const QString target = QDir(dir).filePath("target.bmp");
    put(target, "old");
    const QStringList stale = {".target.bmp.pelumover-AbC123", ".target.bmp.pelumover-000000"};
    const QStringList kept = {
        ".target.bmp.pelumover-AbC12",    // too short
        ".target.bmp.pelumover-AbC1234",  // too long
        ".target.bmp.pelumover-AbC-23",   // not what the random part holds
        ".other.bmp.pelumover-AbC123",    // another target's
        "target.bmp.pelumover-AbC123",    // not hidden
        ".target.bmp.XyZ789",             // another program's pattern
        ".target.bmp.pelumover-Live00",   // a live writer's: locked
        ".target.bmp.pelumover-Dir000",   // a folder
        ".target.bmp.pelumover-Lnk000",   // a link
    };
    for (const QString& n : stale) put(QDir(dir).filePath(n), "stale");
    for (const QString& n : kept.mid(0, 7)) put(QDir(dir).filePath(n), "keep");
    ASSERT_TRUE(QDir(dir).mkdir(".target.bmp.pelumover-Dir000"));
    ASSERT_TRUE(QFile::link(QDir(dir).filePath(".target.bmp.pelumover-AbC12"),
                            QDir(dir).filePath(".target.bmp.pelumover-Lnk000")));
    const int live = open(QFile::encodeName(QDir(dir).filePath(".target.bmp.pelumover-Live00")).constData(), O_RDWR);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    EXPECT_EQ(pm::replaceFile(target, "new"), QString());
    close(live);
    EXPECT_EQ(contents(target), "new");
    QStringList want = kept;
    want << "target.bmp";
    want.sort();
    EXPECT_EQ(entries(dir), want);
}

// A write given up, by cancel or by dropping the writer before its commit,
// leaves the old file and no temporary one.
TEST(AtomicFile, AWriteGivenUpLeavesTheOldFile) {
    QTemporaryDir tmp;
    const QString target = QDir(tmp.path()).filePath("t.dat");
    put(target, "old");
    for (const bool cancel : {true, false}) {
        pm::AtomicFile f(target);
        ASSERT_TRUE(f.open());
        ASSERT_EQ(f.device()->write("abc", 3), 3);
        const QStringList temps = entries(tmp.path()).filter(".pelumover-");
        ASSERT_EQ(temps.size(), 1);
        EXPECT_TRUE(temps[0].startsWith(".t.dat.pelumover-"));
        if (cancel) {
            f.cancel();
            EXPECT_FALSE(f.commit());
        }
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(entries(tmp.path()), QStringList{"t.dat"});
}

TEST(AtomicFile, ANameWithANulOrNoFolderIsRefused) {
    QTemporaryDir tmp;
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {QDir(tmp.path()).filePath("a") + QChar(u'\0') + "b", "NUL"},
        {QDir(tmp.path()).filePath("no/such/folder/x.bmp"), "No such file or directory"},
        {QString(), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const QString said = pm::replaceFile(c.path, "x");
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << said.toStdString();
    }
    EXPECT_EQ(entries(tmp.path()), QStringList{});
}

// A new file gets the permissions a new file gets; a replaced one keeps its
// own.
TEST(AtomicFile, PermissionsAreKeptOrUsual) {
    QTemporaryDir tmp;
    const QString old = QDir(tmp.path()).filePath("old.dat"), fresh = QDir(tmp.path()).filePath("fresh.dat");
    put(old, "x");
    ASSERT_EQ(chmod(QFile::encodeName(old).constData(), 0640), 0);
    const mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(pm::replaceFile(old, "y"), QString());
    EXPECT_EQ(pm::replaceFile(fresh, "y"), QString());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(old).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

}  // namespace
