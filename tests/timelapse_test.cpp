#include "video/timelapse.h"
#include "tools/script_runner.h"
#include "video/script_lines.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <webp/demux.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// A few strokes of three brushes, filters and an undo on a small surface.
const std::vector<std::string> kPainting = {
    "menu fu10",    "slider 1 255",      "drag 4 4 60 40 30", "menu f3",
    "slider 2 200", "drag 60 4 4 44 25", "menu g3",           "drag 30 2 30 46 12",
    "undo",         "menu f12",          "menu i2",           "drag 2 24 62 24 20",
    "menu g24",
};
constexpr int kW = 64, kH = 48;

struct Decoded {
    long frames = 0;
    double seconds = 0;  // the sum of the frames' durations
    int width = 0, height = 0;
    QImage last;
};

// Every frame of a video through FFmpeg's decoders; the last one as RGB32.
Decoded decodeAv(const QString& path) {
    Decoded d;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return d;
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec* codec = nullptr;
    const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (si < 0) {
        avformat_close_input(&fmt);
        return d;
    }
    AVStream* st = fmt->streams[si];
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t durations = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            ++d.frames;
            durations += frame->pkt_duration;
            d.width = frame->width;
            d.height = frame->height;
            d.last = QImage(frame->width, frame->height, QImage::Format_RGB32);
            SwsContext* sws =
                sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                               frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
            uint8_t* out[1] = {d.last.bits()};
            const int stride[1] = {static_cast<int>(d.last.bytesPerLine())};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, out, stride);
            sws_freeContext(sws);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == si) {
            avcodec_send_packet(dec, pkt);
            drain();
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(dec, nullptr);
    drain();
    // Matroska keeps no durations of its blocks: the container's length then.
    d.seconds = durations > 0 ? static_cast<double>(durations) * av_q2d(st->time_base)
                              : static_cast<double>(fmt->duration) / AV_TIME_BASE;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return d;
}

// An animated WebP through libwebp's own decoder; every frame kept.
Decoded decodeWebp(const QString& path, std::vector<QImage>* frames = nullptr) {
    Decoded d;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return d;
    const QByteArray bytes = f.readAll();
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
    WebPAnimDecoderOptions opts;
    WebPAnimDecoderOptionsInit(&opts);
    opts.color_mode = MODE_BGRA;
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &opts);
    if (!dec) return d;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(dec, &info);
    d.width = static_cast<int>(info.canvas_width);
    d.height = static_cast<int>(info.canvas_height);
    int ms = 0;
    while (WebPAnimDecoderHasMoreFrames(dec)) {
        uint8_t* buf = nullptr;
        WebPAnimDecoderGetNext(dec, &buf, &ms);
        ++d.frames;
        d.last =
            QImage(buf, d.width, d.height, d.width * 4, QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32);
        if (frames) frames->push_back(d.last);
    }
    d.seconds = ms / 1000.0;  // the end of the last frame
    WebPAnimDecoderDelete(dec);
    return d;
}

// The picture as 4:2:0 colour leaves it: what a perfect H.264 or VP9
// encoder gives back.
QImage through420(const QImage& img) {
    const int w = img.width(), h = img.height();
    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = w;
    yuv->height = h;
    av_frame_get_buffer(yuv, 0);
    SwsContext* to =
        sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    SwsContext* back =
        sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    const uint8_t* in[1] = {img.constBits()};
    const int inStride[1] = {static_cast<int>(img.bytesPerLine())};
    sws_scale(to, in, inStride, 0, h, yuv->data, yuv->linesize);
    QImage out(w, h, QImage::Format_RGB32);
    uint8_t* o[1] = {out.bits()};
    const int oStride[1] = {static_cast<int>(out.bytesPerLine())};
    sws_scale(back, yuv->data, yuv->linesize, 0, h, o, oStride);
    sws_freeContext(to);
    sws_freeContext(back);
    av_frame_free(&yuv);
    return out;
}

// The mean difference per channel between two pictures of one size.
double meanError(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// The runner's interpreter, as pelumover-script replays through it.
class Runner : public pm::ScriptPlayer {
public:
    explicit Runner(const std::vector<std::string>& lines) {
        cfg_.screenWidth = kW;
        cfg_.screenHeight = kH;
        cfg_.folder = dir_.path();
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        script_ = all;
    }
    // The picture the plain runner leaves for the script.
    QImage replayed() {
        const QString png = dir_.filePath(QStringLiteral("plain.png"));
        std::istringstream in(script_ + "save " + png.toStdString() + "\n");
        std::ostringstream out, err;
        EXPECT_EQ(pm::runScript(in, out, err, cfg_), 0) << err.str();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }
    bool line(const std::string&) override { return true; }
    const QImage& picture() const override { return pic_; }

private:
    QTemporaryDir dir_;
    pm::FormConfig cfg_;
    std::string script_;
    QImage pic_;
};

struct Exit {
    int status;
    QString err;
};

Exit runner(const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(PELUMOVER_SCRIPT), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

void writeScript(const QString& path, const std::vector<std::string>& lines) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const std::string& l : lines) f.write((l + "\n").c_str());
}

