/*
 * Replays a script on a ScriptPlayer and samples its picture into frames spread over the script's
 * painting events, then holds the last picture. renderTimelapse opens a writer and hands
 * renderTimelapseFrames a sink that feeds it, so the replay loop itself knows nothing of files.
 * Errors and cancellation come back in TimelapseResult, and the writer is finished only after a
 * complete replay.
 */
#include "video/timelapse.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <memory>

namespace pm {

namespace {

// Frames a video may hold, so a huge --seconds or --fps is refused early.
constexpr double kMaxFrames = 1000000;
constexpr int kMaxSide = 16384;

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

}  // namespace

QString checkTimelapseOptions(const TimelapseOptions& o) {
    if (!videoKindOf(o.output)) return o.output + ": the video must be .mp4, .webm, .webp or .gif";
    if (o.fps < 1 || o.fps > 240) return QStringLiteral("--fps must be 1 to 240");
    // Both comparisons are false for NaN, so the isfinite test is what refuses it. The cap counts
    // the painting frames, not the held second.
    if (!std::isfinite(o.seconds) || o.seconds <= 0 || o.seconds * o.fps > kMaxFrames)
        return QStringLiteral("--seconds must be above 0 and give at most 1000000 frames");
    if ((o.width != 0 || o.height != 0) && (o.width < 2 || o.height < 2 || o.width > kMaxSide || o.height > kMaxSide))
        return QStringLiteral("--size must be 2x2 to 16384x16384");
    return {};
}

void timelapseSize(const TimelapseOptions& o, int pictureWidth, int pictureHeight, int& width, int& height) {
    width = o.width > 0 ? o.width : pictureWidth;
    height = o.height > 0 ? o.height : pictureHeight;
    // The kind is dereferenced unchecked, so the options must have passed checkTimelapseOptions.
    // Clearing the low bit rounds down, 101 to 100, and the floor of 2 keeps a side of 1 from
    // becoming 0.
    if (needsEvenSize(*videoKindOf(o.output))) {
        width = std::max(2, width & ~1);
        height = std::max(2, height & ~1);
    }
}

TimelapseResult renderTimelapseFrames(const std::vector<std::string>& lines, ScriptPlayer& player,
                                      const TimelapseOptions& options, const FrameSink& sink,
                                      const std::function<void(const TimelapseProgress&)>& progress,
                                      const std::atomic<bool>* cancel) {
    TimelapseResult result;
    if (QString why = checkTimelapseOptions(options); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    long events = 0;
    for (const std::string& l : lines) events += paintingEvents(l);

    // 10 seconds at 30 fps give 300 painting frames plus 30 held ones. The minimum of 1 also keeps
    // the division in due() defined.
    const long frames = std::max(1L, std::lround(options.seconds * options.fps));
    const long held = options.fps;
    TimelapseProgress shown{0, frames + held};

    auto put = [&](const QImage& img) {
        if (!sink(img, result.error)) return false;
        ++shown.framesDone;
        if (progress) progress(shown);
        return true;
    };
    // Frame k (1 .. frames) shows the picture after event k * events / frames,
    // so the last painting frame follows the last event.
    long frame = 1, seen = 0;
    // With 3 events and 6 frames the quotients are 0, 1, 1, 2, 2, 3: frame 1 is due before any
    // event, frames 2 and 3 after the first, frame 6 after the last. With no events each quotient
    // is 0, so the painting frames go out before the first line.
    auto due = [&] { return frame <= frames && (frame * events) / frames <= seen; };
    auto emitDue = [&] {
        while (due()) {
            if (!put(player.picture())) return false;
            ++frame;
        }
        return true;
    };
    long number = 0;
    try {
        for (const std::string& c : rebrushChoices(options.rebrush)) player.line(c);
        if (!emitDue()) return result;
        bool more = true;
        for (const std::string& text : lines) {
            ++number;
            const std::string line = rebrushedLine(text, options.rebrush);
            const long n = paintingEvents(line);
            const std::vector<std::string> parts = n > 1 ? openDrag(line) : std::vector<std::string>{line};
            // A long drag can be cancelled between its moves.
            for (const std::string& part : parts) {
                if (cancelled(cancel)) {
                    result.cancelled = true;
                    return result;
                }
                more = player.line(part);
                // A line left whole adds its full n at once; an opened drag adds the count of each
                // part, so frames can fall in the middle of a stroke.
                seen += parts.size() == 1 ? n : paintingEvents(part);
                if (!emitDue()) return result;
                if (!more) break;
            }
            // A closed form ends the replay early. The loop after the try then fills the frames
            // not yet shown, so the total stays frames + held.
            if (!more) break;
        }
    } catch (const std::exception& e) {
        result.error = "line " + QString::number(number) + ": " + QString::fromUtf8(e.what());
        return result;
    }
    // The remaining frames and the held second show the replayed picture.
    for (; frame <= frames + held; ++frame) {
        if (cancelled(cancel)) {
            result.cancelled = true;
            return result;
        }
        if (!put(player.picture())) return result;
    }
    result.ok = true;
    return result;
}

TimelapseResult renderTimelapse(const std::vector<std::string>& lines, ScriptPlayer& player,
                                const TimelapseOptions& options,
                                const std::function<void(const TimelapseProgress&)>& progress,
                                const std::atomic<bool>* cancel) {
    TimelapseResult result;
    if (QString why = checkTimelapseOptions(options); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    const QImage& pic = player.picture();
    VideoFormat format;
    format.kind = *videoKindOf(options.output);
    format.fps = options.fps;
    timelapseSize(options, pic.width(), pic.height(), format.width, format.height);
    std::unique_ptr<VideoWriter> writer =
        openVideoWriter(options.output, format, pic.width(), pic.height(), result.error);
    if (!writer) return result;
    const FrameSink add = [&](const QImage& img, QString& error) {
        if (writer->add(img)) return true;
        error = writer->error();
        return false;
    };
    result = renderTimelapseFrames(lines, player, options, add, progress, cancel);
    // After an error or a cancellation finish() is skipped and the writer is dropped on return,
    // which discards its temporary file.
    if (result.ok && !writer->finish()) {
        result.ok = false;
        result.error = writer->error();
    }
    return result;
}

bool readScriptLines(const QString& path, std::vector<std::string>& lines) {
    std::ifstream f(path.toStdString(), std::ios::binary);
    if (!f) return false;
    lines.clear();
    for (std::string s; std::getline(f, s);) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        lines.push_back(std::move(s));
    }
    // getline leaves the stream failed even at a normal end of file, so bad() is what tells a read
    // error apart.
    return !f.bad();
}

}  // namespace pm
