// A process killed at any moment while it writes the settings file or saves
// a picture leaves each file whole: the old one or the new one, never a
// truncated or mixed one, and the next write leaves no temporary file
// behind. The child (crash_child.cpp) writes in a loop, alternating two
// contents; it is killed at random moments many times. A write stopped part
// way by a full disk or a file-size limit leaves the old file as it was and
// says so.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>

extern char** environ;

namespace {

// Runs the child and returns its pid, with its standard output on *out.
pid_t spawnChild(const std::vector<std::string>& args, int* out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PELUMOVER_CRASH_CHILD));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, PELUMOVER_CRASH_CHILD, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    *out = fds[0];
    return pid;
}

int runToEnd(const std::vector<std::string>& args) {
    int out = -1;
    const pid_t pid = spawnChild(args, &out);
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    close(out);
    return status;
}

// Runs the child to its end; its status and what it printed.
int runToEnd(const std::vector<std::string>& args, std::string* printed) {
    int out = -1;
    const pid_t pid = spawnChild(args, &out);
    char buf[4096];
    ssize_t n = 0;
    while (pid > 0 && (n = read(out, buf, sizeof buf)) > 0) printed->append(buf, static_cast<size_t>(n));
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    close(out);
    return status;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every name in the folder, hidden ones too.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct Target {
    const char* kind;
    const char* file;
};

// Named in test output by what it writes.
void PrintTo(const Target& t, std::ostream* os) { *os << t.kind; }

class CrashSafety : public ::testing::TestWithParam<Target> {};

TEST_P(CrashSafety, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
    const Target t = GetParam();
    const QString name = QString::fromLatin1(t.file);

    // The two whole files, written without interruption. A JPEG save writes
    // the BMP first under the same name, so a kill between the two leaves a
    // whole BMP of the new picture: that is one of the allowed files too.
    std::set<QByteArray> whole;
    std::vector<const char*> kinds{t.kind};
    if (std::strcmp(t.kind, "jpeg") == 0) kinds.push_back("bmp");
    for (const char* kind : kinds) {
        for (const char* which : {"0", "1"}) {
            QTemporaryDir ref;
            ASSERT_EQ(runToEnd({kind, ref.path().toStdString(), "--once", which}), 0);
            const QString made = QDir(ref.path()).filePath(std::strcmp(kind, "bmp") == 0 ? "target.bmp" : name);
            const QByteArray bytes = contents(made);
            ASSERT_GT(bytes.size(), 20) << kind << " " << which;
            whole.insert(bytes);
        }
    }
    ASSERT_EQ(whole.size(), std::strcmp(t.kind, "jpeg") == 0 ? 4u : 2u);

    const int rounds = std::max(
        1,
        std::atoi(qgetenv("PELUMOVER_CRASH_ROUNDS").isEmpty() ? "25" : qgetenv("PELUMOVER_CRASH_ROUNDS").constData()));
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(name);
    std::mt19937 gen(std::random_device{}());
    for (int round = 0; round < rounds; ++round) {
        int out = -1;
        const pid_t pid = spawnChild({t.kind, dir.path().toStdString()}, &out);
        ASSERT_GT(pid, 0);
        char ready[6] = {};
        const ssize_t got = read(out, ready, 6);
        close(out);
        ASSERT_EQ(got, 6) << "the child did not start";
        // A random moment within the next few writes.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(gen)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";

        const QByteArray now = contents(target);
        ASSERT_TRUE(whole.count(now)) << "round " << round << ": " << t.file << " holds " << now.size()
                                      << " bytes that are neither whole file";
    }
    // A kill may leave a temporary file; the next write removes it.
    ASSERT_EQ(runToEnd({t.kind, dir.path().toStdString(), "--once", "0"}), 0);
    EXPECT_EQ(entries(dir.path()), QStringList{name});
}

INSTANTIATE_TEST_SUITE_P(Files, CrashSafety,
                         ::testing::Values(Target{"settings", "pic-ini.dat"}, Target{"bmp", "target.bmp"},
                                           Target{"jpeg", "target.jpg"}, Target{"runner", "target.png"}),
                         [](const auto& test) { return std::string(test.param.kind); });

// Where the limit falls within the new file.
enum Limit { kFirstByte, kHalfWay, kLastByte };
const char* const kLimitNames[] = {"first_byte", "half_way", "last_byte"};

struct LimitCase {
    const char* kind;
    const char* file;
    Limit limit;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.kind << " " << kLimitNames[c.limit]; }

class FullDisk : public ::testing::TestWithParam<LimitCase> {};

// The size limit stops the write of the second state part way, as a full
// disk does: at the first byte, in the middle, or at the very last bytes.
TEST_P(FullDisk, AWriteStoppedPartWayKeepsTheOldFileAndSaysWhy) {
    const LimitCase c = GetParam();
    const QString name = QString::fromLatin1(c.file);
    QTemporaryDir ref, dir;
    ASSERT_EQ(runToEnd({c.kind, ref.path().toStdString(), "--once", "1"}), 0);
    const qint64 newSize = contents(QDir(ref.path()).filePath(name)).size();
    ASSERT_GT(newSize, 20);
    const qint64 limit = c.limit == kFirstByte ? 0 : c.limit == kHalfWay ? newSize / 2 : newSize - 1;

    ASSERT_EQ(runToEnd({c.kind, dir.path().toStdString(), "--once", "0"}), 0);
    const QString target = QDir(dir.path()).filePath(name);
    const QByteArray old = contents(target);
    ASSERT_NE(old, contents(QDir(ref.path()).filePath(name)));

    std::string said;
    const int status =
        runToEnd({c.kind, dir.path().toStdString(), "--once", "1", "--fsize", std::to_string(limit)}, &said);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the failure was not reported: " << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    if (std::strcmp(c.kind, "settings") != 0) {
        EXPECT_NE(said.find(target.toStdString()), std::string::npos) << said;
    }
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(entries(dir.path()), QStringList{name});
}

