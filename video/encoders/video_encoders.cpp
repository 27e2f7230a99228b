// The encoders, in a module of their own that the program loads only to
// write a video, so FFmpeg's hundred libraries cost no other run anything.
#include "video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#include <webp/encode.h>
#include <webp/mux.h>

#include "base/atomic_file.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pm {

namespace {

// RGB32 as it lies in memory on a little-endian machine.
constexpr AVPixelFormat kSourceFormat = AV_PIX_FMT_BGRA;
// Bicubic, as FFmpeg's command line scales by default.
constexpr int kScaleFilter = SWS_BICUBIC;

// The frame as the scalers read it: RGB32.
QImage rgb32(const QImage& img) {
    return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

// A scaler from w x h RGB32 to the encoder's frames. GIF's 3-3-2 palette
// is used without dithering, so flat paint (the white background above
// all) keeps its exact colour instead of a dotted pattern.
SwsContext* makeScaler(int w, int h, int dw, int dh, AVPixelFormat to) {
    SwsContext* c = sws_alloc_context();
    if (!c) return nullptr;
    av_opt_set_int(c, "srcw", w, 0);
    av_opt_set_int(c, "srch", h, 0);
    av_opt_set_int(c, "src_format", kSourceFormat, 0);
    av_opt_set_int(c, "dstw", dw, 0);
    av_opt_set_int(c, "dsth", dh, 0);
    av_opt_set_int(c, "dst_format", to, 0);
    av_opt_set_int(c, "sws_flags", kScaleFilter, 0);
    av_opt_set_int(c, "threads", 0, 0);  // slices on every core, as the command line's scale filter
    if (to == AV_PIX_FMT_RGB8) av_opt_set(c, "sws_dither", "none", 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) {
        sws_freeContext(c);
        return nullptr;
    }
    return c;
}

// Scales img into dst through the frame interface, which runs the
// scaler's slices on its threads; the plain sws_scale call runs one.
int scaleInto(SwsContext* sws, const QImage& img, AVFrame* dst) {
    AVFrame* src = av_frame_alloc();
    if (!src) return AVERROR(ENOMEM);
    src->format = kSourceFormat;
    src->width = img.width();
    src->height = img.height();
    src->data[0] = const_cast<uint8_t*>(img.constBits());  // NOLINT(cppcoreguidelines-pro-type-const-cast): read only
    src->linesize[0] = static_cast<int>(img.bytesPerLine());
    const int r = sws_scale_frame(sws, dst, src);
    av_frame_free(&src);
    return r;
}

QString avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// A temporary file beside the target, named as the program's other
// temporary files are, renamed onto it at the end.
class TempFile {
public:
    bool create(const QString& target, QString& error) {
        const QFileInfo info(target);
        target_ = QFile::encodeName(info.absoluteFilePath());
        QByteArray pattern = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".pelumover-XXXXXX");
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            error = target + ": " + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // Readable as any file the user makes, not only by the owner as mkstemp leaves it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const bool moded = ::fchmod(fd, 0666 & ~mask) == 0;
        ::close(fd);
        path_ = pattern;
        if (!moded) {
            error = target + ": " + QString::fromLocal8Bit(std::strerror(errno));
            remove();
            return false;
        }
        return true;
    }
    ~TempFile() { remove(); }
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const QByteArray& path() const { return path_; }
    // Syncs the finished file and renames it onto the target.
    bool commit(QString& error) {
        const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (!synced || ::rename(path_.constData(), target_.constData()) != 0) {
            error = QFile::decodeName(target_) + ": " + QString::fromLocal8Bit(std::strerror(synced ? errno : err));
            remove();
            return false;
        }
        path_.clear();
        return true;
    }
    void remove() {
        if (!path_.isEmpty()) ::unlink(path_.constData());
        path_.clear();
    }

private:
    QByteArray target_, path_;
};

// Frames through FFmpeg's libraries: scale and convert with swscale, encode,
// mux into the temporary file.
class AvWriter : public VideoWriter {
public:
    ~AvWriter() override {
        // A muxer frees what it holds back only in its trailer (the GIF
        // muxer keeps the last packet there), so an abandoned video still
        // gets one, into the temporary file that goes with it.
        if (headerWritten_ && !finished_) av_write_trailer(fmt_);
        if (fmt_ && fmt_->pb) avio_closep(&fmt_->pb);
        avformat_free_context(fmt_);
        avcodec_free_context(&enc_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        sws_freeContext(sws_);
    }

    bool open(const QString& path, const VideoFormat& f, int sw, int sh) {
        if (!temp_.create(path, error_)) return false;
        const char* muxer = f.kind == VideoKind::Mp4 ? "mp4" : f.kind == VideoKind::Webm ? "webm" : "gif";
        int r = avformat_alloc_output_context2(&fmt_, nullptr, muxer, temp_.path().constData());
        if (r < 0) return fail(r);
        const AVCodec* codec = nullptr;
        AVPixelFormat pix = AV_PIX_FMT_YUV420P;
        if (f.kind == VideoKind::Mp4) {
            codec = avcodec_find_encoder_by_name("libx264");
            if (!codec) codec = avcodec_find_encoder_by_name("libopenh264");
        } else if (f.kind == VideoKind::Webm) {
            codec = avcodec_find_encoder_by_name("libvpx-vp9");
        } else {
            codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
            pix = AV_PIX_FMT_RGB8;
        }
        if (!codec) {
            error_ = path + ": no encoder for this kind of video is installed";
            return false;
        }
        enc_ = avcodec_alloc_context3(codec);
        enc_->width = f.width;
        enc_->height = f.height;
        enc_->pix_fmt = pix;
        enc_->time_base = AVRational{1, f.fps};
        enc_->framerate = AVRational{f.fps, 1};
        enc_->thread_count = 0;  // as many as the machine has, as the command line does
        if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* opts = nullptr;
        encoderSettings(f.kind, &opts);
        r = avcodec_open2(enc_, codec, &opts);
        av_dict_free(&opts);
        if (r < 0) return fail(r);
        AVStream* st = avformat_new_stream(fmt_, nullptr);
        if (!st) return fail(AVERROR(ENOMEM));
        st->time_base = enc_->time_base;
        if ((r = avcodec_parameters_from_context(st->codecpar, enc_)) < 0) return fail(r);
        if ((r = avio_open(&fmt_->pb, temp_.path().constData(), AVIO_FLAG_WRITE)) < 0) return fail(r);
        if ((r = avformat_write_header(fmt_, nullptr)) < 0) return fail(r);
        headerWritten_ = true;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        frame_->format = pix;
        frame_->width = f.width;
        frame_->height = f.height;
        if ((r = av_frame_get_buffer(frame_, 0)) < 0) return fail(r);
        sourceWidth_ = sw;
        sourceHeight_ = sh;
        sws_ = makeScaler(sw, sh, f.width, f.height, pix);
        path_ = path;
        if (!sws_) return failText("cannot scale to that size");
        return true;
    }

    bool add(const QImage& frame) override {
        const QImage img = rgb32(frame);
        // A picture opened at its own size changes the surface's: it is
        // scaled to the video's size like every other frame.
        if (img.width() != sourceWidth_ || img.height() != sourceHeight_) {
            sourceWidth_ = img.width();
            sourceHeight_ = img.height();
            sws_freeContext(sws_);
            sws_ = makeScaler(sourceWidth_, sourceHeight_, enc_->width, enc_->height, enc_->pix_fmt);
            if (!sws_) return failText("cannot scale to that size");
        }
        int r = av_frame_make_writable(frame_);
        if (r < 0) return fail(r);
        if ((r = scaleInto(sws_, img, frame_)) < 0) return fail(r);
        frame_->pts = next_++;
        return send(frame_);
    }

    bool finish() override {
        if (!send(nullptr)) return false;
        finished_ = true;
        int r = av_write_trailer(fmt_);
        if (r < 0) return fail(r);
        if ((r = avio_closep(&fmt_->pb)) < 0) return fail(r);
        return temp_.commit(error_);
    }

private:
    // Quality settings; bench/timelapse.sh gives the command line the same.
    static void encoderSettings(VideoKind kind, AVDictionary** opts) {
        if (kind == VideoKind::Mp4) {
            av_dict_set(opts, "preset", "medium", 0);
            av_dict_set(opts, "crf", "18", 0);
        } else if (kind == VideoKind::Webm) {
            av_dict_set(opts, "crf", "32", 0);
            av_dict_set(opts, "b", "0", 0);
            av_dict_set(opts, "deadline", "good", 0);
            av_dict_set(opts, "cpu-used", "4", 0);
            av_dict_set(opts, "row-mt", "1", 0);
        }
    }

    bool send(AVFrame* frame) {
        int r = avcodec_send_frame(enc_, frame);
        if (r < 0) return fail(r);
        for (;;) {
            r = avcodec_receive_packet(enc_, packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail(r);
            // Every frame lasts one frame's time, the last one too.
            if (packet_->duration <= 0) packet_->duration = 1;
            av_packet_rescale_ts(packet_, enc_->time_base, fmt_->streams[0]->time_base);
            packet_->stream_index = 0;
            r = av_interleaved_write_frame(fmt_, packet_);
            if (r < 0) return fail(r);
        }
    }

    bool fail(int code) { return failText(avError(code)); }
    bool failText(const QString& why) {
        error_ = path_ + (path_.isEmpty() ? "" : ": ") + why;
        temp_.remove();
        return false;
    }

    TempFile temp_;
    QString path_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* enc_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    int64_t next_ = 0;
    bool headerWritten_ = false, finished_ = false;
};

// Animated WebP, lossless, so the last frame is the picture itself.
class WebpWriter : public VideoWriter {
public:
    ~WebpWriter() override {
        if (anim_) WebPAnimEncoderDelete(anim_);
        sws_freeContext(sws_);
    }

    bool open(const QString& path, const VideoFormat& f, int sw, int sh) {
        path_ = path;
        format_ = f;
        sourceWidth_ = sw;
        sourceHeight_ = sh;
        WebPAnimEncoderOptions ao;
        if (!WebPAnimEncoderOptionsInit(&ao) || !WebPConfigInit(&config_)) return failText("libwebp is unusable");
        ao.anim_params.loop_count = 0;
        config_.lossless = 1;
        config_.exact = 1;
        config_.method = 0;  // the fastest lossless effort; painting compresses well anyway
        config_.quality = 25;
        config_.thread_level = 1;
        anim_ = WebPAnimEncoderNew(f.width, f.height, &ao);
        if (!anim_) return failText("cannot start the animation");
        scaled_ = QImage(f.width, f.height, QImage::Format_RGB32);
        return !scaled_.isNull() || failText("cannot allocate a frame");
    }

    bool add(const QImage& frame) override {
        const QImage img = rgb32(frame);
        const QImage* src = &img;
        if (img.width() != format_.width || img.height() != format_.height) {
            if (img.width() != sourceWidth_ || img.height() != sourceHeight_ || !sws_) {
                sourceWidth_ = img.width();
                sourceHeight_ = img.height();
                sws_freeContext(sws_);
                sws_ = makeScaler(sourceWidth_, sourceHeight_, format_.width, format_.height, kSourceFormat);
                if (!sws_) return failText("cannot scale to that size");
            }
            const uint8_t* in[1] = {img.constBits()};
            const int inStride[1] = {static_cast<int>(img.bytesPerLine())};
            uint8_t* out[1] = {scaled_.bits()};
            const int outStride[1] = {static_cast<int>(scaled_.bytesPerLine())};
            sws_scale(sws_, in, inStride, 0, img.height(), out, outStride);
            src = &scaled_;
        }
        WebPPicture pic;
        if (!WebPPictureInit(&pic)) return failText("libwebp is unusable");
        pic.use_argb = 1;
        pic.width = format_.width;
        pic.height = format_.height;
        const bool imported = WebPPictureImportBGRX(&pic, src->constBits(), static_cast<int>(src->bytesPerLine()));
        const bool added = imported && WebPAnimEncoderAdd(anim_, &pic, timestamp(frames_), &config_);
        WebPPictureFree(&pic);
        if (!added) return failText(WebPAnimEncoderGetError(anim_));
        ++frames_;
        return true;
    }

    bool finish() override {
        if (!WebPAnimEncoderAdd(anim_, nullptr, timestamp(frames_), nullptr))
            return failText(WebPAnimEncoderGetError(anim_));
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAssemble(anim_, &data)) return failText(WebPAnimEncoderGetError(anim_));
        const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(data.bytes), static_cast<qsizetype>(data.size));
        const QString err = replaceFile(path_, bytes);
        WebPDataClear(&data);
        if (!err.isEmpty()) {
            error_ = err;
            return false;
        }
        return true;
    }

private:
    // Milliseconds, rounded per frame so the whole keeps the frame rate.
    int timestamp(long frame) const {
        return static_cast<int>((static_cast<long long>(frame) * 1000 + format_.fps / 2) / format_.fps);
    }
    bool failText(const char* why) {
        error_ = path_ + ": " + QString::fromUtf8(why ? why : "libwebp failed");
        return false;
    }

    QString path_;
    VideoFormat format_;
    WebPConfig config_{};
    WebPAnimEncoder* anim_ = nullptr;
    SwsContext* sws_ = nullptr;
    QImage scaled_;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    long frames_ = 0;
};

}  // namespace

}  // namespace pm

// The module's one entry: a writer the caller owns, or nullptr with error.
extern "C" __attribute__((visibility("default"))) pm::VideoWriter* pelumoverOpenVideoWriter(
    const QString& path, const pm::VideoFormat& format, int sourceWidth, int sourceHeight, QString& error);
extern "C" pm::VideoWriter* pelumoverOpenVideoWriter(const QString& path, const pm::VideoFormat& format,
                                                     int sourceWidth, int sourceHeight, QString& error) {
    using namespace pm;
    if (format.kind == VideoKind::Webp) {
        auto w = std::make_unique<WebpWriter>();
        if (w->open(path, format, sourceWidth, sourceHeight)) return w.release();
        error = w->error();
        return nullptr;
    }
    av_log_set_level(AV_LOG_QUIET);  // failures come back as error text
    auto w = std::make_unique<AvWriter>();
    if (w->open(path, format, sourceWidth, sourceHeight)) return w.release();
    error = w->error();
    return nullptr;
}
