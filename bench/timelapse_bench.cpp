// The time-lapse encoder beside FFmpeg's command line (bench/timelapse.sh):
//   frames SCRIPT W H SECONDS FPS OUT.raw   renders the frames of a script as raw BGRA video
//   encode IN.raw W H FPS OUT.EXT           encodes those frames as the runner does; prints seconds
#include "tools/script_runner.h"
#include "video/video_writer.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Replays the script through a player on a W x H form and writes each rendered frame straight to
// the raw file, so no more than the callback's frame is held here. Standard output gets only the
// frame count.
int frames(char** argv) {
    std::vector<std::string> lines;
    if (!pm::readScriptLines(QString::fromLocal8Bit(argv[2]), lines)) return 1;
    pm::FormConfig cfg;
    cfg.screenWidth = std::atoi(argv[3]);
    cfg.screenHeight = std::atoi(argv[4]);
    std::ostringstream out, err;
    auto player = pm::makeScriptPlayer(out, err, cfg);
    pm::TimelapseOptions o;
    o.output = QStringLiteral("frames.mp4");
    o.seconds = std::atof(argv[5]);
    o.fps = std::atoi(argv[6]);
    std::ofstream raw(argv[7], std::ios::binary);
    long n = 0;
    const pm::TimelapseResult r = pm::renderTimelapseFrames(lines, *player, o, [&](const QImage& img, QString&) {
        // Rows go out one by one at exactly width * 4 bytes, so the file has no padding: a row
        // 1920 pixels wide is 7680 bytes.
        for (int y = 0; y < img.height(); ++y)
            raw.write(reinterpret_cast<const char*>(img.constScanLine(y)),
                      static_cast<std::streamsize>(img.width()) * 4);
        ++n;
        // The stream turns false once a write fails, or if the file never opened, and this passes
        // that on to the renderer.
        return static_cast<bool>(raw);
    });
    if (!r.ok) {
        std::cerr << r.error.toStdString() << "\n";
        return 1;
    }
    std::cout << n << "\n";
    return 0;
}

int encode(char** argv) {
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    pm::VideoFormat f;
    const QString outPath = QString::fromLocal8Bit(argv[6]);
    f.kind = *pm::videoKindOf(outPath);
    f.width = w;
    f.height = h;
    f.fps = std::atoi(argv[5]);
    // The time covers opening the writer and reading the raw file as well as encoding.
    const auto start = std::chrono::steady_clock::now();
    QString error;
    auto writer = pm::openVideoWriter(outPath, f, w, h, error);
    if (!writer) {
        std::cerr << error.toStdString() << "\n";
        return 1;
    }
    std::ifstream raw(argv[2], std::ios::binary);
    QImage img(w, h, QImage::Format_RGB32);
    // Each read takes one whole frame, 640 x 480 x 4 = 1228800 bytes; a shorter remainder ends the
    // loop unencoded. The non-const bits() detaches the image first if its pixels are shared.
    while (raw.read(reinterpret_cast<char*>(img.bits()), static_cast<std::streamsize>(img.sizeInBytes())))
        if (!writer->add(img)) break;
    // Finishing comes before the clock is read, so its work is timed too.
    if (!writer->finish()) {
        std::cerr << writer->error().toStdString() << "\n";
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg || type == QtCriticalMsg) std::cerr << msg.toStdString() << "\n";
    });
    // Qt sees only the program name, leaving the mode and its arguments alone.
    int qargc = 1;
    QGuiApplication app(qargc, argv);
    pm::setVideoModule(QStringLiteral(PELUMOVER_VIDEO_MODULE));
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "frames" && argc == 8) return frames(argv);
    if (mode == "encode" && argc == 7) return encode(argv);
    std::cerr << "usage: pelumover_timelapse_bench frames SCRIPT W H SECONDS FPS OUT.raw\n"
                 "       pelumover_timelapse_bench encode IN.raw W H FPS OUT.mp4|.webm|.gif|.webp\n";
    return 2;
}
