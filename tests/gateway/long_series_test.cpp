// The shipped plug-ins against the pair-by-pair definitions on series long
// enough to exercise every block, tail and vector path of the fast kernels.
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "cc/cc_statistic.h"
#include "cc/reference.h"
#include "corrsum/correlation_grid.h"
#include "exact.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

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
    for (int trial = 0; trial < 4; ++trial) {
        const int N = std::uniform_int_distribution<int>(600, 1800)(rng);
        const int tau = std::uniform_int_distribution<int>(0, 7)(rng);
        const int w = std::uniform_int_distribution<int>(0, 40)(rng);
        std::vector<double> x = noisy_orbit(rng, N);
        if (trial % 2 == 1) x[N / 3] = std::numeric_limits<double>::quiet_NaN();
        const std::vector<double> dims = {1, 3, 6, 11};
        const std::vector<double> radii = {0.02, 0.1, 0.0, 0.35, -1.0};
        std::vector<double> expected(dims.size() * radii.size());
        correlation_grid_reference(expected.data(), Series{x.data(), N}, tau, dims.data(), 4,
                                   radii.data(), 5, w);
        const cases::Outcome o =
            call("pair_count_grid", {column(x), scalar(tau), row(dims), column(radii), scalar(w)});
        ASSERT_EQ(o.outputs.size(), 1u);
        EXPECT_TRUE(SameBits(o.outputs[0].values, expected))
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
        const cases::Outcome s = call("s_stat", {scalar(m), column(x), scalar(0.15), scalar(t)});
        ASSERT_EQ(s.outputs.size(), 1u);
        EXPECT_TRUE(SameBits(s.outputs[0].values,
                             {cc_statistic_reference(m, x.data(), N, 0.15, t)}));
        const cases::Outcome lagged = call(
            "s_stat_lagged", {scalar(m), column(x), scalar(0.15), scalar(t + 1), scalar(t)});
        ASSERT_EQ(lagged.outputs.size(), 1u);
        EXPECT_TRUE(SameBits(lagged.outputs[0].values,
                             {cc_statistic_lagged_reference(x.data(), N, t + 1, m, 0.15, t)}));
    }
    const std::vector<double> x = noisy_orbit(rng, 900);
    std::vector<double> mean(4), spread(4), corrected(4);
    cc_sweep_reference(mean.data(), spread.data(), corrected.data(), x.data(), 900, 4);
    const cases::Outcome r = call("window_scan", {column(x), scalar(4)}, 3);
    ASSERT_EQ(r.outputs.size(), 3u);
    EXPECT_TRUE(SameBits(r.outputs[0].values, mean));
    EXPECT_TRUE(SameBits(r.outputs[1].values, spread));
    EXPECT_TRUE(SameBits(r.outputs[2].values, corrected));
}

}  // namespace
}  // namespace phasekit::testing
