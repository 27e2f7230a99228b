/*
 * Maps file extensions to video kinds and creates writers through an encoder module loaded at run
 * time. openVideoWriter gets the module's factory function from entry(), which looks it up once
 * and caches it or the reason it failed. A path given to setVideoModule therefore has to be set
 * before that first lookup.
 */
#include "video/video_writer.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <mutex>

namespace pm {

namespace {

using OpenFn = VideoWriter* (*)(const QString&, const VideoFormat&, int, int, QString&);

QString& modulePath() {
    static QString path;
    return path;
}

// The places the module is looked for, in order.
QStringList moduleCandidates() {
    if (!modulePath().isEmpty()) return {modulePath()};
    const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {dir + QStringLiteral("/pelumover-video.so"),
            dir + QStringLiteral("/" PELUMOVER_VIDEO_MODULE_DIR "/pelumover-video.so")};
}

// The module's entry, loaded once; nullptr with why when it is not there.
OpenFn entry(QString& why) {
    static std::once_flag once;
    static OpenFn fn = nullptr;
    static QString reason;
    // A failure is kept for the life of the process too, with no second try. A file that exists
    // but does not load ends the search; only a missing one leads on to the next candidate.
    std::call_once(once, [] {
        for (const QString& p : moduleCandidates()) {
            if (!QFileInfo::exists(p)) continue;
            void* h = dlopen(QFile::encodeName(p).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!h) {
                reason = QString::fromLocal8Bit(dlerror());
                return;
            }
            // The cast is unchecked, so the module's function must match OpenFn exactly. The
            // handle stays open because fn points into the module.
            fn = reinterpret_cast<OpenFn>(dlsym(h, "pelumoverOpenVideoWriter"));
            if (!fn) reason = p + QStringLiteral(": not the program's video module");
            return;
        }
        reason = QStringLiteral("the video encoders (pelumover-video.so) are not installed");
    });
    why = reason;
    return fn;
}

}  // namespace

std::optional<VideoKind> videoKindOf(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "mp4") return VideoKind::Mp4;
    if (ext == "webm") return VideoKind::Webm;
    if (ext == "webp") return VideoKind::Webp;
    if (ext == "gif") return VideoKind::Gif;
    return std::nullopt;
}

bool needsEvenSize(VideoKind kind) { return kind == VideoKind::Mp4 || kind == VideoKind::Webm; }

void setVideoModule(const QString& path) { modulePath() = path; }

std::unique_ptr<VideoWriter> openVideoWriter(const QString& path, const VideoFormat& format, int sourceWidth,
                                             int sourceHeight, QString& error) {
    QString why;
    const OpenFn open = entry(why);
    if (!open) {
        error = path + ": " + why;
        return nullptr;
    }
    return std::unique_ptr<VideoWriter>(open(path, format, sourceWidth, sourceHeight, error));
}

}  // namespace pm
