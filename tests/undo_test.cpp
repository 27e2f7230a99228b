// Undo and redo rewind the picture (image, background colour and picture,
// extent), never the hand.
#include "form_fixture.h"

#include "commands/command_table.h"
#include "form/picture_history.h"

#include <random>

using namespace pmtest;
using pm::Num;

namespace {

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
    if (mode == Shadow::Pending) s.holdShadow(true);
}

void afterEvent(pm::Surface& s, Shadow mode) {
    if (mode == Shadow::Settled) s.settleShadow();
}

class UndoSession : public Undo, public ::testing::WithParamInterface<Shadow> {};
class HistorySession : public ::testing::TestWithParam<Shadow> {};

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
        return std::vector<std::string>{st().vals[pm::kRed].format(), st().vals[pm::kGreen].format(),
                                        st().vals[pm::kBlue].format(), st().vals[pm::kPenWidth].format(),
                                        st().vals[pm::kColourMode].format(), st().dd.format(), st().ta.format(),
                                        st().a1.format(), st().vals[pm::stepCell(1)].format(),
                                        std::to_string(form->ctl.slider(1)), std::to_string(form->surf.drawWidth()),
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

TEST(PictureHistory, KeepsOnlyTheChangedTilesAndDropsTheOldestStepsOverBudget) {
    pm::Surface s(640, 480);
    pm::PainterState st;
    s.setBackColor(kWhite);
    const size_t tileBytes = pm::Surface::kJournalTile * pm::Surface::kJournalTile * 4;
    pm::PictureHistory h(10 * tileBytes);
    // A dot changes one tile: the step keeps that tile, not the image.
    h.open(s, st);
    s.pset(10, 10, 255);
    h.close(s, st);
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_LT(h.bytes(), 2 * tileBytes);
    // Each of these changes four tiles; the budget holds two of them with the first.
    for (int i = 0; i < 3; ++i) {
        h.open(s, st);
        s.foreColor = 255 * (i + 1);
        s.box(64, 64, 191, 191);
        h.close(s, st);
    }
    EXPECT_LE(h.bytes(), 10 * tileBytes);
    EXPECT_EQ(h.undoSteps(), 2u);
    ASSERT_TRUE(h.undo(s, st));
    ASSERT_TRUE(h.undo(s, st));
    // The first box and the dot were dropped: they stay.
    EXPECT_EQ(s.getPixel(150, 150), 255);
    EXPECT_EQ(s.getPixel(200, 200), kWhite);
    EXPECT_EQ(s.getPixel(10, 10), 255);
    EXPECT_FALSE(h.undo(s, st));
}

// Dropped steps hand their buffers back for later steps to reuse. With a
// budget of two whole images, steps are dropped all the time; whatever
// buffer is reused, every kept step must still bring back its own picture.
TEST_P(HistorySession, BuffersOfDroppedStepsNeverChangeWhatIsKept) {
    pm::Surface s(200, 150);
    pm::PainterState st;
    startShadow(s, GetParam());
    s.setBackColor(kWhite);
    pm::PictureHistory h(2 * 200 * 150 * 4 + 4096);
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
            afterEvent(s, GetParam());
            ASSERT_EQ(s.image(), undoable.back()) << "undo at " << i;
            undoable.pop_back();
            redoable.push_back(after);
            continue;
        }
        if (what == 1 && !redoable.empty()) {
            const QImage before = s.image().copy();
            ASSERT_TRUE(h.redo(s, st));
            afterEvent(s, GetParam());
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
        afterEvent(s, GetParam());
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

INSTANTIATE_TEST_SUITE_P(Shadow, HistorySession, ::testing::Values(Shadow::Unsettled, Shadow::Settled, Shadow::Pending),
                         shadowName);

// A random session of strokes, menu commands and undo/redo: after each undo
// the picture is what it was before the step, after each redo what it was after.
TEST_P(UndoSession, ARandomSessionAlwaysComesBackToThePictureBeforeEachStep) {
    startShadow(form->surf, GetParam());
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
        if (c.run && c.name != "bmpopen" && c.name.rfind("jpg", 0) != 0 && c.name != "bmpsave") items.push_back(c.name);

    std::mt19937 gen(2024);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    std::vector<Picture> undoable, redoable;  // before each step; after each undone step
    for (int i = 0; i < 600; ++i) {
        const int what = pick(0, 9);
        if (what <= 1 && !undoable.empty()) {
            Picture after = snap();
            ASSERT_TRUE(form->undo()) << "event " << i;
            afterEvent(form->surf, GetParam());
            ASSERT_TRUE(snap() == undoable.back()) << "undo at event " << i;
            undoable.pop_back();
            redoable.push_back(after);
            continue;
        }
        if (what == 2 && !redoable.empty()) {
            Picture before = snap();
            ASSERT_TRUE(form->redo()) << "event " << i;
            afterEvent(form->surf, GetParam());
            ASSERT_TRUE(snap() == redoable.back()) << "redo at event " << i;
            redoable.pop_back();
            undoable.push_back(before);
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
        afterEvent(form->surf, GetParam());
        if (form->history().recordedSteps() != recorded) {
            undoable.push_back(before);
            redoable.clear();
            while (undoable.size() > form->history().undoSteps()) undoable.erase(undoable.begin());
        } else {
            ASSERT_TRUE(snap() == before) << "a change that made no step at event " << i;
        }
    }
    EXPECT_GT(form->history().recordedSteps(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Shadow, UndoSession, ::testing::Values(Shadow::Unsettled, Shadow::Settled, Shadow::Pending),
                         shadowName);

TEST_F(Undo, FiltersComeBackWithTheImageExtent) {
    menu("fu10");
    stroke(20, 40, 300, 200);
    const QImage drawn = picture();
    const std::string wi = st().wi.format(), he = st().he.format();
    const struct {
        const char* filter;
    } filters[] = {{"g24"}, {"g29"}, {"g31"}, {"g5"}};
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
