#pragma once
// A time-lapse of a script: the script is replayed once, and frames evenly
// spaced over its painting events (video/script_lines.h) are written into a
// video, the last frame, which is the replayed picture, held one second more.
#include "video/script_lines.h"
#include "video/video_writer.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace pm {

// What replays a script one line at a time on a freshly started form: the
// script runner's interpreter, or any other that speaks its language.
class ScriptPlayer {
public:
    virtual ~ScriptPlayer() = default;
    // Runs one line; false once the script has closed the form. A line that
    // cannot be run throws std::exception with the reason.
    virtual bool line(const std::string& text) = 0;
    // The persistent image as it stands.
    virtual const QImage& picture() const = 0;
};

struct TimelapseOptions {
    QString output;       // .mp4, .webm, .webp or .gif
    double seconds = 10;  // the painting's length in the video, before the held last second
    int fps = 30;
    int width = 0, height = 0;  // 0 x 0: the picture's size (even for MP4 and WebM)
    Rebrush rebrush;            // replays with another brush, mode or width
};

// Checks the options; empty when they can be rendered, else why not.
QString checkTimelapseOptions(const TimelapseOptions& o);

// The video's size for a picture of width x height: the asked one or the
// picture's, made even where the video's colour layout needs it.
void timelapseSize(const TimelapseOptions& o, int pictureWidth, int pictureHeight, int& width, int& height);

struct TimelapseProgress {
    long framesDone = 0, framesTotal = 0;
};

struct TimelapseResult {
    bool ok = false;
    bool cancelled = false;
    QString error;  // "line N: reason" for a script line, "PATH: reason" for the file
};

// Replays lines on player (re-brushed as the options say; the choices run
// before the first line, which keeps the lines' numbers) and writes the video. progress, when given, is
// called after each frame written; a set cancel stops at the next line and
// leaves no file. The output appears only when the whole video is written.
TimelapseResult renderTimelapse(const std::vector<std::string>& lines, ScriptPlayer& player,
                                const TimelapseOptions& options,
                                const std::function<void(const TimelapseProgress&)>& progress = {},
                                const std::atomic<bool>* cancel = nullptr);

// Takes each frame; false, with error set, stops the rendering.
using FrameSink = std::function<bool(const QImage& frame, QString& error)>;

// The same frames, at the picture's size, handed to sink instead of a
// video (the benchmark keeps them as raw video); options.output only
// names the kind.
TimelapseResult renderTimelapseFrames(const std::vector<std::string>& lines, ScriptPlayer& player,
                                      const TimelapseOptions& options, const FrameSink& sink,
                                      const std::function<void(const TimelapseProgress&)>& progress = {},
                                      const std::atomic<bool>* cancel = nullptr);

// The lines of a script file (a trailing CR dropped), or false.
bool readScriptLines(const QString& path, std::vector<std::string>& lines);

}  // namespace pm
