// Seeded random draws for the randomized comparisons of fast paths with
// their definitions: integers, unit doubles, and non-finite samples
// sprinkled into a series.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace phasekit::testing {

struct RandomDraws {
    std::mt19937_64 rng;

    explicit RandomDraws(std::uint64_t seed) : rng(seed) {}

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

    // One series in four gets 1..most of its samples replaced by NaN, +inf
    // or -inf.
    void sprinkle_non_finite(std::vector<double>& x, int most) {
        const int specials = uniform(0, 3) == 0 ? uniform(1, most) : 0;
        const double v[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
        const int n = static_cast<int>(x.size());
        for (int s = 0; s < specials && n > 0; ++s) x[uniform(0, n - 1)] = v[uniform(0, 2)];
    }
};

}  // namespace phasekit::testing
