// The bulk-counting routines against the pair-by-pair definitions, on
// randomized small inputs with NaN, infinities, ties and degenerate sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cc/cc_statistic.h"
#include "corrsum/correlation_sum.h"
#include "pairs/pair_counts.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "exact.h"
#include "pair_count_draws.h"

namespace {

using namespace phasekit;
using phasekit::testing::SameBits;

// Passes one fixed number to the shared draws, so the tests do not need a seed of their own.
struct Inputs : phasekit::testing::PairCountDraws {
    Inputs() : PairCountDraws(20240611) {}
};

// Sizes, delays, dimensions and windows reach past their useful ranges on purpose: tau may be 0, m
// may be -1 and w may exceed N, and fast and plain routines must still agree. Every tenth series
// may be longer than the rest. The first mismatch ends the test and prints its inputs.
TEST(FastPaths, CorrelationSumsMatchTheDefinition) {
    Inputs in;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const int N = iteration % 10 == 0 ? in.uniform(0, 300) : in.uniform(0, 40);
        const auto x = in.series(N);
        const std::int32_t tau = in.uniform(0, 4);
        const std::int32_t m = in.uniform(-1, 6);
        const std::int32_t w = in.uniform(0, 3) == 0 ? in.uniform(0, N + 2) : in.uniform(0, 3);
        const double r = in.radius();
        ASSERT_TRUE(SameBits(correlation_sum(x.data(), N, tau, m, r, w),
                             correlation_sum_definition(x.data(), N, tau, m, r, w)))
            << "N " << N << " tau " << tau << " m " << m << " w " << w << " r " << r;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(FastPaths, CcStatisticsMatchTheDefinition) {
    Inputs in;
    for (int iteration = 0; iteration < 2000; ++iteration) {
        const int N = in.uniform(0, 45);
        const auto x = in.series(N);
        const std::int32_t m = in.uniform(-1, 6);
        // Starts at 1 because smaller t is outside the domain, and may pass N so that subseries
        // without samples occur.
        const std::int32_t t = in.uniform(1, N + 3);
        const std::int32_t tau = in.uniform(0, 4);
        const double r = in.radius();
        ASSERT_TRUE(SameBits(cc_statistic(m, x.data(), N, r, t),
                             cc_statistic_definition(m, x.data(), N, r, t)))
            << "N " << N << " m " << m << " t " << t << " r " << r;
        ASSERT_TRUE(SameBits(cc_statistic_lagged(x.data(), N, tau, m, r, t),
                             cc_statistic_lagged_definition(x.data(), N, tau, m, r, t)))
            << "lagged N " << N << " m " << m << " tau " << tau << " t " << t << " r " << r;
        // The samples are read here as consecutive vectors of dim coordinates, so dim must be at
        // least 1 for N / dim to be a usable count. With N = 17 and dim = 5 there are 3 vectors
        // and the last 2 samples go unused.
        const std::int32_t dim = m < 1 ? 1 : m;
        const std::int32_t w = in.uniform(0, 2);
        ASSERT_TRUE(SameBits(subset_correlation_sum(x.data(), dim, N / dim, r, w, t),
                             subset_correlation_sum_definition(x.data(), dim, N / dim, r, w, t)))
            << "subsets N " << N << " m " << dim << " w " << w << " t " << t << " r " << r;
        // Both statistics from far counts over 1 to 7 uneven ranges of lags.
        const std::vector<std::int64_t> cuts = in.lag_cuts(0, N);
        // Exactly as many counts as the length says, so reading past it shows.
        const auto length = static_cast<std::size_t>(cc_statistic_count_length(N, t));
        // The totals start at zero and grow by addition, while part is reused without clearing;
        // each counting call therefore has to overwrite all of its counts instead of adding to
        // them.
        std::vector<std::int64_t> far(length), lagged(length), part(length);
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
            // Neighbouring ranges share a cut: cuts 0, 4, 10 give {0, 4} and {4, 10}. The totals
            // come out right only if lag 4 is counted in exactly one of them.
            const LagRange lags{cuts[p], cuts[p + 1]};
            cc_statistic_far_counts(part.data(), m, x.data(), N, r, t, lags);
            for (std::size_t i = 0; i < length; ++i) far[i] += part[i];
            cc_statistic_lagged_far_counts(part.data(), x.data(), N, tau, m, r, t, lags);
            for (std::size_t i = 0; i < length; ++i) lagged[i] += part[i];
        }
        // Counts are integers, so adding the parts loses nothing and rounding starts only in this
        // finishing step. It takes neither the samples nor r, since both have already done their
        // work in the counts.
        ASSERT_TRUE(SameBits(cc_statistic_from_far_counts(far.data(), m, N, t),
                             cc_statistic_definition(m, x.data(), N, r, t)))
            << "in parts N " << N << " m " << m << " t " << t << " r " << r;
        // The lagged finish also needs tau, because the number of vectors, N - (m - 1) * tau,
        // depends on it.
        ASSERT_TRUE(SameBits(cc_statistic_lagged_from_far_counts(lagged.data(), N, tau, m, t),
                             cc_statistic_lagged_definition(x.data(), N, tau, m, r, t)))
            << "lagged in parts N " << N << " m " << m << " tau " << tau << " t " << t;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(FastPaths, CcSweepMatchesTheDefinition) {
    Inputs in;
    for (int iteration = 0; iteration < 150; ++iteration) {
        const int N = in.uniform(0, 60);
        const auto x = in.series(N);
        const std::int32_t T = in.uniform(0, 8);
        // Each vector holds three curves of T values one after another: mean from 0, spread from T
        // and corrected from 2 * T. T may be 0, which leaves them empty.
        std::vector<double> fast(3 * T), plain(3 * T);
        cc_sweep(fast.data(), fast.data() + T, fast.data() + 2 * T, x.data(), N, T);
        cc_sweep_definition(plain.data(), plain.data() + T, plain.data() + 2 * T, x.data(), N, T);
        ASSERT_TRUE(SameBits(fast, plain)) << "N " << N << " T " << T;
        // Each delay's row from far counts over 1 to 7 uneven ranges of lags.
        std::vector<double> merged(3 * T);
        // Every delay has its own count length and its own cuts, so the counts of one delay are
        // finished before the next begins.
        for (std::int32_t t = 1; t <= T; ++t) {
            const std::vector<std::int64_t> cuts = in.lag_cuts(0, N);
            const auto length = static_cast<std::size_t>(cc_sweep_count_length(N, t));
            std::vector<std::int64_t> far(length), part(length);
            for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
                // Each part receives the whole series and only the lags are divided, because the
                // sweep's radii depend on the deviation of all samples.
                cc_sweep_far_counts(part.data(), x.data(), N, t, LagRange{cuts[p], cuts[p + 1]});
                for (std::size_t i = 0; i < length; ++i) far[i] += part[i];
            }
            double row[3];
            cc_sweep_row_from_far_counts(row, far.data(), N, t);
            // A row holds one delay's three values and is spread over the three curves: with T =
            // 8, t = 3 and c = 1 the value lands at index 10.
            for (int c = 0; c < 3; ++c) merged[c * T + t - 1] = row[c];
        }
        ASSERT_TRUE(SameBits(merged, plain)) << "in parts N " << N << " T " << T;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(FastPaths, CorrelationGridMatchesTheDefinition) {
    Inputs in;
    for (int iteration = 0; iteration < 300; ++iteration) {
        const int N = iteration % 10 == 0 ? in.uniform(0, 250) : in.uniform(0, 40);
        const auto x = in.series(N);
        std::vector<std::int32_t> dims(in.uniform(0, 5));
        // Dimensions are drawn independently, so the list can be empty, unsorted, repeated or
        // below 1, and the grid has to cope with each.
        for (std::int32_t& d : dims) d = in.uniform(0, 5) == 0 ? in.uniform(-3, 12) : in.uniform(-1, 7);
        // Occasionally more radii than one bucket byte holds.
        std::vector<double> radii(iteration == 7 ? 130 : in.uniform(0, 6));
        // Radii are left in the order drawn, so the routine cannot rely on a sorted list.
        for (double& r : radii) r = in.radius();
        const std::int32_t tau = in.uniform(0, 4);
        const std::int32_t w = in.uniform(0, 4);
        const auto n = static_cast<std::int32_t>(dims.size());
        const auto k = static_cast<std::int32_t>(radii.size());
        std::vector<double> fast(dims.size() * radii.size()), plain(fast.size());
        correlation_grid(fast.data(), Series{x.data(), N}, tau, dims.data(), n, radii.data(), k, w);
        correlation_grid_definition(plain.data(), Series{x.data(), N}, tau, dims.data(), n,
                                   radii.data(), k, w);
        ASSERT_TRUE(SameBits(fast, plain)) << "N " << N << " tau " << tau << " w " << w;
        // Counted in 1 to 7 uneven ranges of lags, added, then finished.
        const std::vector<std::int64_t> cuts = in.lag_cuts(0, N);
        // One count per pair of dimension and radius, the same size as the finished grid, so parts
        // can be added cell by cell.
        std::vector<std::int64_t> far(fast.size()), part(fast.size());
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
            correlation_grid_far_counts(part.data(), Series{x.data(), N}, tau, dims.data(), n,
                                        radii.data(), k, w, LagRange{cuts[p], cuts[p + 1]});
            for (std::size_t c = 0; c < far.size(); ++c) far[c] += part[c];
        }
        std::vector<double> merged(fast.size());
        // The finish is given how many radii there are but not their values; it still needs N,
        // tau, the dimensions and w, on which the number of pairs compared depends.
        correlation_grid_from_far_counts(merged.data(), far.data(), N, tau, dims.data(), n, k, w);
        ASSERT_TRUE(SameBits(merged, plain))
            << "N " << N << " tau " << tau << " w " << w << " in " << cuts.size() - 1 << " parts";
    }
    // Checked once after all iterations, so a block left behind by any of the calls above would
    // still show here.
    EXPECT_EQ(0u, work_blocks_outstanding());
}

}  // namespace
