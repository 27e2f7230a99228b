#pragma once
// A started form over a small surface with a scripted clock, for tests that
// look inside the state between events.
#include "base/quiet_services.h"
#include "form/form1.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pmtest {

// A form on a w x h screen keeping its files in `dir`, started.
inline std::unique_ptr<pm::Form1> startedForm(const QTemporaryDir& dir, pm::Clock& clock, pm::FileDialog& dialog,
                                              pm::MessageBox& box, int w = 320, int h = 240) {
    pm::FormConfig cfg;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    cfg.folder = dir.path();
    auto form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
    form->startup();
    return form;
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start(int w = 320, int h = 240) { form = startedForm(dir, clock, dialog, box, w, h); }
    void menu(const std::string& item) { ASSERT_EQ(form->clickMenu(item), pm::MenuResult::Done) << item; }
    // A numbered item: menu("f", 12) clicks brush 12. The name is appended to
    // the prefix, as GCC 12 warns wrongly (-Wrestrict) on "f" + std::to_string(12).
    void menu(const char* prefix, long n) {
        std::string item = prefix;
        item += std::to_string(n);
        menu(item);
    }
    void down(float x, float y) { form->mouseDown(1, 0, x, y); }
    void move(float x, float y) { form->mouseMove(1, 0, x, y); }
    void up(float x, float y) { form->mouseUp(1, 0, x, y); }
    int pixel(int x, int y) const { return form->surf.getPixel(x, y); }
    pm::PainterState& st() { return form->st; }
    double val(int i) { return form->st.vals[static_cast<size_t>(i)].d(); }
    void setVal(int i, pm::Num v) { form->st.vals[static_cast<size_t>(i)] = v; }
    // Counts the pixels of a colour in a box, both corners included.
    int count(int colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += pixel(x, y) == colour;
        return n;
    }

    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> form;
};

inline constexpr int kWhite = 16777215;

}  // namespace pmtest
