// Undo and redo rewind the picture (image, background colour and picture,
// extent), never the hand.
#include "form_fixture.h"

#include "commands/command_table.h"
#include "stroke/stroke_controller.h"
#include "undo/journal_packer.h"
#include "undo/picture_history.h"
#include "undo/write_journal.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <string_view>

using namespace pmtest;
using pm::Num;

namespace {

// How a history packs its steps in a test: as the program does (whole-image
// steps at once, tile steps beyond the newest few tens of megabytes), or
// every step at once, with the test waiting for the packer after each event
// or never (undo then takes steps back from the packer at any stage).
enum class Packing { AsRecorded, EveryStepSettled, EveryStepUnsettled };

const char* packingName(Packing p) {
    switch (p) {
    case Packing::AsRecorded: return "AsRecorded";
    case Packing::EveryStepSettled: return "EveryStepSettled";
    case Packing::EveryStepUnsettled: return "EveryStepUnsettled";
    }
    return "?";
}

constexpr Packing kPackings[] = {Packing::AsRecorded, Packing::EveryStepSettled, Packing::EveryStepUnsettled};

void packAs(pm::PictureHistory& h, Packing p) {
    if (p != Packing::AsRecorded) h.setUnpackedTileBytes(0);
}

void afterEvent(pm::PictureHistory& h, pm::Surface& s, Packing p) {
    if (p == Packing::EveryStepSettled) h.settle(s);
}

// Words that do not pack: random in all 32 bits.
void scribbleNoise(pm::Surface& s, const QRect& area, std::mt19937& gen) {
    pm::PixelRows rows = s.writeRows(area);
    const QRect r = area.intersected(QRect(0, 0, s.width(), s.height()));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) rows.row(y)[x] = gen();
}

class Undo : public FormTest {
protected:
    void stroke(float x0, float y0, float x1, float y1) {
        down(x0, y0);
        for (int i = 1; i <= 8; ++i) move(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
        up(x1, y1);
    }
    QImage picture() const { return form->surf.image().copy(); }
};

// How the worker that copies tiles between steps runs beside a session:
// as it likes; waited for after every event, so that steps take its
// copies; or held, so that every copy is still waiting when a step writes.
enum class Shadow { Unsettled, Settled, Pending };

std::string shadowName(const ::testing::TestParamInfo<Shadow>& p) {
    return p.param == Shadow::Unsettled ? "Unsettled" : p.param == Shadow::Settled ? "Settled" : "Pending";
}

void startShadow(pm::Surface& s, Shadow mode) {
    if (mode == Shadow::Pending) pm::SurfaceJournal::of(s).holdShadow(true);
}

void afterEvent(pm::Surface& s, Shadow mode) {
    if (mode == Shadow::Settled) pm::SurfaceJournal::of(s).settleShadow();
}

// The sessions run under every way of packing steps beside every way of
// running the tile copier.
using Settling = std::tuple<Packing, Shadow>;

std::string settlingName(const ::testing::TestParamInfo<Settling>& p) {
    return std::string(packingName(std::get<0>(p.param))) + "_" +
           shadowName(::testing::TestParamInfo<Shadow>(std::get<1>(p.param), p.index));
}

template <class Base>
class Settled : public Base, public ::testing::WithParamInterface<Settling> {
protected:
    static Packing packing() { return std::get<0>(GetParam()); }
    static Shadow shadow() { return std::get<1>(GetParam()); }
};
using UndoSession = Settled<Undo>;
using HistorySession = Settled<::testing::Test>;

const auto kSettlings = ::testing::Combine(::testing::ValuesIn(kPackings),
                                           ::testing::Values(Shadow::Unsettled, Shadow::Settled, Shadow::Pending));

}  // namespace

TEST_F(Undo, StrokesComeBackOneAtATimeAndRedoPutsThemBack) {
    menu("fu10");
    form->userMovedSlider(1, 255);
    std::vector<QImage> before;
    const float ys[] = {40, 100, 160};
    for (float y : ys) {
        before.push_back(picture());
        stroke(20, y, 300, y + 20);
    }
    const QImage last = picture();
    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(form->undo());
        EXPECT_EQ(form->surf.image(), before[static_cast<size_t>(i)]) << "after undoing stroke " << i;
    }
    EXPECT_FALSE(form->undo());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(form->redo());
    EXPECT_EQ(form->surf.image(), last);
    EXPECT_FALSE(form->redo());
}

TEST_F(Undo, ANewStepAfterUndoDropsWhatCouldBeRedone) {
    menu("fu5");
    stroke(20, 40, 200, 40);
    stroke(20, 80, 200, 80);
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(form->history().redoSteps(), 1u);
    stroke(20, 120, 200, 120);
    EXPECT_EQ(form->history().redoSteps(), 0u);
    EXPECT_FALSE(form->redo());
    EXPECT_EQ(pixel(100, 80), kWhite);
    EXPECT_EQ(pixel(100, 120), 0);
}

TEST_F(Undo, CanvasCommandsAreStepsWithTheirBackgroundColour) {
    menu("fu5");
    stroke(20, 40, 200, 40);
    const QImage drawn = picture();
    menu("black");
    EXPECT_EQ(form->surf.backColor(), 0);
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(form->surf.backColor(), kWhite);
    EXPECT_EQ(form->surf.image(), drawn);
    ASSERT_TRUE(form->redo());
    EXPECT_EQ(form->surf.backColor(), 0);
    EXPECT_EQ(pixel(100, 40), 0);
    EXPECT_EQ(pixel(5, 5), 0);
    // Choosing a brush or a width changes no picture: no step.
    const size_t steps = form->history().undoSteps();
    menu("f3");
    menu("fu20");
    menu("i4");
    EXPECT_EQ(form->history().undoSteps(), steps);
}

