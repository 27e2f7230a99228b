// Between steps a worker copies the tiles the last step wrote, and the next
// step takes those copies instead of copying on the move. Whatever is drawn
// between two steps must survive the undo of the later one, whether the
// copies were made and then taken, or were still waiting.
#include "surface/surface.h"
#include "undo/picture_history.h"
#include "undo/write_journal.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QPoint>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRed = 255, kGreen = 65280, kBlue = 16711680, kWhite = 16777215;
constexpr int kW = 200, kH = 150;
constexpr int kTiles = 4 * 3;  // 64 x 64 tiles of a 200 x 150 image

// Tiles with a copy once the worker has copied all it was given: every one
// queued, or none when the copier is switched off.
int settledCopies(int queued) {
    const char* off = std::getenv("PELUMOVER_NO_TILE_COPIER");
    return off && *off == '1' ? 0 : queued;
}

QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, pm::packedToPixel((x * 977 + y * 131) & 0xffffff));
    return img;
}

struct Between {
    const char* name;
    std::function<void(pm::Surface&)> draw;
};

// Writes of every kind made outside a step.
const Between kBetween[] = {
    {"nothing", [](pm::Surface&) {}},
    {"a dot", [](pm::Surface& s) { s.setDrawWidth(1), s.pset(70, 40, kGreen); }},
    {"a wide dot across tiles", [](pm::Surface& s) { s.setDrawWidth(30), s.pset(64, 64, kGreen); }},
    {"rows",
     [](pm::Surface& s) {
         pm::PixelRows rows = s.writeRows(QRect(20, 50, 150, 30));
         for (int y = 50; y < 80; ++y)
             for (int x = 20; x < 170; ++x) rows.row(y)[x] = pm::packedToPixel(x * y);
     }},
    {"the background", [](pm::Surface& s) { s.setBackColor(kBlue); }},
    {"a picture the size of the image", [](pm::Surface& s) { s.setPicture(pattern(kW, kH)); }},
    {"an image in place of the image", [](pm::Surface& s) { s.replaceImage(pattern(kW, kH)); }},
};

enum class Copies { Taken, Pending };

class UndoShadow : public ::testing::TestWithParam<std::tuple<int, Copies>> {};

TEST_P(UndoShadow, WhatIsDrawnBetweenStepsSurvivesTheUndoOfTheNextStep) {
    const Between& between = kBetween[std::get<0>(GetParam())];
    const bool taken = std::get<1>(GetParam()) == Copies::Taken;
    pm::Surface s(kW, kH);
    pm::PainterState st;
    pm::PictureHistory h;
    pm::SurfaceJournal& j = pm::SurfaceJournal::of(s);
    s.setBackColor(kWhite);
    const QImage blank = s.image().copy();
    // A step over every tile, whose close queues them all for copying.
    h.open(s, st);
    s.foreColor = kRed;
    s.box(10, 10, 180, 130);
    if (!taken) j.holdShadow(true);
    h.close(s, st);
    if (taken) {
        j.settleShadow();
        ASSERT_EQ(j.freshShadowTiles(), settledCopies(kTiles));
    }
    const QImage afterFirst = s.image().copy();

    between.draw(s);
    const QImage drawn = s.image().copy();
    if (taken && std::string(between.name) == "nothing") {
        EXPECT_EQ(j.freshShadowTiles(), settledCopies(kTiles));
    }

    // Every tile again, but not the whole image, so that tiles are kept.
    h.open(s, st);
    s.foreColor = 0x563412;
    s.setDrawWidth(1);
    s.box(5, 5, 195, 145);
    // Every copy was taken by the step, none left behind as if still fresh.
    if (taken && std::string(between.name) == "nothing") {
        EXPECT_EQ(j.freshShadowTiles(), 0);
    }
    h.close(s, st);
    ASSERT_NE(s.image(), drawn);
    const QImage afterSecond = s.image().copy();

    ASSERT_TRUE(h.undo(s, st));
    EXPECT_EQ(s.image(), drawn) << between.name;
    ASSERT_TRUE(h.redo(s, st));
    EXPECT_EQ(s.image(), afterSecond) << between.name;
    if (std::string(between.name) == "nothing") {
        ASSERT_TRUE(h.undo(s, st));
        ASSERT_TRUE(h.undo(s, st));
        EXPECT_EQ(s.image(), blank);
        ASSERT_TRUE(h.redo(s, st));
        EXPECT_EQ(s.image(), afterFirst);
    }
    j.holdShadow(false);
}

