#pragma once
// Writes frames into a video file: H.264 in MP4, VP9 in WebM (FFmpeg's
// libraries), animated WebP (libwebp's animation encoder, lossless) or GIF
// (FFmpeg's encoder). Frames come at the picture's size and are scaled to the
// video's. The file appears only once finish() succeeds: until then it is a
// temporary file beside it, removed on failure or when the writer is dropped.
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace pm {

enum class VideoKind { Mp4, Webm, Webp, Gif };

// The kind a file name asks for by its extension, or none.
std::optional<VideoKind> videoKindOf(const QString& path);
// Whether the kind stores colour as 4:2:0, whose sizes must be even.
bool needsEvenSize(VideoKind kind);

struct VideoFormat {
    VideoKind kind = VideoKind::Mp4;
    int width = 0, height = 0;  // the video's size
    int fps = 30;
};

class VideoWriter {
public:
    virtual ~VideoWriter() = default;
    // Adds one frame shown for 1/fps second; false with error() on failure.
    virtual bool add(const QImage& frame) = 0;
    // Ends the stream and puts the file in place; false with error().
    virtual bool finish() = 0;
    const QString& error() const { return error_; }

protected:
    QString error_;
};

// A writer for path, or nullptr with error set to why not. The frames added
// are of sourceWidth x sourceHeight, RGB32. The encoders live in a module,
// pelumover-video.so, loaded at the first call: beside the program, else in
// its installed library folder.
std::unique_ptr<VideoWriter> openVideoWriter(const QString& path, const VideoFormat& format, int sourceWidth,
                                             int sourceHeight, QString& error);

// Loads the encoders from this file instead (for tests, whose programs sit
// elsewhere); before the first openVideoWriter.
void setVideoModule(const QString& path);

}  // namespace pm