TEST_F(Undo, WaitingTextIsAStepOfItsOwnBeforeTheStroke) {
    menu("fu3");
    menu("moji");
    form->setText1(QStringLiteral("abc"));
    form->clickCommand1();
    const QImage blank = picture();
    down(50, 50);
    const QImage withText = picture();
    EXPECT_NE(withText, blank);
    move(150, 60);
    move(200, 90);
    up(200, 90);
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(form->surf.image(), withText);
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(form->surf.image(), blank);
}

TEST_F(Undo, TheBrushPenTailAfterReleaseBelongsToItsStroke) {
    menu("fu20");
    menu("f1");
    const QImage blank = picture();
    clock.now = 36000;
    down(40, 100);
    for (int i = 1; i <= 6; ++i) move(40.f + 20 * i, 100);
    up(160, 100);
    // The tail goes on over the next moves until the brush ends it.
    for (int i = 0; i < 40 && st().drawing; ++i) {
        clock.now += 0.5;
        move(170.f + i, 100);
    }
    ASSERT_FALSE(st().drawing);
    EXPECT_EQ(form->history().undoSteps(), 1u);
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(form->surf.image(), blank);
}

TEST_F(Undo, UndoInTheMiddleOfAStrokeEndsWhatItDrewSoFarAndTheStrokeGoesOn) {
    menu("fu5");
    const QImage blank = picture();
    down(20, 50);
    move(60, 50);  // the first move only records its point
    move(100, 50);
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(form->surf.image(), blank);
    EXPECT_TRUE(st().drawing);
    move(150, 50);  // a new step: the segment from the last point on
    up(150, 50);
    EXPECT_EQ(pixel(125, 50), 0);
    EXPECT_EQ(pixel(60, 50), kWhite);
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(form->surf.image(), blank);
}

TEST_F(Undo, TheHandStaysAsItIs) {
    menu("fu10");
    menu("i4");
    menu("f4");
    stroke(20, 40, 250, 140);
    const auto hand = [&] {
        return std::vector<std::string>{st().vals[pm::kRed].format(),
                                        st().vals[pm::kGreen].format(),
                                        st().vals[pm::kBlue].format(),
                                        st().vals[pm::kPenWidth].format(),
                                        st().vals[pm::kColourMode].format(),
                                        st().dd.format(),
                                        st().ta.format(),
                                        st().a1.format(),
                                        st().vals[pm::stepCell(1)].format(),
                                        std::to_string(form->ctl.slider(1)),
                                        std::to_string(form->surf.drawWidth()),
                                        std::to_string(form->surf.foreColor)};
    };
    const auto before = hand();
    const auto draws = form->rnd.drawn();
    ASSERT_TRUE(form->undo());
    ASSERT_TRUE(form->redo());
    EXPECT_EQ(hand(), before);
    EXPECT_EQ(form->rnd.drawn(), draws);
}

TEST_F(Undo, NothingToUndoOrRedoThousandsOfTimesChangesNothing) {
    const QImage blank = picture();
    for (int i = 0; i < 5000; ++i) {
        EXPECT_FALSE(form->undo());
        EXPECT_FALSE(form->redo());
    }
    EXPECT_EQ(form->history().bytes(), 0u);
    EXPECT_EQ(form->surf.image(), blank);
}

class HistoryPacking : public ::testing::TestWithParam<Packing> {};

// The picture is noise, which does not pack: the budget's arithmetic is the
// same whether the steps are packed or not.
TEST_P(HistoryPacking, KeepsOnlyTheChangedTilesAndDropsTheOldestStepsOverBudget) {
    pm::Surface s(640, 480);
    pm::PainterState st;
    std::mt19937 gen(3);
    scribbleNoise(s, QRect(0, 0, 640, 480), gen);
    const size_t tileBytes = pm::SurfaceJournal::kTile * pm::SurfaceJournal::kTile * 4;
    pm::PictureHistory h(10 * tileBytes);
    packAs(h, GetParam());
    // A dot changes one tile: the step keeps that tile, not the image.
    h.open(s, st);
    s.pset(10, 10, 255);
    h.close(s, st);
    afterEvent(h, s, GetParam());
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_GT(h.bytes(), tileBytes);
    EXPECT_LT(h.bytes(), 2 * tileBytes);
    // Each of these changes four tiles; the budget holds two of them with the first.
    std::vector<QImage> before;
    for (int i = 0; i < 3; ++i) {
        before.push_back(s.image().copy());
        h.open(s, st);
        scribbleNoise(s, QRect(64, 64, 128, 128), gen);
        h.close(s, st);
        afterEvent(h, s, GetParam());
    }
    EXPECT_LE(h.bytes(), 10 * tileBytes);
    EXPECT_EQ(h.undoSteps(), 2u);
    ASSERT_TRUE(h.undo(s, st));
    EXPECT_EQ(s.image(), before[2]);
    ASSERT_TRUE(h.undo(s, st));
    // The first scribble and the dot were dropped: they stay.
    EXPECT_EQ(s.image(), before[1]);
    EXPECT_EQ(s.getPixel(10, 10), 255);
    EXPECT_FALSE(h.undo(s, st));
}

