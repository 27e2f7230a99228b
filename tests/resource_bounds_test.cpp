// Inputs of absurd size cost bounded memory: a script line of many
// megabytes is refused with its number, a settings file of many megabytes
// is read by its first line, a picture declaring an absurd size is not
// allocated. The runner runs as its own process under an address-space
// limit, so an unbounded allocation ends it instead of passing.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The limit is far below what any of the inputs would take if read whole.
constexpr int kLimitMb = 320;

bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

struct Outcome {
    int status;
    std::string err, out;
};

// Runs the script runner on script in dir; standard error and output kept.
Outcome runner(const QTemporaryDir& dir, const QString& script) {
    const QString err = dir.filePath(QStringLiteral("err.txt")), out = dir.filePath(QStringLiteral("out.txt"));
    // The sanitizer reserves terabytes of address space up front, so the limit
    // only binds in the plain build.
    const std::string limit = underSanitizer() ? "" : "ulimit -v " + std::to_string(kLimitMb * 1024) + "; ";
    const std::string cmd = limit + "exec '" PELUMOVER_SCRIPT "' --dir '" + dir.path().toStdString() + "' '" +
                            script.toStdString() + "' >'" + out.toStdString() + "' 2>'" + err.toStdString() + "'";
    const int rc = std::system(("/bin/sh -c \"" + cmd + "\"").c_str());
    auto slurp = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(err), slurp(out)};
}

void write(const QString& path, const QByteArray& head, qint64 fill, char c, const QByteArray& tail = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    const QByteArray chunk(1 << 20, c);
    for (qint64 left = fill; left > 0; left -= chunk.size())
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    f.write(tail);
}

}  // namespace

TEST(ResourceBounds, AHugeScriptLineIsRefusedWithItsNumber) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("huge.pms"));
    // 256 MB in one line: read whole it would pass the limit.
    write(script, "pixel 0 0\ntype ", 256LL << 20, 'x', "\npixel 0 0\n");
    const Outcome r = runner(dir, script);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "line 2: longer than 16777216 bytes\n");
    EXPECT_EQ(r.out, "16777215\n");  // the first line ran, nothing after the long one
}

TEST(ResourceBounds, ALineJustUnderTheLimitRuns) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("long.pms"));
    write(script, "type ", (16 << 20) - 5, 'y', "\nstate Text1.Visible\n");
    const Outcome r = runner(dir, script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Text1.Visible=0\n");
}

TEST(ResourceBounds, AHugeSettingsFileIsReadByItsFirstLine) {
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("pic-ini.dat")), "1,2,3,4,5,6,,,7\r\n", 256LL << 20, '9');
    const QString script = dir.filePath(QStringLiteral("s.pms"));
    write(script, "state vals(7) vals(10) dd c9\n", 0, ' ');
    const Outcome r = runner(dir, script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "vals(7)=1 vals(10)=4 dd=6 c9=7\n");
}

TEST(ResourceBounds, PicturesDeclaringAnAbsurdSizeAreNotAllocated) {
    QTemporaryDir dir;
    auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
        return b;
    };
    auto be32 = [](quint32 v) {
        QByteArray b;
        for (int i = 3; i >= 0; --i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
        return b;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        // 24-bit BMP of 60000 x 60000
        {"absurd.bmp", "BM" + le(54 + 64, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(60000, 4) + le(60000, 4) +
                           le(1, 2) + le(24, 2) + QByteArray(24, '\0') + QByteArray(64, '\x7f')},
        // GIF whose screen and frame are 65535 x 65535
        {"absurd.gif", "GIF89a" + le(65535, 2) + le(65535, 2) + QByteArray("\x80\0\0", 3) + QByteArray(6, '\0') + "," +
                           le(0, 4) + le(65535, 2) + le(65535, 2) + QByteArray("\0\x02\x02\x44\x01\0;", 7)},
        // PNG header of 100000 x 100000 RGBA, no pixel data worth the name
        {"absurd.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(100000) + be32(100000) +
                           QByteArray("\x08\x06\0\0\0", 5) + be32(0) + be32(0) + "IEND" + be32(0xae426082)},
        {"absurd.ppm", QByteArray("P6\n90000 90000\n255\n") + QByteArray(64, '\x10')},
    };
    QString script;
    for (const auto& f : files) {
        write(dir.filePath(QString::fromLatin1(f.name)), f.bytes, 0, ' ');
        script +=
            QStringLiteral("dialog %1\nmenu bmpopen\nstate wi he\n").arg(dir.filePath(QString::fromLatin1(f.name)));
    }
    const QString path = dir.filePath(QStringLiteral("open.pms"));
    write(path, script.toUtf8(), 0, ' ');
    const Outcome r = runner(dir, path);
    EXPECT_EQ(r.status, 0) << r.err;
    // Nothing opened, so each extent is that of no picture at all.
    size_t extents = 0;
    for (size_t p = r.out.find("wi="); p != std::string::npos; p = r.out.find("wi=", p + 1)) {
        EXPECT_EQ(r.out.compare(p, 10, "wi=0 he=0\n"), 0) << r.out;
        ++extents;
    }
    EXPECT_EQ(extents, std::size(files));
}
