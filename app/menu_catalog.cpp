/*
 * Builds the five top-level menus once and hands out the same vector on every call. Item names are
 * the strings Form1::clickMenu() takes, many of them a prefix plus a number, so the numbering here
 * must agree with the range checks there.
 */
#include "menu_catalog.h"

#include "controls.h"

namespace pm {

namespace {

// The item number is the index plus one, so the first caption belongs to i1.
const char* const kModeCaptions[] = {"単色", "色変化", "ランダム", "連続1", "連続2", "連続3",
                                     "連続4", "水墨1", "水墨2", "水墨3", "色取得"};

// The index is the brush number that goes into st.dd and the settings file, so inserting a caption
// in the middle would shift the saved choices.
const char* const kBrushCaptions[] = {
    "通常", "毛筆", "にじみ1", "にじみ2", "回転", "霧状1", "霧状2", "霧状3", "虹", "輪1",
    "輪2", "輪3", "四角", "縦縞", "横縞", "縦線", "横線", "右斜線", "左斜線", "縦波",
    "横波", "十字", "斜十字", "星1", "星2", "星3", "星4", "紙吹雪", "水彩縦長", "水彩横長",
    "塗りつぶし用", "放射", "二重放射", "多重円", "立体格子", "渦", "回転線", "ぼかし筆1", "ぼかし筆2", "モザイク筆",
    "クレヨン", "混合色１", "混合色２", "混合色３", "同心円", "二重同心円"};

const char* const kFilterCaptions[] = {
    "白黒化1", "白黒化2", "白黒化3", "白黒化4", "拡大1", "拡大2", "水墨1", "水墨2", "赤化1", "赤化2", "緑化1",
    "緑化2", "青化1", "青化2", "黄化1", "黄化2", "ｾﾋﾟｱ化1", "ｾﾋﾟｱ化2", "非鮮明", "鮮明", "ぼかし1", "ぼかし2",
    "ぼかし3", "色反転", "明1", "明2", "暗1", "暗2", "縮小", "左右反転", "右90度回転", "左90度回転", "180度回転"};

const int kJpegQualities[] = {10, 20, 40, 60, 80, 100};

std::vector<TopMenu> build() {
    std::vector<TopMenu> bar;

    TopMenu mnu{"mnu", QString::fromUtf8("メニュー"), {}};
    mnu.items.push_back({"bmpopen", QString::fromUtf8("画像開く"), {}});
    mnu.items.push_back({"bmpsave", QString::fromUtf8("bmp完全保存"), {}});
    MenuEntry jpg{"jpgsave", QString::fromUtf8("jpg保存"), {}};
    for (int q : kJpegQualities) jpg.sub.push_back({"jpg" + std::to_string(q), QString::number(q), {}});
    // push_back copies jpg, so its submenu has to be filled before this.
    mnu.items.push_back(jpg);
    mnu.items.push_back({"chback", QString::fromUtf8("背景変更"), {}});
    mnu.items.push_back({"black", QString::fromUtf8("背景黒"), {}});
    mnu.items.push_back({"clback", QString::fromUtf8("背景白"), {}});
    mnu.items.push_back({"clsc", QString::fromUtf8("前景消去"), {}});
    mnu.items.push_back({"moji", QString::fromUtf8("文字挿入"), {}});
    bar.push_back(mnu);

    TopMenu gazou{"gazou", QString::fromUtf8("画像処理"), {}};
    // The bound is the length of kFilterCaptions; the last pass, i = 32, makes g33.
    for (int i = 0; i < 33; ++i) gazou.items.push_back({"g" + std::to_string(i + 1), QString::fromUtf8(kFilterCaptions[i]), {}});
    bar.push_back(gazou);

    TopMenu iro{"iro", QString::fromUtf8("色選択"), {}};
    for (int i = 0; i < kColourModeCount; ++i) iro.items.push_back({"i" + std::to_string(i + 1), QString::fromUtf8(kModeCaptions[i]), {}});
    bar.push_back(iro);

    TopMenu fude{"fude", QString::fromUtf8("描画筆選択"), {}};
    for (int i = 0; i < kBrushCount; ++i) fude.items.push_back({"f" + std::to_string(i), QString::fromUtf8(kBrushCaptions[i]), {}});
    bar.push_back(fude);

    TopMenu fu{"fu", QString::fromUtf8("筆太さ"), {}};
    // Form1::menu() checks against this same list, so a width added to it is both offered and
    // accepted.
    for (int w : kPenWidths) fu.items.push_back({"fu" + std::to_string(w), QString::number(w), {}});
    bar.push_back(fu);
    return bar;
}

}  // namespace

const std::vector<TopMenu>& menuCatalog() {
    // Built on the first call; the returned reference stays valid until the program's static
    // objects are destroyed.
    static const std::vector<TopMenu> bar = build();
    return bar;
}

}  // namespace pm