// Dropped steps hand their buffers back for later steps to reuse. With a
// budget of two whole images, steps are dropped all the time; whatever
// buffer is reused, every kept step must still bring back its own picture.
TEST_P(HistorySession, BuffersOfDroppedStepsNeverChangeWhatIsKept) {
    pm::Surface s(200, 150);
    pm::PainterState st;
    startShadow(s, shadow());
    s.setBackColor(kWhite);
    pm::PictureHistory h(2 * 200 * 150 * 4 + 4096);
    packAs(h, packing());
    std::mt19937 gen(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    QImage picture(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) picture.setPixel(x, y, pm::packedToPixel((x * 977 + y * 131) & 0xffffff));
    std::vector<QImage> undoable, redoable;
    for (int i = 0; i < 400; ++i) {
        const int what = pick(0, 9);
        if (what == 0 && !undoable.empty()) {
            const QImage after = s.image().copy();
            ASSERT_TRUE(h.undo(s, st));
            afterEvent(s, shadow());
            ASSERT_EQ(s.image(), undoable.back()) << "undo at " << i;
            undoable.pop_back();
            redoable.push_back(after);
            continue;
        }
        if (what == 1 && !redoable.empty()) {
            const QImage before = s.image().copy();
            ASSERT_TRUE(h.redo(s, st));
            afterEvent(s, shadow());
            ASSERT_EQ(s.image(), redoable.back()) << "redo at " << i;
            redoable.pop_back();
            undoable.push_back(before);
            continue;
        }
        const QImage before = s.image().copy();
        const size_t recorded = h.recordedSteps();
        h.open(s, st);
        if (what <= 4) {  // a few tiles
            s.foreColor = pick(0, 0xffffff);
            const float x = static_cast<float>(pick(-20, 200)), y = static_cast<float>(pick(-20, 150));
            s.box(x, y, x + static_cast<float>(pick(0, 90)), y + static_cast<float>(pick(0, 90)));
        } else if (what <= 6) {  // every pixel changed in place
            pm::PixelRows rows = s.writeRows();
            for (int y = 0; y < rows.height(); ++y)
                for (int x = 0; x < rows.width(); ++x) rows.row(y)[x] ^= 0x00ffffffu;
        } else if (what == 7) {  // the whole image taken for writing, nothing written
            s.writeRows();
        } else if (what == 8 && pick(0, 1) == 0) {  // a new background, every pixel written afresh
            s.setBackColor(pick(0, 0xffffff));
        } else if (what == 8) {  // the picture, which then is the image until the next mark
            if (!s.hasPicture()) s.setPicture(picture);
            else s.cls();
            ASSERT_EQ(s.image(), picture) << "the picture itself changed, at " << i;
        } else {  // a tile, then the whole image
            s.pset(static_cast<float>(pick(0, 199)), static_cast<float>(pick(0, 149)), pick(0, 0xffffff));
            pm::PixelRows rows = s.writeRows();
            rows.row(pick(0, 149))[pick(0, 199)] = 0xff123456u;
        }
        h.close(s, st);
        afterEvent(h, s, packing());
        afterEvent(s, shadow());
        if (h.recordedSteps() != recorded) {
            undoable.push_back(before);
            redoable.clear();
            while (undoable.size() > h.undoSteps()) undoable.erase(undoable.begin());
        } else {
            ASSERT_EQ(s.image(), before) << "a change that made no step at " << i;
        }
    }
    while (!undoable.empty()) {
        ASSERT_TRUE(h.undo(s, st));
        ASSERT_EQ(s.image(), undoable.back());
        undoable.pop_back();
    }
}

INSTANTIATE_TEST_SUITE_P(Packings, HistoryPacking, ::testing::ValuesIn(kPackings),
                         [](const auto& test) { return std::string(packingName(test.param)); });
INSTANTIATE_TEST_SUITE_P(Settlings, HistorySession, kSettlings, settlingName);

// A random session of strokes, menu commands and undo/redo: after each undo
// the picture is what it was before the step, after each redo what it was after.
TEST_P(UndoSession, ARandomSessionAlwaysComesBackToThePictureBeforeEachStep) {
    packAs(form->history(), packing());
    startShadow(form->surf, shadow());
    const auto settle = [&] {
        afterEvent(form->history(), form->surf, packing());
        afterEvent(form->surf, shadow());
    };
    struct Picture {
        QImage image;
        int backColor;
        bool hasPicture;
        std::string wi, he;
        bool operator==(const Picture&) const = default;
    };
    auto snap = [&] {
        return Picture{form->surf.image().copy(), form->surf.backColor(), form->surf.hasPicture(), st().wi.format(),
                       st().he.format()};
    };
    std::vector<std::string> items;
    for (const pm::Command& c : pm::commandTable())
        if (c.run && c.name != "bmpopen" && c.name.rfind("jpg", 0) != 0 && !c.name.ends_with("save"))
            items.push_back(c.name);

    std::mt19937 gen(2024);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    std::vector<Picture> undoable, redoable;  // before each step; after each undone step
    for (int i = 0; i < 600; ++i) {
        const int what = pick(0, 9);
        if (what <= 1 && !undoable.empty()) {
            Picture after = snap();
            ASSERT_TRUE(form->undo()) << "event " << i;
            afterEvent(form->surf, shadow());
            ASSERT_TRUE(snap() == undoable.back()) << "undo at event " << i;
            undoable.pop_back();
            redoable.push_back(after);
            settle();
            continue;
        }
        if (what == 2 && !redoable.empty()) {
            Picture before = snap();
            ASSERT_TRUE(form->redo()) << "event " << i;
            afterEvent(form->surf, shadow());
            ASSERT_TRUE(snap() == redoable.back()) << "redo at event " << i;
            redoable.pop_back();
            undoable.push_back(before);
            settle();
            continue;
        }
        Picture before = snap();
        const size_t recorded = form->history().recordedSteps();
        if (what <= 5) {
            form->clickMenu(items[static_cast<size_t>(pick(0, static_cast<int>(items.size()) - 1))]);
        } else {
            const float x = static_cast<float>(pick(-20, 340)), y = static_cast<float>(pick(-20, 260));
            down(x, y);
            for (int m = 0; m < pick(1, 12); ++m) {
                clock.now += 0.02;
                move(x + static_cast<float>(pick(-60, 60)), y + static_cast<float>(pick(-60, 60)));
            }
            up(x, y);
            for (int t = 0; t < 200 && st().drawing; ++t) {  // the brush pen's tail
                clock.now += 0.3;
                move(x, y);
            }
            ASSERT_FALSE(st().drawing);
        }
        settle();
        if (form->history().recordedSteps() != recorded) {
            undoable.push_back(before);
            redoable.clear();
            while (undoable.size() > form->history().undoSteps()) undoable.erase(undoable.begin());
        } else {
            ASSERT_TRUE(snap() == before) << "a change that made no step at event " << i;
        }
    }
    EXPECT_GT(form->history().recordedSteps(), 100u);
    if (packing() == Packing::EveryStepSettled) {
        EXPECT_GT(form->history().packedSteps(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Settlings, UndoSession, kSettlings, settlingName);

TEST_F(Undo, FiltersComeBackWithTheImageExtent) {
    menu("fu10");
    stroke(20, 40, 300, 200);
    const QImage drawn = picture();
    const std::string wi = st().wi.format(), he = st().he.format();
    const struct { const char* filter; } filters[] = {{"g24"}, {"g29"}, {"g31"}, {"g5"}};
    for (const auto& f : filters) {
        menu(f.filter);
        ASSERT_NE(form->surf.image(), drawn) << f.filter;
        const QImage filtered = picture();
        const std::string fwi = st().wi.format(), fhe = st().he.format();
        ASSERT_TRUE(form->undo()) << f.filter;
        EXPECT_EQ(form->surf.image(), drawn) << f.filter;
        EXPECT_EQ(st().wi.format(), wi) << f.filter;
        EXPECT_EQ(st().he.format(), he) << f.filter;
        ASSERT_TRUE(form->redo()) << f.filter;
        EXPECT_EQ(form->surf.image(), filtered) << f.filter;
        EXPECT_EQ(st().wi.format(), fwi) << f.filter;
        EXPECT_EQ(st().he.format(), fhe) << f.filter;
        ASSERT_TRUE(form->undo()) << f.filter;
    }
}

// The dialog of this test always chooses the same picture.
struct OnePictureDialog : pm::FileDialog {
    QString run(const pm::FileDialogRequest&, const QString&) override {
        return QStringLiteral(PELUMOVER_PICTURE_DIR "/picture.png");
    }
};

TEST(UndoOpen, AnOpenedPictureGoesAwayWithItsExtentAndComesBack) {
    QTemporaryDir dir;
    pm::SetClock clock;
    OnePictureDialog dialog;
    pm::NoMessageBox box;
    pm::FormConfig cfg;
    cfg.screenWidth = 320;
    cfg.screenHeight = 240;
    cfg.folder = dir.path();
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();
    form.clickMenu("clback");
    form.clickMenu("fu10");
    form.mouseDown(1, 0, 20, 20);
    form.mouseMove(1, 0, 60, 20);
    form.mouseMove(1, 0, 200, 200);
    form.mouseUp(1, 0, 200, 200);
    const QImage drawn = form.surf.image().copy();
    const std::string wi = form.st.wi.format();

    ASSERT_EQ(form.clickMenu("bmpopen"), pm::MenuResult::Done);
    ASSERT_TRUE(form.surf.hasPicture());
    const QImage opened = form.surf.image().copy();
    const std::string openedWi = form.st.wi.format();
    ASSERT_NE(openedWi, wi);

    ASSERT_TRUE(form.undo());
    EXPECT_FALSE(form.surf.hasPicture());
    EXPECT_EQ(form.surf.image(), drawn);
    EXPECT_EQ(form.st.wi.format(), wi);

    ASSERT_TRUE(form.redo());
    EXPECT_TRUE(form.surf.hasPicture());
    EXPECT_EQ(form.surf.image(), opened);
    EXPECT_EQ(form.st.wi.format(), openedWi);
}

// The dialog of this test chooses the pictures of a list in turn.
struct PicturesInTurnDialog : pm::FileDialog {
    std::vector<QString> names;
    size_t next = 0;
    QString run(const pm::FileDialogRequest&, const QString&) override {
        return QStringLiteral(PELUMOVER_PICTURE_DIR "/") + names[next++ % names.size()];
    }
};

// On a surface of the picture's very size, an opened picture becomes the
// image itself; the step of the next open keeps that image, which the
// picture holds anyway, so it is not packed. Either way each comes back.
TEST(UndoOpen, PicturesOpenedInTurnComeBackWhetherTheirStepIsPackedOrNot) {
    QTemporaryDir dir;
    pm::SetClock clock;
    PicturesInTurnDialog dialog;
    dialog.names = {QStringLiteral("picture.png"), QStringLiteral("picture.gif")};
    pm::NoMessageBox box;
    pm::FormConfig cfg;
    cfg.screenWidth = 8;
    cfg.screenHeight = 6;
    cfg.folder = dir.path();
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();
    std::vector<QImage> pictures{form.surf.image().copy()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(form.clickMenu("bmpopen"), pm::MenuResult::Done);
        ASSERT_TRUE(form.surf.hasPicture());
        pictures.push_back(form.surf.image().copy());
    }
    form.history().settle(form.surf);
    ASSERT_EQ(form.history().undoSteps(), 2u);
    EXPECT_EQ(form.history().packedSteps(), 1u);  // the first picture's step: it keeps the blank image
    for (int i = 1; i >= 0; --i) {
        ASSERT_TRUE(form.undo());
        EXPECT_EQ(form.surf.image(), pictures[static_cast<size_t>(i)]) << "undo to " << i;
        form.history().settle(form.surf);
    }
    EXPECT_FALSE(form.surf.hasPicture());
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(form.redo());
        EXPECT_EQ(form.surf.image(), pictures[static_cast<size_t>(i)]) << "redo to " << i;
        form.history().settle(form.surf);
    }
}

namespace {

// A picture that packs as paintings do: flat runs broken by strokes of noise.
void paintPattern(QImage& img, std::mt19937& gen) {
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = ((x / 37 + y / 23) % 5 == 0)
                         ? gen()
                         : 0xff000000u | static_cast<std::uint32_t>((x / 90) * 0x102030 + (y / 70) * 0x030201);
    }
}

pm::SavedTile tileOf(const QImage& img, int x, int y, int w, int h) {
    pm::SavedTile t{x, y, w, h, {}};
    for (int r = 0; r < h; ++r) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y + r)) + x;
        t.px.insert(t.px.end(), row, row + w);
    }
    return t;
}