INSTANTIATE_TEST_SUITE_P(
    Files, FullDisk,
    ::testing::Values(LimitCase{"settings", "pic-ini.dat", kFirstByte}, LimitCase{"settings", "pic-ini.dat", kHalfWay},
                      LimitCase{"settings", "pic-ini.dat", kLastByte}, LimitCase{"bmp", "target.bmp", kFirstByte},
                      LimitCase{"bmp", "target.bmp", kHalfWay}, LimitCase{"bmp", "target.bmp", kLastByte},
                      LimitCase{"jpeg", "target.jpg", kFirstByte}, LimitCase{"jpeg", "target.jpg", kHalfWay},
                      LimitCase{"jpeg", "target.jpg", kLastByte}, LimitCase{"runner", "target.png", kFirstByte},
                      LimitCase{"runner", "target.png", kHalfWay}, LimitCase{"runner", "target.png", kLastByte}),
    [](const auto& test) { return std::string(test.param.kind) + "_" + kLimitNames[test.param.limit]; });

// A real full file system, where one can be mounted (as root): a tmpfs on a
// folder inside the test's own temporary folder, filled up to its last page.
class FullFileSystem : public ::testing::TestWithParam<Target> {};

TEST_P(FullFileSystem, AFullFileSystemKeepsTheOldFile) {
    const Target c = GetParam();
    const QString name = QString::fromLatin1(c.file);
    QTemporaryDir outer;
    const QString dir = QDir(outer.path()).filePath("small");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QByteArray where = QFile::encodeName(dir);
    if (mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount2(at.constData(), MNT_DETACH); }
    } unmount{where};

    ASSERT_EQ(runToEnd({c.kind, dir.toStdString(), "--once", "0"}), 0);
    const QString target = QDir(dir).filePath(name);
    const QByteArray old = contents(target);
    {
        QFile filler(QDir(dir).filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
    }
    std::string said;
    const int status = runToEnd({c.kind, dir.toStdString(), "--once", "1"}, &said);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the failure was not reported: " << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(entries(dir), (QStringList{"filler", name}));
}

INSTANTIATE_TEST_SUITE_P(Files, FullFileSystem,
                         ::testing::Values(Target{"settings", "pic-ini.dat"}, Target{"bmp", "target.bmp"},
                                           Target{"jpeg", "target.jpg"}, Target{"runner", "target.png"}),
                         [](const auto& test) { return std::string(test.param.kind); });

}  // namespace
