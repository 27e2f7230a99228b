/*
 * Decodes the first frame of a JPEG XL file held in memory into an sRGB ARGB32 image, or gives
 * nullopt when any needed step fails. readJxl checks the signature, sets up a decoder and a thread
 * runner that allocate through one shared Budget, then loops on the decoder's events. The basic
 * info event makes the image, the colour event fetches the profile, the buffer event lends the
 * image's pixels to the codec, and the full image event converts and returns the result.
 */
#include "files/jxl_reader.h"

#include "files/picture_colour.h"
#include "files/picture_memory.h"

#include <QImageReader>

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace pm {

namespace {

// Every block the codec asks for is counted, and one that would take the
// total past the allocation limit is refused: the codec's own working
// memory, several times the picture's, is bounded as the picture is.
struct Budget {
    // Atomic because the codec may allocate and free from its worker threads at once.
    std::atomic<std::uint64_t> used{0};
    std::uint64_t limit = 0;
};

constexpr std::size_t kPrefix = 16;  // keeps the blocks 16-byte aligned

void* budgetAlloc(void* opaque, std::size_t size) {
    auto* b = static_cast<Budget*>(opaque);
    // The size is added before the test, so two threads cannot both pass on the same remaining
    // room; a refused or failed request takes its share back. With a limit of 100 and 80 used, a
    // request for 30 sees 110, returns the count to 80 and gives null.
    if (b->used.fetch_add(size) + size > b->limit) {
        b->used.fetch_sub(size);
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kPrefix));
    if (!block) {
        b->used.fetch_sub(size);
        return nullptr;
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    // The size sits in the prefix because budgetFree is given only the address; it steps back by
    // kPrefix to read the size and find the pointer malloc returned.
    return block + kPrefix;
}

void budgetFree(void* opaque, void* address) {
    if (!address) return;
    auto* block = static_cast<unsigned char*>(address) - kPrefix;
    static_cast<Budget*>(opaque)->used.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

struct DecoderFree {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
struct RunnerFree {
    void operator()(void* r) const { JxlThreadParallelRunnerDestroy(r); }
};

}  // namespace

bool looksLikeJxl(const QByteArray& data) {
    const JxlSignature s =
        JxlSignatureCheck(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    return s == JXL_SIG_CODESTREAM || s == JXL_SIG_CONTAINER;
}

std::optional<QImage> readJxl(const QByteArray& data) {
    if (!looksLikeJxl(data)) return std::nullopt;
    // Declared before the decoder and the runner so that it is destroyed after them: their
    // destruction still frees blocks through it.
    Budget budget;
    budget.limit = std::uint64_t(QImageReader::allocationLimit()) << 20;
    const JxlMemoryManager memory{&budget, budgetAlloc, budgetFree};
    const std::unique_ptr<JxlDecoder, DecoderFree> dec(JxlDecoderCreate(&memory));
    if (!dec) return std::nullopt;
    const std::unique_ptr<void, RunnerFree> runner(
        JxlThreadParallelRunnerCreate(&memory, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
    // Without a runner the decode goes on in the calling thread.
    if (runner && JxlDecoderSetParallelRunner(dec.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS)
        return std::nullopt;
    if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
        JXL_DEC_SUCCESS)
        return std::nullopt;
    if (JxlDecoderSetInput(dec.get(), reinterpret_cast<const uint8_t*>(data.constData()),
                           static_cast<std::size_t>(data.size())) != JXL_DEC_SUCCESS)
        return std::nullopt;
    // The whole file has been given, so the decoder need not expect more.
    JxlDecoderCloseInput(dec.get());

    // Four 8-bit channels a pixel, with rows packed without padding (align 0), to match RGBA8888.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage image;
    QByteArray icc;
    for (;;) {
        switch (JxlDecoderProcessInput(dec.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return std::nullopt;
            // The size is before the turn; the last four turns swap the sides.
            const bool swapped = info.orientation >= JXL_ORIENT_TRANSPOSE;
            // The decoder turns the pixels itself by default, so the image takes the turned size:
            // 4000 x 3000 with a quarter turn needs 3000 x 4000.
            const QSize size =
                swapped ? QSize(int(info.ysize), int(info.xsize)) : QSize(int(info.xsize), int(info.ysize));
            image = zeroedImage(size, QImage::Format_RGBA8888, false);
            if (image.isNull()) return std::nullopt;
            break;
        }
        case JXL_DEC_COLOR_ENCODING: {
            std::size_t size = 0;
            // The profile asked for is that of the pixels as they are output. One of 16 MiB or
            // more, or one that can't be fetched, leaves icc empty and the decode continues.
            if (JxlDecoderGetICCProfileSize(dec.get(), &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                    JXL_DEC_SUCCESS &&
                size > 0 && size < (std::size_t(1) << 24)) {
                icc.resize(static_cast<qsizetype>(size));
                if (JxlDecoderGetColorAsICCProfile(dec.get(), &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                                   reinterpret_cast<uint8_t*>(icc.data()), size) != JXL_DEC_SUCCESS)
                    icc.clear();
            }
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            std::size_t size = 0;
            // The codec writes straight into the image, so its packed layout must match exactly:
            // 100 x 50 pixels need 20000 bytes in rows of 400.
            if (image.isNull() || JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS ||
                size != static_cast<std::size_t>(image.sizeInBytes()) ||
                image.bytesPerLine() != qsizetype(image.width()) * 4)
                return std::nullopt;
            if (JxlDecoderSetImageOutBuffer(dec.get(), &format, image.bits(), size) != JXL_DEC_SUCCESS)
                return std::nullopt;
            break;
        }
        case JXL_DEC_FULL_IMAGE: {
            // The first frame is the picture; the rest of an animation is not read.
            QImage out = image.convertToFormat(QImage::Format_ARGB32);
            if (out.isNull()) return std::nullopt;
            convertToSrgb(out, icc);
            return out;
        }
        default:
            // An error, or a file that ends before its first frame does.
            return std::nullopt;
        }
    }
}

}  // namespace pm