// The journal of a picture: its tiles, 64 x 64 but at the right and bottom edges.
pm::WriteJournal tilesOf(const QImage& img, int count) {
    pm::WriteJournal j;
    const int across = (img.width() + 63) / 64;
    for (int i = 0; i < count; ++i) {
        const int x = i % across * 64, y = i / across * 64;
        j.tiles.push_back(tileOf(img, x, y, std::min(64, img.width() - x), std::min(64, img.height() - y)));
    }
    return j;
}

size_t rawBytes(const pm::WriteJournal& j) {
    size_t n = j.replaced ? static_cast<size_t>(j.replaced->sizeInBytes()) : 0;
    for (const pm::SavedTile& t : j.tiles) n += t.px.size() * 4;
    return n;
}

size_t hashOf(const QImage& img) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(img.constBits()), static_cast<size_t>(img.sizeInBytes())));
}

}  // namespace

TEST(JournalPacking, JournalsComeBackExactly) {
    std::mt19937 gen(11);
    QImage picture(1000, 700, QImage::Format_RGB32);
    paintPattern(picture, gen);
    QImage image = picture.copy(0, 0, 900, 650);
    image.setDotsPerMeterX(4724);
    image.setDotsPerMeterY(3937);
    image.setOffset(QPoint(3, -4));
    image.setText(QStringLiteral("Comment"), QStringLiteral("kept"));
    image.setColorSpace(QColorSpace::SRgb);
    const struct {
        const char* what;
        int tiles;
        bool image;
    } cases[] = {
        {"one tile", 1, false},
        {"tiles over several bands, the edge tiles narrower", 176, false},
        {"an image over several bands", 0, true},
        {"tiles and an image", 20, true},
    };
    for (const auto& c : cases) {
        pm::WriteJournal j = tilesOf(picture, c.tiles);
        if (c.image) j.replaced = image;
        ASSERT_TRUE(pm::packable(j)) << c.what;
        pm::Packer packer;
        std::optional<pm::PackedJournal> packed = packer.pack(j, pm::layoutOf(j));
        ASSERT_TRUE(packed) << c.what;
        EXPECT_LT(packed->bytes(), rawBytes(j) / 2) << c.what;
        if (c.tiles > 100) {
            EXPECT_GT(packed->tileBands.size(), 1u) << c.what;
        }
        if (c.image) {
            EXPECT_GT(packed->imageBands.size(), 1u) << c.what;
        }

        pm::Unpacker unpacker;
        std::optional<pm::WriteJournal> back = unpacker.unpack(*packed);
        ASSERT_TRUE(back) << c.what;
        ASSERT_EQ(back->tiles.size(), j.tiles.size()) << c.what;
        for (size_t i = 0; i < j.tiles.size(); ++i) {
            const pm::SavedTile &a = j.tiles[i], &b = back->tiles[i];
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.px == b.px)
                << c.what << ", tile " << i;
        }
        ASSERT_EQ(back->replaced.has_value(), c.image) << c.what;
        if (!c.image) continue;
        const QImage& r = *back->replaced;
        EXPECT_EQ(r, image) << c.what;
        EXPECT_EQ(r.dotsPerMeterX(), 4724) << c.what;
        EXPECT_EQ(r.dotsPerMeterY(), 3937) << c.what;
        EXPECT_EQ(r.offset(), QPoint(3, -4)) << c.what;
        EXPECT_EQ(r.text(QStringLiteral("Comment")), QStringLiteral("kept")) << c.what;
        EXPECT_EQ(r.colorSpace(), QColorSpace(QColorSpace::SRgb)) << c.what;
    }
}

