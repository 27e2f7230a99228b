// A process killed at any moment while it writes the settings file or saves
// a picture leaves each file whole: the old one or the new one, never a
// truncated or mixed one. The child (crash_child.cpp) writes in a loop,
// alternating two contents; it is killed at random moments many times.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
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

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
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
}

INSTANTIATE_TEST_SUITE_P(Files, CrashSafety,
                         ::testing::Values(Target{"settings", "pic-ini.dat"}, Target{"bmp", "target.bmp"},
                                           Target{"jpeg", "target.jpg"}),
                         [](const auto& test) { return std::string(test.param.kind); });

}  // namespace