INSTANTIATE_TEST_SUITE_P(Writes, UndoShadow,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kBetween))),
                                            ::testing::Values(Copies::Taken, Copies::Pending)),
                         [](const ::testing::TestParamInfo<UndoShadow::ParamType>& p) {
                             std::string name = kBetween[std::get<0>(p.param)].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + (std::get<1>(p.param) == Copies::Taken ? "_taken" : "_pending");
                         });

// A copy of the surface, even one made while a journal runs, has no journal
// and so records nothing and keeps no copies of its own; the surface it came
// from goes on recording as before.
TEST(UndoShadowCopy, ACopyOfTheSurfaceRecordsNothing) {
    pm::Surface s(kW, kH);
    s.setBackColor(kWhite);
    pm::SurfaceJournal& journal = pm::SurfaceJournal::of(s);
    journal.start();
    s.pset(10, 10, kRed);
    pm::Surface copy = s;
    copy.pset(150, 120, kRed);
    s.pset(100, 10, kBlue);
    EXPECT_EQ(copy.writeWatcher(), nullptr);
    const pm::WriteJournal j = journal.take();
    ASSERT_EQ(j.tiles.size(), 2u);
    EXPECT_EQ(s.getPixel(150, 120), kWhite);
    EXPECT_EQ(copy.getPixel(100, 10), kWhite);
    journal.settleShadow();
    EXPECT_EQ(journal.freshShadowTiles(), settledCopies(kTiles));
}

// A first write whose box reaches every tile keeps the whole image once
// instead of tile by tile; a box that leaves out a tile keeps tiles. Either
// way the journal holds the image exactly as it was before the write.
TEST(UndoJournalWholeImage, AFirstWriteReachingEveryTileKeepsTheWholeImage) {
    const struct {
        QRect box;
        bool whole;
    } cases[] = {
        {QRect(0, 0, kW, kH), true},
        {QRect(1, 1, kW - 1, kH - 1), true},      // a filter's box: all but the first row and column
        {QRect(63, 63, kW - 63, kH - 63), true},  // still inside the first tile at its corner
        {QRect(64, 0, kW - 64, kH), false},       // leaves out the first column of tiles
        {QRect(0, 0, kW, 128), false},            // leaves out the last row of tiles
        {QRect(0, 0, 193, kH), true},             // reaches one column into the last, 8-pixel tile column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x() << "," << c.box.y() << " " << c.box.width() << "x"
                                        << c.box.height());
        pm::Surface s(kW, kH);
        s.replaceImage(pattern(kW, kH));
        const QImage before = s.image().copy();
        pm::SurfaceJournal& journal = pm::SurfaceJournal::of(s);
        journal.start();
        pm::PixelRows rows = s.writeRows(c.box);
        for (int y = c.box.top(); y <= c.box.bottom(); ++y)
            for (int x = c.box.left(); x <= c.box.right(); ++x) rows.row(y)[x] ^= 0x00ffffffu;
        const pm::WriteJournal j = journal.take();
        ASSERT_EQ(j.replaced.has_value(), c.whole);
        if (c.whole) {
            EXPECT_TRUE(j.tiles.empty());
            EXPECT_EQ(*j.replaced, before);
        } else {
            EXPECT_FALSE(j.tiles.empty());
        }
        const QPoint last = c.box.bottomRight();
        EXPECT_EQ(s.image().pixel(last), before.pixel(last) ^ 0x00ffffffu);
    }
}