// A dropped step's buffers serve again: a job the worker is done with hands
// its journal back whole when abandoned.
TEST(JournalPacking, AnAbandonedJobTheWorkerIsDoneWithHandsItsJournalBack) {
    std::mt19937 gen(3);
    QImage picture(1000, 700, QImage::Format_RGB32);
    paintPattern(picture, gen);
    const pm::WriteJournal want = tilesOf(picture, 20);
    pm::JournalPacker packer;
    pm::JournalPacker::Ticket job = packer.submit(tilesOf(picture, 20));
    packer.waitForAll();
    ASSERT_TRUE(packer.finished(job));
    const pm::WriteJournal back = packer.abandon(job);
    EXPECT_FALSE(job);
    ASSERT_EQ(back.tiles.size(), want.tiles.size());
    for (size_t i = 0; i < want.tiles.size(); ++i) {
        const pm::SavedTile &a = want.tiles[i], &b = back.tiles[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.px == b.px) << "tile " << i;
    }
}

// Jobs taken back or dropped while their bands pack on several threads at
// once: a journal taken back comes back as it was handed over, and one
// dropped is freed only once no thread reads it any more (what the address
// and thread sanitizers look at). How far each job got varies by round.
TEST(JournalPacking, JobsTakenBackOrDroppedWhileTheirBandsPack) {
    std::mt19937 gen(13);
    QImage picture(1200, 900, QImage::Format_RGB32);
    paintPattern(picture, gen);
    const pm::WriteJournal tiles = tilesOf(picture, 300);
    pm::JournalPacker packer;
    for (int round = 0; round < 24; ++round) {
        pm::WriteJournal image;
        image.replaced = picture.copy();
        pm::WriteJournal mixed = tilesOf(picture, 300);
        mixed.replaced = picture.copy();
        pm::JournalPacker::Ticket taken = packer.submit(std::move(image));
        pm::JournalPacker::Ticket dropped = packer.submit(std::move(mixed));
        pm::JournalPacker::Ticket last = packer.submit(tilesOf(picture, 300));
        for (int spin = 0; spin < round * 2000; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
        if (round % 2) std::swap(taken, dropped);
        const pm::WriteJournal back = packer.reclaim(taken);
        (void)packer.abandon(dropped);
        ASSERT_TRUE(back.replaced) << "round " << round;
        EXPECT_EQ(*back.replaced, picture) << "round " << round;
        EXPECT_EQ(back.tiles.size(), round % 2 ? 300u : 0u) << "round " << round;
        for (size_t i = 0; i < back.tiles.size(); ++i)
            ASSERT_EQ(back.tiles[i].px, tiles.tiles[i].px) << "round " << round << ", tile " << i;
        if (round % 3 == 0) (void)packer.abandon(last);
        else packer.waitForAll();
    }
}

// Tiles put back in place: each band by another thread. When one band does
// not come back, the rows must be as they were, not half put back.
TEST(JournalPacking, TilesPutBackInPlaceKeepWhatTheyReplaceOrChangeNothing) {
    std::mt19937 gen(5);
    QImage before(1000, 700, QImage::Format_RGB32);
    paintPattern(before, gen);
    pm::WriteJournal j = tilesOf(before, 176);
    pm::Packer packer;
    std::optional<pm::PackedJournal> packed = packer.pack(j, pm::layoutOf(j));
    ASSERT_TRUE(packed);
    ASSERT_GE(packed->tileBands.size(), 3u);

    QImage now(1000, 700, QImage::Format_RGB32);
    paintPattern(now, gen);
    const QImage nowCopy = now.copy();
    pm::PixelRows rows(now.bits(), now.bytesPerLine(), now.width(), now.height());
    pm::Unpacker unpacker;
    std::vector<pm::SavedTile> replaced;
    ASSERT_TRUE(unpacker.exchangeTiles(*packed, rows, replaced));
    ASSERT_EQ(replaced.size(), j.tiles.size());
    for (size_t i = 0; i < j.tiles.size(); ++i) {
        const pm::SavedTile& t = j.tiles[i];
        EXPECT_EQ(now.copy(t.x, t.y, t.w, t.h), before.copy(t.x, t.y, t.w, t.h)) << "tile " << i;
        EXPECT_EQ(replaced[i].px, tileOf(nowCopy, t.x, t.y, t.w, t.h).px) << "tile " << i;
    }

    for (int y = 0; y < now.height(); ++y)
        std::memcpy(now.scanLine(y), nowCopy.constScanLine(y), static_cast<size_t>(now.bytesPerLine()));
    packed->tileBands.back().frameBytes /= 2;
    std::vector<pm::SavedTile> unused;
    EXPECT_FALSE(unpacker.exchangeTiles(*packed, rows, unused));
    EXPECT_EQ(now, nowCopy);
    EXPECT_FALSE(unpacker.unpack(*packed));
}

// Steps packed, then undone and redone: the picture comes back exactly,
// whether the step kept the whole image or tiles.
TEST(PictureHistory, PackedStepsComeBackExactly) {
    const struct {
        const char* what;
        bool wholeImage;
    } cases[] = {{"whole image", true}, {"tiles", false}};
    for (const auto& c : cases) {
        pm::Surface s(700, 500);
        pm::PainterState st;
        std::mt19937 gen(8);
        {
            pm::PixelRows rows = s.writeRows();
            QImage pattern(700, 500, QImage::Format_RGB32);
            paintPattern(pattern, gen);
            for (int y = 0; y < 500; ++y) std::memcpy(rows.row(y), pattern.constScanLine(y), 700 * 4);
        }
        pm::PictureHistory h;
        h.setUnpackedTileBytes(0);
        std::vector<QImage> pictures{s.image().copy()};
        for (int i = 0; i < 6; ++i) {
            h.open(s, st);
            if (c.wholeImage) {
                pm::PixelRows rows = s.writeRows();
                for (int y = 0; y < 500; ++y)
                    for (int x = 0; x < 700; ++x) rows.row(y)[x] += static_cast<std::uint32_t>(x * i + y);
            } else {
                s.foreColor = 0x102030 * (i + 1);
                s.box(40.f * i, 30.f * i, 40.f * i + 300, 30.f * i + 200);
                scribbleNoise(s, QRect(500 - 50 * i, 20, 70, 90), gen);
            }
            h.close(s, st);
            pictures.push_back(s.image().copy());
        }
        h.settle(s);
        ASSERT_EQ(h.undoSteps(), 6u) << c.what;
        EXPECT_EQ(h.packedSteps(), 6u) << c.what;
        for (int i = 5; i >= 0; --i) {
            ASSERT_TRUE(h.undo(s, st)) << c.what;
            EXPECT_EQ(s.image(), pictures[static_cast<size_t>(i)]) << c.what << ", undo to " << i;
            h.settle(s);
        }
        for (int i = 1; i <= 6; ++i) {
            ASSERT_TRUE(h.redo(s, st)) << c.what;
            EXPECT_EQ(s.image(), pictures[static_cast<size_t>(i)]) << c.what << ", redo to " << i;
            h.settle(s);
        }
    }
}

// Tile steps stay as they are while they are among the newest ones within
// the limit (stroke after stroke costs no packing); older ones are packed,
// and so is a step as large as the image, at once.
TEST(PictureHistory, TileStepsArePackedOnlyBeyondTheNewestUnpackedBytes) {
    const size_t tileBytes = pm::SurfaceJournal::kTile * pm::SurfaceJournal::kTile * 4;
    const struct {
        size_t unpackedTileBytes;
        size_t packed;
    } cases[] = {{pm::PictureHistory::kUnpackedTileBytes, 0}, {10 * tileBytes + 1024, 3}, {0, 5}};
    for (const auto& c : cases) {
        pm::Surface s(640, 480);
        pm::PainterState st;
        pm::PictureHistory h;
        h.setUnpackedTileBytes(c.unpackedTileBytes);
        for (int i = 0; i < 5; ++i) {  // four tiles each
            h.open(s, st);
            s.foreColor = 0x10101 * (i + 1);
            s.box(64, 64, 191, 191);
            h.close(s, st);
        }
        h.settle(s);
        EXPECT_EQ(h.packedSteps(), c.packed) << c.unpackedTileBytes;
        // A step that keeps every tile, in two writes, is packed at once and
        // leaves the older steps as they are.
        h.open(s, st);
        s.foreColor = 0x808080;
        s.box(0, 0, 639, 239);
        s.box(0, 240, 639, 479);
        h.close(s, st);
        h.settle(s);
        EXPECT_EQ(h.packedSteps(), c.packed + 1) << c.unpackedTileBytes;
        // So is a step that keeps the whole image.
        h.open(s, st);
        s.setBackColor(0x336699);
        h.close(s, st);
        h.settle(s);
        EXPECT_EQ(h.packedSteps(), c.packed + 2) << c.unpackedTileBytes;
    }
}

// Over budget, the steps the packer still has count as packed: a step that
// packs to a few bytes never pushes an older one out, and which steps are
// dropped is the same whether the test waits for the packer or not.
TEST(PictureHistory, WhatIsDroppedOverBudgetDoesNotDependOnThePackersTiming) {
    struct Outcome {
        size_t steps, bytes;
        std::vector<size_t> pictures;  // after each undo
        bool operator==(const Outcome&) const = default;
    };
    const auto session = [](bool settled) {
        pm::Surface s(400, 300);
        pm::PainterState st;
        std::mt19937 gen(21);
        const size_t imageBytes = 400 * 300 * 4;
        pm::PictureHistory h(3 * imageBytes);
        for (int i = 0; i < 30; ++i) {
            const size_t steps = h.undoSteps();
            // Every seventh step paints noise, which the step after it keeps.
            const bool keepsNoise = i % 7 == 0 && i > 0;
            h.open(s, st);
            if (i % 7 == 6) {
                scribbleNoise(s, QRect(0, 0, 400, 300), gen);
            } else {
                pm::PixelRows rows = s.writeRows();
                for (int y = 0; y < 300; ++y)
                    for (int x = 0; x < 400; ++x)
                        rows.row(y)[x] = 0xff000000u | static_cast<std::uint32_t>((x / 40 + y / 30 + i) * 0x050301);
            }
            h.close(s, st);
            if (!keepsNoise) {
                EXPECT_EQ(h.undoSteps(), steps + 1) << "step " << i << (settled ? ", settled" : "");
            }
            if (settled) h.settle(s);
        }
        Outcome o{h.undoSteps(), 0, {}};
        h.settle(s);
        o.bytes = h.bytes();
        while (h.undo(s, st)) o.pictures.push_back(hashOf(s.image()));
        return o;
    };
    const Outcome settled = session(true);
    // Noise was dropped, more steps than the budget holds unpacked are kept.
    EXPECT_GT(settled.steps, 3u);
    EXPECT_LT(settled.steps, 30u);
    for (int run = 0; run < 3; ++run) EXPECT_TRUE(session(false) == settled) << "run " << run;
}

// Opens, as one step, a picture of noise the surface's size and resolution,
// so that it becomes the image itself.
static void openNoise(pm::PictureHistory& hist, pm::Surface& s, pm::PainterState& st, std::mt19937& gen) {
    QImage picture(s.width(), s.height(), QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) reinterpret_cast<std::uint32_t*>(picture.scanLine(y))[x] = gen();
    picture.setDotsPerMeterX(s.image().dotsPerMeterX());
    picture.setDotsPerMeterY(s.image().dotsPerMeterY());
    hist.open(s, st);
    s.setPicture(picture);
    hist.close(s, st);
}

// A picture opened on a surface of its very size becomes the image, so the
// step of the next open keeps one image that is both its background picture
// and the pixels it replaced: the budget holds as many of those steps as it
// holds pictures, before undo and after it.
TEST(PictureHistory, StepsOfOpenedPicturesCountTheirSharedImageOnce) {
    const int w = 64, h = 64;
    const size_t pictureBytes = w * h * 4;
    pm::Surface s(w, h);
    pm::PainterState st;
    std::mt19937 gen(5);
    pm::PictureHistory hist(8 * pictureBytes + pictureBytes / 2);
    for (int i = 0; i < 20; ++i) {
        openNoise(hist, s, st, gen);
        ASSERT_EQ(s.image().constBits(), s.picture()->constBits()) << "open " << i;
    }
    hist.settle(s);
    EXPECT_EQ(hist.undoSteps(), 8u);
    EXPECT_LE(hist.bytes(), 8 * pictureBytes + pictureBytes / 2);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(hist.undo(s, st)) << "undo " << i;
    EXPECT_LE(hist.bytes(), 8 * pictureBytes + pictureBytes / 2);
}

// Every step after an open keeps the opened picture as its background; the
// steps share it, so the budget counts it once and keeps the strokes drawn on
// it, and undoing them all brings back the picture as it was opened.
TEST(PictureHistory, StrokesOnAnOpenedPictureCountThePictureOnce) {
    const int w = 256, h = 256;
    const size_t pictureBytes = w * h * 4;
    pm::Surface s(w, h);
    pm::PainterState st;
    std::mt19937 gen(9);
    const size_t budget = 5 * pictureBytes;
    pm::PictureHistory hist(budget);
    openNoise(hist, s, st, gen);
    const QImage opened = s.image().copy();
    const int strokes = 30;
    for (int i = 0; i < strokes; ++i) {
        hist.open(s, st);
        scribbleNoise(s, QRect((i % 4) * 64 + 3, (i / 4 % 4) * 64 + 5, 8, 8), gen);
        hist.close(s, st);
    }
    hist.settle(s);
    EXPECT_EQ(hist.undoSteps(), size_t{strokes + 1});
    EXPECT_LE(hist.bytes(), budget);
    for (int i = 0; i < strokes; ++i) ASSERT_TRUE(hist.undo(s, st)) << "undo " << i;
    EXPECT_EQ(s.image(), opened);
    EXPECT_LE(hist.bytes(), budget);
    ASSERT_TRUE(hist.undo(s, st));
    EXPECT_FALSE(s.picture().has_value());
    for (int i = 0; i <= strokes; ++i) ASSERT_TRUE(hist.redo(s, st)) << "redo " << i;
    EXPECT_EQ(hist.redoSteps(), 0u);
    EXPECT_LE(hist.bytes(), budget);
}

TEST_F(Undo, ManyWholeScreenStepsOfAPaintedPictureFitTheDefaultBudget) {
    start(1920, 1080);
    const struct {
        const char *brush, *pen, *mode;
        int red;
    } strokes[] = {{"f0", "fu100", "i4", 200}, {"f9", "fu40", "i8", 60},  {"f3", "fu20", "i1", 250},
                   {"f28", "fu60", "i4", 120}, {"f33", "fu30", "i2", 30}, {"f45", "fu20", "i1", 180}};
    int n = 0;
    for (const auto& k : strokes) {
        menu(k.brush);
        menu(k.pen);
        menu(k.mode);
        form->userMovedSlider(1, k.red);
        for (int i = 0; i < 3; ++i, ++n) stroke(100.f + 37 * n, 80.f + 29 * n, 1800.f - 41 * n, 1000.f - 23 * n);
    }
    // A colour filter (a step of tiles) and a mirror (a step of the whole image), in turn.
    std::vector<size_t> before;
    for (size_t i = 0; i < pm::PictureHistory::kMaxSteps; ++i) {
        before.push_back(hashOf(form->surf.image()));
        menu(i % 2 == 0 ? "g24" : "g30");
    }
    form->history().settle(form->surf);
    EXPECT_EQ(form->history().undoSteps(), pm::PictureHistory::kMaxSteps);
    EXPECT_LE(form->history().bytes(), pm::PictureHistory::kDefaultBudget / 4);
    for (size_t i = before.size(); i-- > 0;) {
        ASSERT_TRUE(form->undo()) << "undo " << i;
        ASSERT_EQ(hashOf(form->surf.image()), before[i]) << "undo " << i;
    }
}

// The newest step stays even when it alone is over the budget, so the last
// action can always be undone; the step before it goes as soon as a newer one
// takes its place.
TEST(PictureHistory, AStepAloneOverTheBudgetCanStillBeUndone) {
    const size_t tileBytes = pm::SurfaceJournal::kTile * pm::SurfaceJournal::kTile * 4;
    const struct {
        const char* what;
        size_t budget;
        bool everyTile;
    } cases[] = {{"a tile, no budget", 0, false},
                 {"a tile, half a tile's budget", tileBytes / 2, false},
                 {"every tile, no budget", 0, true},
                 {"every tile, a tile's budget", tileBytes, true}};
    for (const auto& c : cases) {
        pm::Surface s(300, 200);
        pm::PainterState st;
        std::mt19937 gen(13);
        pm::PictureHistory h(c.budget);
        // Noise over noise: what a step keeps does not pack below the budget.
        scribbleNoise(s, QRect(0, 0, 300, 200), gen);
        const auto act = [&](int i) {
            h.open(s, st);
            if (c.everyTile) scribbleNoise(s, QRect(0, 0, 300, 200), gen);
            else scribbleNoise(s, QRect(10 + 5 * i, 10, 20, 20), gen);
            h.close(s, st);
            h.settle(s);
        };
        std::vector<QImage> pictures{s.image().copy()};
        for (int i = 0; i < 2; ++i) {
            act(i);
            pictures.push_back(s.image().copy());
            EXPECT_EQ(h.undoSteps(), 1u) << c.what << ", step " << i;
            EXPECT_GT(h.bytes(), c.budget) << c.what << ", step " << i;
        }
        ASSERT_TRUE(h.undo(s, st)) << c.what;
        EXPECT_EQ(s.image(), pictures[1]) << c.what;
        EXPECT_FALSE(h.undo(s, st)) << c.what;
        ASSERT_TRUE(h.redo(s, st)) << c.what;
        EXPECT_EQ(s.image(), pictures[2]) << c.what;
    }
}

namespace {

// A started form over a small surface, two of which a test can hold.
struct PlainForm {
    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> form = startedForm(dir, clock, dialog, box);
};

}  // namespace

// Steps switched off (PELUMOVER_NO_UNDO=1, the test undo_switched_off) keep
// nothing and change no pixel: the form paints what the stroke engine and
// the command table paint alone. Switched on, the same session keeps its
// steps and undo takes the last one back.
TEST(UndoSwitch, StepsOffPaintTheSamePixelsAndKeepNothing) {
    const char* v = std::getenv("PELUMOVER_NO_UNDO");
    const bool off = v && *v == '1';
    ASSERT_EQ(pm::PictureHistory::recordsSteps(), !off);
    PlainForm recorded, alone;
    pm::Canvas cv = alone.form->canvas();
    const struct {
        const char* brush;
        float y;
    } strokes[] = {{"f7", 60}, {"f0", 120}, {"f30", 200}};
    for (PlainForm* p : {&recorded, &alone}) ASSERT_EQ(p->form->clickMenu("fu10"), pm::MenuResult::Done);
    for (const auto& s : strokes) {
        for (PlainForm* p : {&recorded, &alone}) ASSERT_EQ(p->form->clickMenu(s.brush), pm::MenuResult::Done);
        recorded.form->mouseDown(1, 0, 20, s.y);
        pm::strokeMouseDown(cv, 20, s.y);
        for (int i = 1; i <= 8; ++i) {
            recorded.form->mouseMove(1, 0, 20 + 30 * i, s.y + 2 * i);
            pm::strokeMouseMove(cv, 20 + 30 * i, s.y + 2 * i);
        }
        recorded.form->mouseUp(1, 0, 260, s.y + 16);
        pm::strokeMouseUp(cv, 260, s.y + 16);
    }
    ASSERT_EQ(recorded.form->clickMenu("g24"), pm::MenuResult::Done);
    const pm::Command* g24 = pm::findCommand("g24");
    g24->run(cv, g24->arg);
    ASSERT_EQ(recorded.form->surf.image(), alone.form->surf.image());
    const QImage painted = recorded.form->surf.image().copy();
    pm::Form1& f = *recorded.form;
    EXPECT_EQ(f.history().undoSteps(), off ? 0u : 4u);
    EXPECT_EQ(f.pictureChanged(), !off);
    EXPECT_EQ(f.undo(), !off);
    EXPECT_EQ(f.surf.image() == painted, off);
}
