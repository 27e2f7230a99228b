#pragma once
// The program's one source of uniform numbers in [0, 1). It is seeded once
// with a fixed value and never reseeded, so every run draws the same sequence.
#include <cstdint>
#include <random>

namespace pm {

class RandomSource {
public:
    // 24-bit fractions, like a single-precision generator: exactly 0.5 can occur.
    double operator()() {
        ++count_;
        return static_cast<double>(gen_() >> 8) * (1.0 / 16777216.0);
    }
    std::uint64_t drawn() const { return count_; }

private:
    std::mt19937 gen_{5489u};
    std::uint64_t count_ = 0;
};

}  // namespace pm
