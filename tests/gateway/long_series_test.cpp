// The shipped plug-ins against the pair-by-pair definitions on series long
// enough to exercise every block, tail and vector path of the fast kernels.
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "cc/cc_statistic.h"
#include "corrsum/correlation_sum.h"
#include "corrsum/correlation_grid.h"
#include "exact.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

// Iterates the logistic map from 0.37 and adds the noise only to the stored sample, never to the
// state v. The state therefore stays between 0 and 0.9875 (3.95 / 4); noise fed back could push it
// outside 0 to 1, where the map runs off to minus infinity.
std::vector<double> noisy_orbit(std::mt19937_64& rng, int n) {
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    std::vector<double> x(n);
    double v = 0.37;
    for (double& e : x) {
        v = 3.95 * v * (1.0 - v);
        e = v + noise(rng);
    }
    return x;
}

TEST(LongSeries, GridPluginMatchesThePairByPairDefinition) {
    std::mt19937_64 rng(20261218);
    // N, tau, w and the series come from one generator, so reordering or adding a draw changes the
    // inputs of every later trial.
    for (int trial = 0; trial < 4; ++trial) {
        const int N = std::uniform_int_distribution<int>(600, 1800)(rng);
        const int tau = std::uniform_int_distribution<int>(0, 7)(rng);
        const int w = std::uniform_int_distribution<int>(0, 40)(rng);
        std::vector<double> x = noisy_orbit(rng, N);
        // Trials 1 and 3 carry one NaN a third of the way in (index 200 when N is 600); it
        // compares false with every radius.
        if (trial % 2 == 1) x[N / 3] = std::numeric_limits<double>::quiet_NaN();
        const std::vector<double> dims = {1, 3, 6, 11};
        // The same dimensions as integers for the definition; both lists and the literal counts 4
        // and 5 must change together.
        const std::int32_t dims_decoded[] = {1, 3, 6, 11};
        // Deliberately unsorted, with a zero and a negative radius; 4 dimensions by 5 radii give
        // 20 expected values.
        const std::vector<double> radii = {0.02, 0.1, 0.0, 0.35, -1.0};
        std::vector<double> expected(dims.size() * radii.size());
        correlation_grid_definition(expected.data(), Series{x.data(), N}, tau, dims_decoded, 4,
                                    radii.data(), 5, w);
        Inputs in;
        in.column(x).scalar(tau).row(dims).column(radii).scalar(w);
        EXPECT_TRUE(SameBits(call("pair_count_grid", in).values.at(0), expected))
            << "N " << N << " tau " << tau << " w " << w;
    }
}

TEST(LongSeries, CcPluginsMatchThePairByPairDefinition) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 4; ++trial) {
        const int N = std::uniform_int_distribution<int>(400, 1500)(rng);
        const std::vector<double> x = noisy_orbit(rng, N);
        const int t = std::uniform_int_distribution<int>(1, 9)(rng);
        const int m = std::uniform_int_distribution<int>(2, 6)(rng);
        Inputs s;
        s.scalar(m).column(x).scalar(0.15).scalar(t);
        EXPECT_TRUE(SameBits(call("s_stat", s).values.at(0).at(0),
                             cc_statistic_definition(m, x.data(), N, 0.15, t)));
        Inputs lagged;
        // The plug-in takes m first, the definition takes x, N and t + 1 before m. Passing t + 1
        // beside t keeps the two unequal, so a swap of them can show.
        lagged.scalar(m).column(x).scalar(0.15).scalar(t + 1).scalar(t);
        EXPECT_TRUE(SameBits(call("s_stat_lagged", lagged).values.at(0).at(0),
                             cc_statistic_lagged_definition(x.data(), N, t + 1, m, 0.15, t)));
    }
    const std::vector<double> x = noisy_orbit(rng, 900);
    std::vector<double> mean(4), spread(4), corrected(4);
    cc_sweep_definition(mean.data(), spread.data(), corrected.data(), x.data(), 900, 4);
    Inputs sweep;
    sweep.column(x).scalar(4);
    // Three outputs are requested because call asks for one by default.
    const Result r = call("window_scan", sweep, 3);
    EXPECT_TRUE(SameBits(r.values.at(0), mean));
    EXPECT_TRUE(SameBits(r.values.at(1), spread));
    EXPECT_TRUE(SameBits(r.values.at(2), corrected));
}

}  // namespace
}  // namespace phasekit::testing
