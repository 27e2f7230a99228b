// A long random session over every command that exists, with points far
// outside the surface: nothing may crash, and the colour stays in range.
// Run it under the sanitizer build too (see the README).
#include "commands/command_table.h"
#include "form_fixture.h"

#include <random>

using namespace pmtest;

using RandomSession = FormTest;

TEST_F(RandomSession, EveryCommandInAnyOrderStaysSound) {
    std::vector<std::string> items;
    for (const pm::Command& c : pm::commandTable())
        if (c.run) items.push_back(c.name);
    ASSERT_GT(items.size(), 70u);

    std::mt19937 gen(12345);
    auto coord = [&](int span) -> float {
        std::uniform_int_distribution<int> kind(0, 9);
        int k = kind(gen);
        if (k == 0) return std::uniform_real_distribution<float>(-1e6f, 1e6f)(gen);
        if (k == 1) return 0.f;
        return std::uniform_real_distribution<float>(-20.f, span + 20.f)(gen);
    };
    for (int i = 0; i < 20000; ++i) {
        switch (std::uniform_int_distribution<int>(0, 9)(gen)) {
        case 0: down(coord(320), coord(240)); break;
        case 1: up(coord(320), coord(240)); break;
        case 2: form->clickMenu(items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(gen)]); break;
        case 3:
            form->userMovedSlider(std::uniform_int_distribution<int>(1, 3)(gen),
                                  std::uniform_int_distribution<int>(0, 255)(gen));
            break;
        case 4:
            form->setText1(QString::number(i));
            form->clickCommand1();
            break;
        case 5: clock.now += std::uniform_real_distribution<double>(0, 0.3)(gen); break;
        default: move(coord(320), coord(240)); break;
        }
        for (int c = 7; c <= 9; ++c) {
            ASSERT_GE(val(c), 0) << "event " << i;
            ASSERT_LE(val(c), 255) << "event " << i;
        }
        ASSERT_GE(form->surf.drawWidth(), 1);
    }
}