// A stand-in player whose picture tells how many lines it has run: its
// first pixel's red and green hold the count.
class CountingPlayer : public pm::ScriptPlayer {
public:
    CountingPlayer() : pic_(8, 8, QImage::Format_RGB32) { pic_.fill(qRgb(0, 0, 0)); }
    bool line(const std::string& text) override {
        ran.push_back(text);
        const int n = static_cast<int>(ran.size());
        pic_.fill(qRgb(n % 256, n / 256, 0));
        return true;
    }
    const QImage& picture() const override { return pic_; }
    std::vector<std::string> ran;

private:
    QImage pic_;
};

// The encoders of this build, which the test program does not sit beside.
const bool kModuleSet = [] {
    pm::setVideoModule(QStringLiteral(PELUMOVER_VIDEO_MODULE));
    return true;
}();

int countShown(const QImage& img) {
    const QRgb p = img.pixel(0, 0);
    return qRed(p) + 256 * qGreen(p);
}

}  // namespace

// Each kind of video decodes with the frames, length and size asked for,
// and its last frame is the replayed picture: exactly in lossless WebP,
// within the codec's error in the others.
TEST(Timelapse, EachKindDecodesWithTheAskedFramesAndEndsOnThePicture) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("paint.pms"));
    writeScript(script, kPainting);
    const QImage picture = Runner(kPainting).replayed();
    const struct {
        const char* name;
        const char* size;  // empty: the picture's
        int width, height;
        double tolerance;  // mean error per channel of the last frame, beyond 4:2:0's own
    } cases[] = {
        {"a.mp4", "", kW, kH, 2},        {"b.webm", "", kW, kH, 5},      {"c.gif", "", kW, kH, 6},
        {"d.webp", "", kW, kH, 0},       {"e.mp4", "32x24", 32, 24, -1}, {"f.webp", "100x60", 100, 60, -1},
        {"g.webm", "33x25", 32, 24, -1},
    };
    constexpr int kFps = 10;
    for (const auto& c : cases) {
        const QString out = dir.filePath(QString::fromUtf8(c.name));
        QStringList args = {QStringLiteral("--screen"),    QString::number(kW),
                            QString::number(kH),           script,
                            QStringLiteral("--timelapse"), out,
                            QStringLiteral("--seconds"),   QStringLiteral("1.5"),
                            QStringLiteral("--fps"),       QString::number(kFps)};
        if (c.size[0]) args << QStringLiteral("--size") << QString::fromUtf8(c.size);
        const Exit r = runner(args, dir.path());
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err.toStdString();
        const bool webp = QString::fromUtf8(c.name).endsWith(QStringLiteral(".webp"));
        const Decoded d = webp ? decodeWebp(out) : decodeAv(out);
        EXPECT_EQ(d.width, c.width) << c.name;
        EXPECT_EQ(d.height, c.height) << c.name;
        // 15 painting frames and the held second; animated WebP merges equal
        // frames, so only its length counts.
        if (!webp) {
            EXPECT_EQ(d.frames, 15 + kFps) << c.name;
        }
        EXPECT_NEAR(d.seconds, 2.5, 0.02) << c.name;
        if (c.tolerance >= 0) {
            const bool yuv = QString::fromUtf8(c.name).endsWith(QStringLiteral(".mp4")) ||
                             QString::fromUtf8(c.name).endsWith(QStringLiteral(".webm"));
            EXPECT_LE(meanError(d.last, yuv ? through420(picture) : picture), c.tolerance) << c.name;
        }
    }
}

