// Seeded draws for the randomized tests of pair counting: series with ties,
// walks, wide values and non-finite samples; cuts of the lags into ranges;
// radii among the awkward values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pairs/pair_counts.h"
#include "random_draws.h"

namespace phasekit::testing {

struct PairCountDraws : RandomDraws {
    explicit PairCountDraws(std::uint64_t seed) : RandomDraws(seed) {}

    // Values on a coarse grid (many ties and differences equal to a
    // radius), a smooth walk, or wide random values; a few NaN and
    // infinities sprinkled in. With `near`, also values a few units of
    // the last place or a few low-word bits off the grid, so that
    // differences share the high 32 bits of a radius and differ below.
    std::vector<double> series(int n, bool near = false) {
        std::vector<double> x(n);
        const int kind = uniform(0, near ? 3 : 2);
        double walk = 0.0;
        for (int i = 0; i < n; ++i) {
            if (kind == 0) x[i] = 0.25 * uniform(-4, 4);
            if (kind == 1) x[i] = walk += 0.05 * (unit() - 0.5);
            if (kind == 2) x[i] = 4.0 * unit() - 2.0;
            if (kind == 3) {
                x[i] = 0.25 * uniform(-4, 4);
                if (uniform(0, 1) == 0) x[i] += std::ldexp(uniform(-3, 3), -40 - uniform(0, 12));
            }
        }
        sprinkle_non_finite(x, 3);
        return x;
    }

    // Cuts first = c_0 <= c_1 <= ... <= c_p = kEveryLag of 1 to 7 ranges
    // of lags, some empty, some reaching past the last lag.
    std::vector<std::int64_t> lag_cuts(std::int64_t first, std::int64_t last) {
        std::vector<std::int64_t> cuts = {first, kEveryLag};
        const int parts = uniform(1, 7);
        for (int p = 1; p < parts; ++p)
            cuts.push_back(first + uniform(0, static_cast<int>(last - first + 2)));
        std::sort(cuts.begin(), cuts.end());
        return cuts;
    }

    double radius() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const double fixed[] = {-1.0, 0.0, 0.25, 0.5, 1.0, nan, inf, -inf, 0.01};
        return uniform(0, 2) == 0 ? fixed[uniform(0, 8)] : 1.5 * unit();
    }
};

}  // namespace phasekit::testing
