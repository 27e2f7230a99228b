// The brush and filter tables are the one place that knows the brushes and
// the filters: every row is complete, and the menus, the settings reader, the
// check marks and the runner's item list follow the rows, whatever their
// number.
#include "base/color.h"
#include "brushes/brush_table.h"
#include "commands/command_table.h"
#include "filters/filter_table.h"
#include "form_fixture.h"
#include "tools/script_runner.h"

#include <QFile>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace pmtest;

namespace {

bool validStage(pm::BrushStage s) {
    return s == pm::BrushStage::BeforeWidth || s == pm::BrushStage::BeforeSliders || s == pm::BrushStage::AfterSliders;
}

// The items of one menu, by its name, in menu order.
std::vector<const pm::Command*> itemsOf(std::string_view menu) {
    std::vector<const pm::Command*> items;
    for (const pm::Command& c : pm::commandTable())
        if (pm::menuTitles()[static_cast<size_t>(c.menu)].name == menu) items.push_back(&c);
    return items;
}

// Appended, as GCC 12 warns wrongly (-Wrestrict) on "f" + std::to_string(n).
std::string name(const char* prefix, int n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

}  // namespace

TEST(Tables, EveryBrushRowHasARoutineAStageAndItsOwnCaption) {
    ASSERT_EQ(pm::brushRows().size(), static_cast<size_t>(pm::kBrushCount));
    ASSERT_GT(pm::kBrushCount, 0);
    std::set<std::string> captions;
    for (int b = 0; b < pm::kBrushCount; ++b) {
        const pm::BrushRow& row = pm::brushRows()[static_cast<size_t>(b)];
        SCOPED_TRACE("brush " + std::to_string(b));
        EXPECT_NE(row.draw, nullptr);
        EXPECT_GE(row.variant, 0);
        EXPECT_TRUE(validStage(row.stage));
        ASSERT_NE(row.caption, nullptr);
        EXPECT_STRNE(row.caption, "");
        EXPECT_TRUE(captions.insert(row.caption).second) << "caption used twice: " << row.caption;
    }
}

TEST(Tables, EveryFilterRowHasItsOwnCaptionAndNothingLiesPastTheTable) {
    ASSERT_GT(pm::kFilterCount, 0);
    std::set<std::string> captions;
    for (int g = 1; g <= pm::kFilterCount; ++g) {
        SCOPED_TRACE("filter " + std::to_string(g));
        const char* caption = pm::filterCaption(g);
        ASSERT_NE(caption, nullptr);
        EXPECT_STRNE(caption, "");
        EXPECT_TRUE(captions.insert(caption).second) << "caption used twice: " << caption;
    }
    EXPECT_EQ(pm::filterCaption(0), nullptr);
    EXPECT_EQ(pm::filterCaption(pm::kFilterCount + 1), nullptr);
}

// One item per row, in row order, with the row's caption and number.
TEST(Tables, TheMenusHoldOneItemPerRowWithItsCaption) {
    const auto brushes = itemsOf("fude");
    ASSERT_EQ(brushes.size(), static_cast<size_t>(pm::kBrushCount));
    for (int b = 0; b < pm::kBrushCount; ++b) {
        const pm::Command& c = *brushes[static_cast<size_t>(b)];
        EXPECT_EQ(c.name, name("f", b));
        EXPECT_EQ(c.caption, QString::fromUtf8(pm::brushRows()[static_cast<size_t>(b)].caption)) << c.name;
        EXPECT_EQ(c.arg, b) << c.name;
        EXPECT_EQ(pm::findCommand(c.name), &c) << c.name;
    }
    const auto filters = itemsOf("gazou");
    ASSERT_EQ(filters.size(), static_cast<size_t>(pm::kFilterCount));
    for (int g = 1; g <= pm::kFilterCount; ++g) {
        const pm::Command& c = *filters[static_cast<size_t>(g - 1)];
        EXPECT_EQ(c.name, name("g", g));
        EXPECT_EQ(c.caption, QString::fromUtf8(pm::filterCaption(g))) << c.name;
        EXPECT_EQ(c.arg, g) << c.name;
        EXPECT_EQ(pm::findCommand(c.name), &c) << c.name;
    }
    EXPECT_EQ(pm::findCommand(name("f", pm::kBrushCount)), nullptr);
    EXPECT_EQ(pm::findCommand(name("g", pm::kFilterCount + 1)), nullptr);
    EXPECT_EQ(pm::findCommand("g0"), nullptr);
    // Each row runs an action or moves in the undo history, never both.
    for (const pm::Command& c : pm::commandTable())
        EXPECT_NE(c.run == nullptr, c.move == pm::HistoryMove::None) << c.name;
}

// The settings file takes every brush of the table and nothing past it,
// whether read as a line, as a file or by the form at start-up.
TEST_F(FormTest, TheSettingsTakeTheBrushesOfTheTableAndNoMore) {
    const int last = pm::kBrushCount - 1;
    const struct {
        int brush;
        int read;
    } cases[] = {{0, 0}, {last, last}, {last + 1, 0}, {-1, 0}};
    for (const auto& c : cases) {
        const std::string line = "1,2,3,4,5," + std::to_string(c.brush) + ",,,0";
        SCOPED_TRACE(line);
        EXPECT_EQ(pm::parseSettingsLine(line).field[5].d(), c.read);

        QFile f(dir.filePath("pic-ini.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(line.c_str());
        f.close();
        EXPECT_EQ(pm::readSettingsFile(f.fileName()).field[5].d(), c.read);
        start();
        EXPECT_EQ(st().dd.d(), c.read);
    }
}

// After a move, exactly the chosen brush's item is checked.
TEST_F(FormTest, OnlyTheChosenBrushIsChecked) {
    const auto items = itemsOf("fude");
    for (int b : {0, 1, pm::kBrushCount / 2, pm::kBrushCount - 1}) {
        menu(name("f", b));
        move(5, 5);
        for (const pm::Command* c : items)
            EXPECT_EQ(c->checked(form->ctl.marks, c->mark), c->arg == b) << "chose f" << b << ", " << c->name;
    }
    // A brush number the table does not have checks no item.
    st().dd = pm::Num::integer(pm::kBrushCount);
    move(6, 6);
    for (const pm::Command* c : items) EXPECT_FALSE(c->checked(form->ctl.marks, c->mark)) << c->name;
}

// Every brush's routine draws at its stage: a short stroke over a picture
// of stripes changes the picture.
TEST_F(FormTest, EveryBrushDrawsAStroke) {
    for (int b = 0; b < pm::kBrushCount; ++b) {
        start(320, 240);
        pm::PixelRows rows = form->surf.writeRows();
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x)
                rows.row(y)[x] = pm::packedToPixel(((x / 3) * 40503 + y * 97) & 0xffffff);
        const QImage before = form->surf.image().copy();
        menu("fu1");
        menu(name("f", b));
        form->userMovedSlider(1, 200);
        down(120, 100);
        for (int i = 1; i <= 8; ++i) {
            clock.now += 0.02;
            move(120.f + 6 * i, 100.f + 3 * i);
        }
        up(168, 124);
        EXPECT_NE(form->surf.image(), before)
            << "brush " << b << " " << pm::brushRows()[static_cast<size_t>(b)].caption;
    }
}

// The runner lists a menu's items with their captions, one a line.
TEST(Tables, TheRunnerListsTheItemsOfAMenu) {
    const auto lines = [](std::string_view menu) {
        std::ostringstream out;
        EXPECT_TRUE(pm::listMenuItems(menu, out)) << menu;
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    };
    const auto brushes = lines("fude");
    ASSERT_EQ(brushes.size(), static_cast<size_t>(pm::kBrushCount));
    for (int b = 0; b < pm::kBrushCount; ++b)
        EXPECT_EQ(brushes[static_cast<size_t>(b)],
                  name("f", b) + "\t" + pm::brushRows()[static_cast<size_t>(b)].caption);
    const auto filters = lines("gazou");
    ASSERT_EQ(filters.size(), static_cast<size_t>(pm::kFilterCount));
    for (int g = 1; g <= pm::kFilterCount; ++g)
        EXPECT_EQ(filters[static_cast<size_t>(g - 1)], name("g", g) + "\t" + pm::filterCaption(g));

    // A submenu lists its own items; its menu lists them in their place.
    EXPECT_EQ(lines("jpgsave"), (std::vector<std::string>{"jpg10\t10", "jpg20\t20", "jpg40\t40", "jpg60\t60",
                                                          "jpg80\t80", "jpg100\t100"}));
    const auto menu = lines("mnu");
    ASSERT_EQ(menu.size(), 19u);
    EXPECT_EQ(menu[0], "bmpopen\t画像開く");
    EXPECT_EQ(menu[1], "bmpsave\tbmp完全保存");
    EXPECT_EQ(menu[2], "pngsave\tpng保存");
    EXPECT_EQ(menu[3], "webpsave\twebp保存");
    EXPECT_EQ(menu[4], "jpg10\t10");
    EXPECT_EQ(menu[14], "moji\t文字挿入");
    EXPECT_EQ(menu[15], "undo\t元に戻す");
    EXPECT_EQ(menu[16], "redo\tやり直し");
    EXPECT_EQ(menu[17], "copy\t画像コピー");
    EXPECT_EQ(menu[18], "paste\t画像貼り付け");
    EXPECT_EQ(lines("fu").front(), "fu1\t1");

    std::ostringstream none;
    EXPECT_FALSE(pm::listMenuItems("nothing", none));
    EXPECT_FALSE(pm::listMenuItems("f0", none));
    EXPECT_EQ(none.str(), "");
}