// A journal whose one write reaches the whole image through its rows, so
// that it keeps the image whole.
pm::WriteJournal keepWholeImage(pm::SurfaceJournal& journal, pm::Surface& s) {
    journal.start();
    s.writeRows().row(0)[0] ^= 0x00ffffffu;
    return journal.take();
}

// The images of journals handed back serve the next whole-image keeps, a
// few of them, so that steps that come faster than their images come back
// still find memory already touched; beyond those a keep takes new memory.
TEST(UndoJournalWholeImage, HandedBackImagesServeTheNextWholeImageKeeps) {
    pm::Surface s(kW, kH);
    s.replaceImage(pattern(kW, kH));
    pm::SurfaceJournal& journal = pm::SurfaceJournal::of(s);
    const auto keepWhole = [&] { return keepWholeImage(journal, s); };
    // The memory a keep took: the image written on, or the one kept, when
    // the image kept its own and the kept copy went elsewhere.
    const auto keepWholeIntoNew = [&](std::vector<pm::WriteJournal>& into) {
        const uchar* before = s.image().constBits();
        into.push_back(keepWhole());
        const uchar* now = s.image().constBits();
        return now != before ? now : into.back().replaced->constBits();
    };
    pm::WriteJournal first = keepWhole();
    pm::WriteJournal second = keepWhole();
    ASSERT_TRUE(first.replaced && second.replaced);
    const uchar* handedBack[] = {first.replaced->constBits(), second.replaced->constBits()};
    journal.recycle(std::move(first));
    journal.recycle(std::move(second));
    // Takes the memory of an image the journal let go, were there one, so
    // that a new image cannot pass for a handed-back one.
    QImage blocker(kW, kH, QImage::Format_RGB32);
    blocker.fill(Qt::black);
    std::vector<pm::WriteJournal> kept;
    std::vector<const uchar*> served;
    for (int i = 0; i < 2; ++i) served.push_back(keepWholeIntoNew(kept));
    EXPECT_TRUE(std::ranges::is_permutation(served, handedBack));
    EXPECT_EQ(std::ranges::count(handedBack, keepWholeIntoNew(kept)), 0);
    // A handed-back image another holder still shares is never written.
    const QImage shared = *kept.back().replaced;
    const QImage sharedBefore = shared.copy();
    journal.recycle(std::move(kept.back()));
    keepWhole();
    EXPECT_NE(s.image().constBits(), shared.constBits());
    EXPECT_EQ(shared, sharedBefore);
}