// Frame k shows the picture after event k * events / frames: a drag counts
// its down, each move and its up, and is replayed as those single events;
// lines that change nothing count none.
TEST(Timelapse, FramesAreEvenlySpacedOverThePaintingEvents) {
    QTemporaryDir dir;
    const struct {
        std::vector<std::string> lines;
        long lines_run;  // what the player is given
    } cases[] = {
        {std::vector<std::string>(100, "move 1 1"), 100},
        {{"drag 0 0 10 10 98"}, 100},
        // Choices and a save between the events move no frame.
        {{"drag 0 0 10 10 48", "menu f3", "save x.png", "menu i2", "drag 0 0 10 10 48"}, 103},
    };
    for (const auto& c : cases) {
        CountingPlayer player;
        pm::TimelapseOptions o;
        o.output = dir.filePath(QStringLiteral("spaced.webp"));
        o.seconds = 1;
        o.fps = 10;
        const pm::TimelapseResult r = pm::renderTimelapse(c.lines, player, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(static_cast<long>(player.ran.size()), c.lines_run);
        std::vector<QImage> frames;
        decodeWebp(o.output, &frames);
        // Frames that do not change merge; what changes must be after 10, 20, ... events.
        ASSERT_EQ(frames.size(), 10u) << c.lines.front();
        for (size_t k = 0; k < frames.size(); ++k) {
            long events = 0, shown = countShown(frames[k]), ran = 0;
            for (const std::string& l : player.ran) {
                events += pm::paintingEvents(l);
                ++ran;
                if (ran == shown) break;
            }
            EXPECT_EQ(events, 10 * static_cast<long>(k + 1)) << c.lines.front() << " frame " << k;
        }
    }
}

// Opening a drag into its events gives the same picture as the drag itself:
// the moves carry the coordinates the runner computes for them.
TEST(Timelapse, AnOpenedDragPaintsAsTheDrag) {
    for (const char* drag : {"drag 3.25 4 61.5 40.125 37", "drag 60 -20 1e3 30 7", "drag 5 5 5 5 0",
                             "drag 0.1 0 12.345678 20.987654 1", "drag 1.0000001 2 40.1234567 33.3333333 3"}) {
        std::vector<std::string> opened = {"menu fu5", "menu f22"};
        for (const std::string& l : pm::openDrag(drag)) opened.push_back(l);
        EXPECT_EQ(Runner(opened).replayed(), Runner({"menu fu5", "menu f22", drag}).replayed()) << drag;
        EXPECT_EQ(static_cast<long>(opened.size()) - 2, pm::paintingEvents(drag)) << drag;
    }
}

// A cancel stops the video, also in the middle of one long drag, and leaves
// neither it nor a temporary file.
TEST(Timelapse, CancelLeavesNoFile) {
    const std::vector<std::string> scripts[] = {std::vector<std::string>(50, "move 1 1"), {"drag 0 0 40 40 48"}};
    for (const std::vector<std::string>& script : scripts) {
        for (const char* name : {"c.mp4", "c.webm", "c.webp", "c.gif"}) {
            QTemporaryDir dir;
            pm::TimelapseOptions o;
            o.output = dir.filePath(QString::fromUtf8(name));
            o.seconds = 2;
            o.fps = 10;
            CountingPlayer player;
            std::atomic<bool> cancel{false};
            long seen = 0;
            const pm::TimelapseResult r = pm::renderTimelapse(
                script, player, o,
                [&](const pm::TimelapseProgress& p) {
                    seen = p.framesDone;
                    if (p.framesDone == 5) cancel = true;
                },
                &cancel);
            EXPECT_FALSE(r.ok) << name;
            EXPECT_TRUE(r.cancelled) << name;
            EXPECT_EQ(seen, 5) << name;
            EXPECT_LT(player.ran.size(), 30u) << name;
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                << name;
        }
    }
}

// A finished video replaces an older file of that name whole; a failed one
// (a script line that cannot run) leaves the old file as it was.
TEST(Timelapse, AFailedVideoLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("old.mp4"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QString script = dir.filePath(QStringLiteral("bad.pms"));
    writeScript(script, {"drag 1 1 20 20 5", "frobnicate"});
    const Exit r = runner(
        {script, QStringLiteral("--timelapse"), out, QStringLiteral("--seconds"), QStringLiteral("1")}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 2: unknown command"))) << r.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Re-brushed, a script paints as the same script edited by hand to choose
// that brush, mode or width wherever it chooses one, and at the start.
TEST(Rebrush, EqualsTheScriptEditedByHand) {
    const std::vector<std::string> base = {
        "#! --screen 64 48", "drag 2 2 60 10 10", "menu f3",   "menu fu10",         "drag 2 20 60 30 15",
        "menu i3",           "menu f5",           "down 5 40", "move 30 44",        "menu f9",
        "move 60 40",        "up 60 40",          "undo",      "drag 10 4 40 44 9",
    };
    const struct {
        const char* option;
        int value;
        std::vector<std::string> edited;
    } cases[] = {
        {"--brush",
         7,
         {"#! --screen 64 48", "menu f7", "drag 2 2 60 10 10", "menu f7", "menu fu10", "drag 2 20 60 30 15", "menu i3",
          "menu f7", "down 5 40", "move 30 44", "menu f7", "move 60 40", "up 60 40", "undo", "drag 10 4 40 44 9"}},
        {"--mode",
         9,
         {"#! --screen 64 48", "menu i9", "drag 2 2 60 10 10", "menu f3", "menu fu10", "drag 2 20 60 30 15", "menu i9",
          "menu f5", "down 5 40", "move 30 44", "menu f9", "move 60 40", "up 60 40", "undo", "drag 10 4 40 44 9"}},
        {"--width",
         40,
         {"#! --screen 64 48", "menu fu40", "drag 2 2 60 10 10", "menu f3", "menu fu40", "drag 2 20 60 30 15",
          "menu i3", "menu f5", "down 5 40", "move 30 44", "menu f9", "move 60 40", "up 60 40", "undo",
          "drag 10 4 40 44 9"}},
    };
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("base.pms"));
    std::vector<std::string> saved = base;
    saved.push_back("save " + dir.filePath(QStringLiteral("rebrushed.png")).toStdString());
    writeScript(script, saved);
    const QImage original = Runner(base).replayed();
    for (const auto& c : cases) {
        const Exit r = runner({QStringLiteral("--screen"), QString::number(kW), QString::number(kH), script,
                               QString::fromUtf8(c.option), QString::number(c.value)},
                              dir.path());
        ASSERT_EQ(r.status, 0) << c.option << ": " << r.err.toStdString();
        const QImage got = QImage(dir.filePath(QStringLiteral("rebrushed.png"))).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(got, Runner(c.edited).replayed()) << c.option;
        EXPECT_NE(got, original) << c.option;
    }
    // Several at once, and in the time-lapse too: its last frame is the picture.
    const QString webp = dir.filePath(QStringLiteral("re.webp"));
    const Exit r =
        runner({QStringLiteral("--screen"), QString::number(kW), QString::number(kH), script, QStringLiteral("--brush"),
                QStringLiteral("0"), QStringLiteral("--width"), QStringLiteral("3"), QStringLiteral("--timelapse"),
                webp, QStringLiteral("--seconds"), QStringLiteral("1")},
               dir.path());
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<std::string> both = pm::rebrushed(base, pm::Rebrush{0, -1, 3});
    EXPECT_EQ(decodeWebp(webp).last, Runner(both).replayed());
    EXPECT_EQ(both[1], "menu f0");
    EXPECT_EQ(both[2], "menu fu3");
}

// Options the runner cannot take stop it with the usage, and nothing is written.
TEST(Timelapse, BadOptionsAreUsageErrors) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("s.pms"));
    writeScript(script, {"drag 1 1 20 20 5"});
    const QString out = dir.filePath(QStringLiteral("o.mp4"));
    const QStringList cases[] = {
        {QStringLiteral("--timelapse"), dir.filePath(QStringLiteral("o.avi"))},
        {QStringLiteral("--timelapse"), out, QStringLiteral("--size"), QStringLiteral("0x0")},
        {QStringLiteral("--timelapse"), out, QStringLiteral("--size"), QStringLiteral("64")},
        {QStringLiteral("--timelapse"), out, QStringLiteral("--fps"), QStringLiteral("0")},
        {QStringLiteral("--timelapse"), out, QStringLiteral("--seconds"), QStringLiteral("0")},
        {QStringLiteral("--timelapse"), out, QStringLiteral("--seconds"), QStringLiteral("-3")},
        {QStringLiteral("--timelapse"), out, QStringLiteral("--fps")},
        {QStringLiteral("--fps"), QStringLiteral("10")},
        {QStringLiteral("--brush"), QStringLiteral("46")},
        {QStringLiteral("--brush"), QStringLiteral("-1")},
        {QStringLiteral("--mode"), QStringLiteral("0")},
        {QStringLiteral("--mode"), QStringLiteral("12")},
        {QStringLiteral("--width"), QStringLiteral("7")},
    };
    for (const QStringList& c : cases) {
        const Exit r = runner(QStringList{script} + c, dir.path());
        EXPECT_EQ(r.status, 2) << c.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: pelumover-script"))) << c.join(' ').toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.join(' ').toStdString();
    }
}

// What counts as a painting event.
TEST(Timelapse, PaintingEventsOfEachLine) {
    const struct {
        const char* line;
        long events;
    } cases[] = {
        {"down 1 2", 1},   {"move 1 2", 1},   {"up 1 2", 1},       {"drag 0 0 9 9 7", 9}, {"drag 0 0 9 9 0", 2},
        {"undo", 1},       {"redo", 1},       {"button", 1},       {"menu g12", 1},       {"menu bmpopen", 1},
        {"menu paste", 1}, {"menu clsc", 1},  {"menu black", 1},   {"menu undo", 1},      {"menu f3", 0},
        {"menu fu10", 0},  {"menu i2", 0},    {"menu bmpsave", 0}, {"menu jpg80", 0},     {"menu copy", 0},
        {"menu moji", 0},  {"slider 1 3", 0}, {"# down 1 1", 0},   {"save x.png", 0},     {"pixel 1 1", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pm::paintingEvents(c.line), c.events) << c.line;
}
