// What close writes, the next start reads back: every field, whatever kind
// of number it holds, over many random states.
#include "base/quiet_services.h"
#include "form/form1.h"
#include "model/settings_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>

using pm::Num;

namespace {

// A value of a random kind within [lo, hi]; whole values for whole fields.
Num randomValue(std::mt19937_64& g, double lo, double hi, bool whole, bool mayBeEmpty) {
    std::uniform_real_distribution<double> real(lo, hi);
    const int kind = std::uniform_int_distribution<int>(0, 9)(g);
    if (whole || kind < 3) {
        // Whole numbers as the reader makes them: within 32 bits.
        std::uniform_real_distribution<double> in32(std::max(lo, -2147483648.0), std::min(hi, 2147483647.0));
        return Num::integer(static_cast<long long>(std::floor(in32(g) + (whole ? 0.5 : 0))));
    }
    if (mayBeEmpty && kind == 3) return Num();
    if (kind < 6) {
        std::uniform_real_distribution<double> inFloat(std::max(lo, -1e38), std::min(hi, 1e38));
        return Num::single(inFloat(g));
    }
    if (kind == 6) {
        // Far from 1 both ways, where plain notation gets long.
        const double v = std::pow(10.0, std::uniform_real_distribution<double>(-300, 300)(g));
        return Num::dbl(std::min(hi, std::max(lo, std::uniform_int_distribution<int>(0, 1)(g) ? v : -v)));
    }
    if (kind == 7) return Num::dbl(std::nextafter(hi, lo));  // just inside the top of the range
    return Num::dbl(real(g));
}

// The most a value may move when written with its kind's digits: half a
// unit of the last significant digit kept, and the double nearest to that.
double allowed(const Num& v) {
    if (v.kind() == Num::Kind::Integer || v.d() == 0) return 0;
    const int digits = v.kind() == Num::Kind::Single ? 7 : 15;
    const double a = std::fabs(v.d());
    return 0.5 * std::pow(10.0, std::floor(std::log10(a)) - (digits - 1)) + 2 * (std::nextafter(a, INFINITY) - a);
}

}  // namespace

TEST(SettingsRoundTrip, EveryFieldOfEveryKindIsReadBackAsWrittenAtClose) {
    struct Range {
        double lo, hi;
        bool whole, mayBeEmpty;
    };
    // red, green, blue, pen width, mode, brush, c7, c8, background
    const Range ranges[9] = {{0, 255, false, false},       {0, 255, false, false},       {0, 255, false, false},
                             {1, 100, false, false},       {1, 11, true, false},         {0, 45, true, false},
                             {-1e300, 1e300, false, true}, {-1e300, 1e300, false, true}, {0, 16777215, false, false}};
    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    pm::NoMessageBox box;
    pm::FormConfig cfg;
    cfg.screenWidth = 4;
    cfg.screenHeight = 4;
    cfg.folder = dir.path();
    pm::Form1 form(cfg, clock, dialog, box);
    form.startup();

    // The ends of each kind: largest and smallest, denormals, negative zero.
    // Each goes into every field whose range holds it (the lowest whole value
    // of the field elsewhere), once through the line and once through the file.
    using DL = std::numeric_limits<double>;
    using FL = std::numeric_limits<float>;
    const Num extremes[] = {Num::dbl(DL::max()),
                            Num::dbl(-DL::max()),
                            Num::dbl(std::nextafter(DL::max(), 0.0)),
                            Num::dbl(1.797693134862315e308),  // the least that 15 digits round up past the top
                            Num::dbl(-1.79769313486231e308),
                            Num::dbl(DL::min()),
                            Num::dbl(-DL::min()),
                            Num::dbl(DL::denorm_min()),
                            Num::dbl(-DL::denorm_min()),
                            Num::dbl(DL::min() / 1024),
                            Num::dbl(-0.0),
                            Num::single(FL::max()),
                            Num::single(-FL::max()),
                            Num::single(FL::min()),
                            Num::single(FL::denorm_min()),
                            Num::single(-0.0),
                            Num::integer(2147483647),
                            Num::integer(-2147483647)};
    const int extremeRounds = 2 * static_cast<int>(std::size(extremes));

    std::mt19937_64 g(20240601);
    for (int round = 0; round < extremeRounds + 10000; ++round) {
        Num written[9];
        const bool extreme = round < extremeRounds;
        for (int i = 0; i < 9; ++i) {
            const Range& r = ranges[i];
            if (extreme) {
                const Num& x = extremes[round / 2];
                const bool fits = i == 6 || i == 7 || (!r.whole && x.d() >= r.lo && x.d() <= r.hi);
                written[i] = fits ? x : Num::integer(static_cast<long long>(r.lo));
            } else {
                written[i] = randomValue(g, r.lo, r.hi, r.whole, r.mayBeEmpty);
            }
        }
        pm::PainterState& st = form.st;
        st.vals[pm::kRed] = written[0];
        st.vals[pm::kGreen] = written[1];
        st.vals[pm::kBlue] = written[2];
        st.vals[pm::kPenWidth] = written[3];
        st.vals[pm::kColourMode] = written[4];
        st.dd = written[5];
        st.c7 = written[6];
        st.c8 = written[7];
        st.c9 = written[8];
        // Every state goes through the line the file holds; every 100th
        // through the file itself, written by close and read as at start.
        pm::Settings back;
        if (extreme ? round % 2 == 1 : (round - extremeRounds) % 100 == 0) {
            ASSERT_EQ(form.shutdown(), QString());
            back = pm::readSettingsFile(form.settingsPath());
        } else {
            pm::Settings s;
            for (int i = 0; i < 9; ++i) s.field[static_cast<size_t>(i)] = written[i];
            back = pm::parseSettingsLine(pm::formatSettingsLine(s));
        }
        const std::string line = pm::formatSettingsLine(back);
        for (int i = 0; i < 9; ++i) {
            const Num& w = written[i];
            const Num& r = back.field[static_cast<size_t>(i)];
            ASSERT_EQ(r.empty(), w.empty()) << "round " << round << " field " << i + 1 << ": " << line;
            // Integers come back as integers, exactly; fractions within the
            // digits their kind keeps.
            if (w.kind() == Num::Kind::Integer) {
                ASSERT_EQ(r.kind(), Num::Kind::Integer) << line;
            }
            ASSERT_NEAR(r.d(), w.d(), allowed(w)) << "round " << round << " field " << i + 1 << ": " << line;
        }
        // And what was read is written out the same again.
        ASSERT_EQ(pm::formatSettingsLine(pm::parseSettingsLine(line)), line) << "round " << round;
    }
}