// A whole-image keep that finds a spare copies the image into it and
// writes on in place; the copy must stand for the image in every respect
// undo brings back, or the old image itself is kept.
TEST(UndoJournalWholeImage, AKeptCopyIsTheImageInEveryRespect) {
    const struct {
        const char* what;
        bool sameShape;  // as the spares have it
        std::function<void(QImage&)> mark;
    } cases[] = {
        {"the spares' shape", true, [](QImage&) {}},
        {"another resolution", true, [](QImage& i) { i.setDotsPerMeterX(4724); }},
        {"an offset", false, [](QImage& i) { i.setOffset(QPoint(3, -4)); }},
        {"a colour space", false, [](QImage& i) { i.setColorSpace(QColorSpace::SRgb); }},
    };
    for (const auto& c : cases) {
        pm::Surface s(kW, kH);
        s.replaceImage(pattern(kW, kH));
        pm::SurfaceJournal& journal = pm::SurfaceJournal::of(s);
        const auto keepWhole = [&] { return keepWholeImage(journal, s); };
        pm::WriteJournal first = keepWhole();
        pm::WriteJournal second = keepWhole();
        const uchar* handedBack[] = {first.replaced->constBits(), second.replaced->constBits()};
        journal.recycle(std::move(first));
        journal.recycle(std::move(second));
        {
            QImage marked = s.image().copy();
            c.mark(marked);
            s.replaceImage(marked);
        }
        const QImage before = s.image().copy();
        const uchar* buffer = s.image().constBits();
        const pm::WriteJournal kept = keepWhole();
        ASSERT_TRUE(kept.replaced) << c.what;
        const QImage& k = *kept.replaced;
        EXPECT_EQ(k, before) << c.what;
        EXPECT_EQ(k.dotsPerMeterX(), before.dotsPerMeterX()) << c.what;
        EXPECT_EQ(k.offset(), before.offset()) << c.what;
        EXPECT_EQ(k.colorSpace(), before.colorSpace()) << c.what;
        EXPECT_EQ(s.image().constScanLine(0)[0], before.constScanLine(0)[0] ^ 0xffu) << c.what;
        if (c.sameShape) {
            // The image was written where it was; a spare holds the copy.
            EXPECT_EQ(s.image().constBits(), buffer) << c.what;
            EXPECT_EQ(std::ranges::count(handedBack, k.constBits()), 1) << c.what;
        }
    }
}

// An action that writes every pixel of a new image (the move filters) asks
// the journal for a spare: a handed-back image of the image's very size and
// format that nothing else holds, or none.
TEST(UndoJournalWholeImage, SpareImagesServeActionsThatWriteANewImage) {
    pm::Surface s(kW, kH);
    s.replaceImage(pattern(kW, kH));
    pm::SurfaceJournal& journal = pm::SurfaceJournal::of(s);
    EXPECT_TRUE(s.spareImage().isNull());
    pm::WriteJournal kept = keepWholeImage(journal, s);
    ASSERT_TRUE(kept.replaced);
    const uchar* handedBack = kept.replaced->constBits();
    const QImage shared = *kept.replaced;
    journal.recycle(std::move(kept));
    EXPECT_TRUE(s.spareImage().isNull()) << "an image another holder shares";

    journal.start();
    s.writeRows().row(0)[0] ^= 0x00ffffffu;
    kept = journal.take();
    handedBack = kept.replaced->constBits();
    journal.recycle(std::move(kept));
    const QImage spare = s.spareImage();
    EXPECT_EQ(spare.constBits(), handedBack);
    EXPECT_EQ(spare.size(), s.image().size());
    EXPECT_EQ(spare.format(), s.image().format());
    EXPECT_TRUE(s.spareImage().isNull()) << "one spare serves once";
}

// Where the tile copier has copied the tiles since the last step, a write
// reaching every tile takes those copies instead of copying the image.
TEST(UndoJournalWholeImage, AWriteReachingEveryTileTakesTheCopiesWhereTheyAreMade) {
    pm::Surface s(kW, kH);
    s.replaceImage(pattern(kW, kH));
    pm::SurfaceJournal& journal = pm::SurfaceJournal::of(s);
    journal.start();
    s.writeRows().row(0)[0] ^= 0x00ffffffu;
    (void)journal.take();
    journal.settleShadow();
    const QImage before = s.image().copy();
    journal.start();
    pm::PixelRows rows = s.writeRows(QRect(1, 1, kW - 1, kH - 1));
    rows.row(kH - 1)[kW - 1] ^= 0x00ffffffu;
    const pm::WriteJournal j = journal.take();
    const bool copied = settledCopies(kTiles) == kTiles;
    EXPECT_EQ(j.replaced.has_value(), !copied);
    EXPECT_EQ(j.tiles.size(), copied ? static_cast<std::size_t>(kTiles) : 0u);
    for (const pm::SavedTile& t : j.tiles)
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x)
                ASSERT_EQ(t.px[static_cast<std::size_t>(y * t.w + x)], before.pixel(t.x + x, t.y + y));
}

}  // namespace
