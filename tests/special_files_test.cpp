// Only regular files are read: a FIFO, a socket or a folder where the
// settings file or a picture is expected reads as a file that cannot be
// read, and never blocks. Each case runs the script runner under a timeout,
// so a hang fails the case instead of the suite.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What the runner prints for the open dialog the first time.
const std::string kDialog =
    "dialog open filter=\xE3\x81\x99\xE3\x81\xB9\xE3\x81\xA6\xE3\x81\xAE\xE3\x83\x95"
    "\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB (*.*)|*.*|"
    "tga\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB (*.tga)|*.tga|"
    "heic\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB (*.heic;*.heif)|*.heic;*.heif|"
    "avif\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB (*.avif)|*.avif|"
    "jxl\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB (*.jxl)|*.jxl|"
    "svg\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB (*.svg)|*.svg| index=1 flags=4 name=\n";

struct Outcome {
    int status;  // -1 when killed by the timeout or a signal
    std::string out;
};

Outcome runScript(const QTemporaryDir& dir, const QByteArray& script) {
    const QString scriptPath = dir.filePath(QStringLiteral("run.pms")), out = dir.filePath(QStringLiteral("out.txt"));
    QFile s(scriptPath);
    EXPECT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(script);
    s.close();
    const std::string cmd = "timeout -s KILL 20 '" PELUMOVER_SCRIPT "' --screen 64 48 --dir '" +
                            dir.path().toStdString() + "' '" + scriptPath.toStdString() + "' >'" + out.toStdString() +
                            "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    QFile o(out);
    const std::string text = o.open(QIODevice::ReadOnly) ? o.readAll().toStdString() : std::string();
    // timeout reports a killed child as 128 + 9.
    const int status = WIFEXITED(rc) && WEXITSTATUS(rc) != 137 ? WEXITSTATUS(rc) : -1;
    return {status, text};
}

enum class Kind { Fifo, Socket, Folder, Text };

// Makes a file of the kind at path; false when the kind cannot be made here.
bool make(Kind kind, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case Kind::Folder: return QDir().mkdir(path);
    case Kind::Text: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("1,2,3,4,5,6,,,7\r\n") > 0;
    }
    case Kind::Socket: {
        sockaddr_un addr{};
        if (name.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return false;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        // The socket file stays after the descriptor is closed.
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return bound;
    }
    }
    return false;
}

struct SpecialCase {
    const char* name;
    Kind kind;
};

const SpecialCase kSpecial[] = {
    {"fifo", Kind::Fifo},
    {"socket", Kind::Socket},
    {"folder", Kind::Folder},
};

class SpecialFile : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFile, AsTheSettingsFileGivesTheDefaults) {
    QTemporaryDir dir;
    if (!make(GetParam().kind, dir.filePath(QStringLiteral("pic-ini.dat")))) GTEST_SKIP() << "cannot make it here";
    const Outcome r = runScript(dir, "state vals(7) vals(8) vals(10) dd c9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vals(7)=0 vals(8)=0 vals(10)=5 dd=0 c9=16777215\n");
}

// A mark, then the file opened over it: what the runner prints is what a
// file that is not a picture gives, the error box naming it TARGET.
const QByteArray kOpenScript =
    "menu fu10\nslider 1 255\ndrag 10 10 30 20 4\n"
    "dialog %1\nmenu bmpopen\n"
    "pixel 20 15\npixel 0 0\nstate wi he\n";

Outcome openAs(Kind kind) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    if (!make(kind, target)) return {-2, {}};
    Outcome r = runScript(dir, QByteArray(kOpenScript).replace("%1", QFile::encodeName(target)));
    const std::string name = QFile::encodeName(target).toStdString();
    for (size_t at; (at = r.out.find(name)) != std::string::npos;) r.out.replace(at, name.size(), "TARGET");
    return r;
}

TEST_P(SpecialFile, OpenedAsAPictureChangesNothing) {
    const Outcome notPicture = openAs(Kind::Text);
    ASSERT_EQ(notPicture.status, 0);
    ASSERT_EQ(notPicture.out, kDialog + "message TARGETを開けませんでした。 style=16\n255\n16777215\nwi=0 he=0\n");
    const Outcome r = openAs(GetParam().kind);
    if (r.status == -2) GTEST_SKIP() << "cannot make it here";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, notPicture.out);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFile, ::testing::ValuesIn(kSpecial),
                         [](const auto& test) { return std::string(test.param.name); });

// A name that does not open is tried with each format's suffix, so a
// special file under the bare name leaves the picture beside it to open.
TEST(SpecialFileBeside, APictureWithASuffixOpensInsteadOfAFifo) {
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("pic"));
    ASSERT_TRUE(make(Kind::Fifo, bare));
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    ASSERT_TRUE(img.save(bare + QStringLiteral(".png"), "PNG"));
    const Outcome r = runScript(dir, "dialog " + QFile::encodeName(bare) + "\nmenu bmpopen\npixel 1 1\nstate wi he\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kDialog + "16711680\nwi=120 he=90\n");
}

}  // namespace
