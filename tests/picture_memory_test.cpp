// The memory opened pictures decode into: zeroed, each picture its own, and,
// unless switched off, a block of the last size made ready ahead for the next.
#include "files/picture_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool readyMemorySwitchedOff() {
    const char* off = std::getenv("PELUMOVER_NO_READY_MEMORY");
    return off && *off == '1';
}

bool allZero(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        const uchar* row = img.constScanLine(y);
        for (qsizetype i = 0; i < img.bytesPerLine(); ++i)
            if (row[i] != 0) return false;
    }
    return true;
}

TEST(PictureMemory, EachPictureGetsZeroedMemoryAndTheNextOneIsMadeReady) {
    struct Case {
        int w, h;
        QImage::Format format;
        std::size_t bytes;  // of a block for this size
    } cases[] = {
        {317, 211, QImage::Format_RGB32, 317 * 4 * 211},
        {301, 97, QImage::Format_Indexed8, 304 * 97},
        {1, 1, QImage::Format_ARGB32, 4},
    };
    for (const Case& c : cases) {
        const std::size_t want = readyMemorySwitchedOff() ? 0 : c.bytes;
        QImage first = pm::zeroedImage(QSize(c.w, c.h), c.format, true);
        ASSERT_FALSE(first.isNull()) << c.w;
        EXPECT_TRUE(allZero(first)) << c.w;
        EXPECT_EQ(pm::readyPictureBytes(), want) << c.w;
        first.fill(0x5a);
        // The next picture of that size takes the ready block, never the
        // memory of one still in use, and another is made ready after it.
        const QImage second = pm::zeroedImage(QSize(c.w, c.h), c.format, true);
        ASSERT_FALSE(second.isNull()) << c.w;
        EXPECT_NE(second.constBits(), first.constBits()) << c.w;
        EXPECT_TRUE(allZero(second)) << c.w;
        EXPECT_EQ(pm::readyPictureBytes(), want) << c.w;
    }
    // Without keepReady nothing is made ready for that size.
    const QImage plain = pm::zeroedImage(QSize(123, 45), QImage::Format_RGB32, false);
    EXPECT_TRUE(allZero(plain));
    EXPECT_NE(pm::readyPictureBytes(), std::size_t{123 * 4 * 45});
}

}  // namespace
