/*
 * Checks correlation sums in which only chosen runs of reference vectors are paired with the
 * vectors that follow them. A Grid holds the input of one call; fast and definition turn it into
 * the table of cells by two routines, and far_of_runs gives the integer far counts behind them for
 * a range of runs. The tests compare the two tables bit for bit, compare the counts with those of
 * the full grid when every vector is a reference, and add up the counts of separate parts. Inputs
 * have to satisfy reference_counts_domain.
 */
#include "corrsum/reference_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "exact.h"
#include "logistic.h"
#include "random_draws.h"

namespace {

using namespace phasekit;
using phasekit::testing::SameBits;

// The input of one call, kept together so that the fast routine, the definition and the far counts
// all see the same values. Dimensions must ascend, since the last one fixes how many vectors the
// runs may cover; radii ascend too, and a NaN may stand only at the end.
struct Grid {
    std::vector<double> x;
    std::int32_t tau;
    std::vector<std::int32_t> dims;
    std::vector<double> radii;
    std::int32_t w;
    ReferenceRuns runs;

    std::int32_t N() const { return static_cast<std::int32_t>(x.size()); }
    std::int32_t n() const { return static_cast<std::int32_t>(dims.size()); }
    std::int32_t k() const { return static_cast<std::int32_t>(radii.size()); }
};

std::vector<double> fast(const Grid& g) {
    // Both tables start from the same fill value, which no cell can take, so a cell that only one
    // routine writes shows up as a difference.
    std::vector<double> out(g.dims.size() * g.radii.size(), -7.0);
    reference_grid(out.data(), Series{g.x.data(), g.N()}, g.tau, g.dims.data(), g.n(),
                   g.radii.data(), g.k(), g.w, g.runs);
    EXPECT_EQ(0u, work_blocks_outstanding());
    return out;
}

std::vector<double> definition(const Grid& g) {
    std::vector<double> out(g.dims.size() * g.radii.size(), -7.0);
    reference_grid_definition(out.data(), Series{g.x.data(), g.N()}, g.tau, g.dims.data(), g.n(),
                              g.radii.data(), g.k(), g.w, g.runs);
    return out;
}

// Gives the far counts of the runs in part, one integer for each pair of dimension and radius.
// reference_far_counts works on a series already normalised, so the copy is made here first and
// this function must also free it, or the checks for outstanding work blocks in later calls would
// fail.
std::vector<std::int64_t> far_of_runs(const Grid& g, RunRange part) {
    std::vector<std::int64_t> far(g.dims.size() * g.radii.size(), 0);
    double* y = normalised_copy(Series{g.x.data(), g.N()});
    reference_far_counts(far.data(), y, g.N(), g.tau, g.dims.data(), g.n(), g.radii.data(), g.k(),
                         g.w, g.runs, part);
    work_free(y);
    return far;
}

// A ramp 0 ... 5 normalises to -0.5, -0.3, ..., 0.5: neighbours 0.2 apart.
// Runs of one vector at 0 and 2 (M = 5 vectors of dimension 2); pairs
// (a, b), b > a: dimension 1 has 5 + 3, dimension 2 has 4 + 2. Radius 0.25
// holds the pairs one apart, 0.5 those up to two apart.
TEST(ReferenceCounts, RampOfSixInMemoryOrder) {
    const Grid g{{0, 1, 2, 3, 4, 5}, 1, {1, 2}, {0.25, 0.5}, 1, {2, 1}};
    EXPECT_EQ(8, reference_pair_count(g.N(), 1, 1, 2, 1, g.runs));
    EXPECT_EQ(6, reference_pair_count(g.N(), 1, 2, 2, 1, g.runs));
    const auto C = fast(g);
    EXPECT_TRUE(SameBits(C[0], 0.25));                 // C(1, 0.25) = 2 / 8
    EXPECT_TRUE(SameBits(C[1], 0x1.5555555555555p-2)); // C(2, 0.25) = 2 / 6
    EXPECT_TRUE(SameBits(C[2], 0.5));                  // C(1, 0.5) = 4 / 8
    EXPECT_TRUE(SameBits(C[3], 0x1.5555555555555p-1)); // C(2, 0.5) = 4 / 6
}

TEST(ReferenceCounts, RunsSpreadEvenlyOverTheTopDimension) {
    const ReferenceRuns runs{4, 3};
    // The top dimension has 101 vectors, and four runs spread over them start 25 apart.
    const std::int64_t starts[4] = {0, 25, 50, 75};
    for (int g = 0; g < 4; ++g) EXPECT_EQ(starts[g], reference_run_start(g, runs, 101));
    // With the window: the vectors a + w ... M_m - 1 after each reference.
    std::int64_t pairs = 0;
    // A reference a pairs with b from a + 5 to 108 in dimension 1, which is 109 - a - 5 vectors:
    // 104 for a = 0 and 27 for a = 77, the last reference. The twelve references give 786 pairs.
    // The starts come from the top dimension, but the partners are counted in the dimension asked
    // for.
    for (std::int64_t s : starts)
        for (std::int64_t a = s; a < s + 3; ++a) pairs += 109 - a - 5;
    // N = 109, tau = 4, top dimension 3: M = 101; dimension 1 has M_1 = 109.
    EXPECT_EQ(pairs, reference_pair_count(109, 4, 1, 3, 5, runs));
}

// The fast counts against the pair-by-pair definition, on random series
// with non-finite samples, radii with ties, zero, negative and NaN radii
// (last), every window and runs from one vector to every vector; some
// series long enough for several blocks of lags.
TEST(ReferenceCounts, MatchDefinitionOnRandomInputs) {
    phasekit::testing::RandomDraws draw(20270102);
    for (int trial = 0; trial < 300; ++trial) {
        Grid g;
        const int N = trial % 10 == 0 ? draw.uniform(600, 1400) : draw.uniform(2, 120);
        g.x.resize(N);
        const bool lattice = draw.uniform(0, 2) == 0;  // ties of distance
        for (double& v : g.x) v = lattice ? draw.uniform(-4, 4) : draw.unit() * 10 - 3;
        draw.sprinkle_non_finite(g.x, 3);
        g.tau = draw.uniform(1, 4);
        // Pushing m upwards keeps the dimensions in ascending order, and 6 is forced when nothing
        // else was drawn, so dims.back() below has an element to read.
        for (int m = 1; m <= 6; ++m)
            if (draw.uniform(0, 1) == 0 || (m == 6 && g.dims.empty())) g.dims.push_back(m);
        // The runs must fit the vectors of the largest dimension, which has the fewest; a trial
        // without such a vector is skipped.
        const std::int64_t M = static_cast<std::int64_t>(N) - (g.dims.back() - 1) * g.tau;
        if (M < 1) continue;
        const int k = draw.uniform(1, 6);
        for (int q = 0; q < k; ++q) g.radii.push_back(draw.unit() * 1.2 - 0.1);
        if (draw.uniform(0, 3) == 0) g.radii.front() = 0.0;
        if (k > 1 && draw.uniform(0, 3) == 0) g.radii[1] = g.radii[0];
        std::sort(g.radii.begin(), g.radii.end());
        // The NaN goes in after the sort because std::sort needs a strict weak ordering, which NaN
        // breaks. The last place is also the one where the domain accepts it.
        if (draw.uniform(0, 3) == 0) g.radii.back() = std::numeric_limits<double>::quiet_NaN();
        g.w = draw.uniform(0, 3) == 0 ? 0 : draw.uniform(1, 30);
        const int count = draw.uniform(1, static_cast<int>(std::min<std::int64_t>(M, 4)));
        // Dividing by count keeps count * length within M: with M = 10 and count = 4 a run has at
        // most 2 vectors, 8 references in all.
        const int length = draw.uniform(1, static_cast<int>(M / count));
        g.runs = ReferenceRuns{count, length};
        ASSERT_TRUE(reference_counts_domain(g.N(), g.tau, g.dims.data(), g.n(), g.radii.data(),
                                            g.k(), g.w, g.runs));
        const auto expected = definition(g);
        const auto got = fast(g);
        for (std::size_t c = 0; c < got.size(); ++c)
            ASSERT_TRUE(SameBits(got[c], expected[c]))
                << "trial " << trial << " cell " << c << ": " << got[c] << " vs " << expected[c];
    }
}

// With every vector a reference the pairs are the correlation sum's: the
// far counts equal the grid's, as integers, window and self-pairs alike.
TEST(ReferenceCounts, EveryVectorAReferenceCountsTheGridsPairs) {
    const std::vector<double> x = phasekit::testing::logistic(900);
    const std::int32_t dims[1] = {4};
    const double radii[3] = {0.02, 0.1, 0.4};
    for (std::int32_t w : {0, 1, 37}) {
        const std::int64_t M = 900 - 3 * 2;
        // M is 894, and 149 runs of 6 cover it without a remainder, so both layouts use each
        // vector as a reference exactly once.
        for (ReferenceRuns runs : {ReferenceRuns{1, static_cast<std::int32_t>(M)},
                                   ReferenceRuns{static_cast<std::int32_t>(M / 6), 6}}) {
            const Grid g{x, 2, {4}, {0.02, 0.1, 0.4}, w, runs};
            std::vector<std::int64_t> grid_far(3, 0);
            correlation_grid_far_counts(grid_far.data(), Series{x.data(), 900}, 2, dims, 1, radii,
                                        3, w, LagRange{0, kEveryLag});
            EXPECT_EQ(grid_far, far_of_runs(g, RunRange{0, runs.count})) << w;
        }
    }
}

// Any split of the runs adds up, as integers, to the whole.
TEST(ReferenceCounts, PartsOfTheRunsAddUpToTheWhole) {
    const Grid g{phasekit::testing::logistic(2500), 3, {1, 2, 5}, {0.01, 0.05, 0.2, 0.6}, 9,
                 {7, 40}};
    const auto whole = far_of_runs(g, RunRange{0, 7});
    std::vector<std::int64_t> sum(whole.size(), 0);
    // The ranges include their first run and exclude their last bound, so these four cover runs 0
    // to 6 once each; the part from 3 to 3 is empty and must add nothing.
    for (RunRange part : {RunRange{0, 2}, RunRange{2, 3}, RunRange{3, 3}, RunRange{3, 7}}) {
        const auto counts = far_of_runs(g, part);
        for (std::size_t c = 0; c < sum.size(); ++c) sum[c] += counts[c];
    }
    EXPECT_EQ(whole, sum);
}

TEST(ReferenceCounts, CallersSeriesIsUnchanged) {
    std::vector<double> x = phasekit::testing::logistic(400);
    const std::vector<double> before = x;
    fast(Grid{x, 1, {1, 2}, {0.1, 0.3}, 1, {3, 10}});
    EXPECT_EQ(0, std::memcmp(before.data(), x.data(), x.size() * sizeof(double)));
}

TEST(ReferenceCounts, DomainRefusesWhatTheCountsCannotRead) {
    const std::int32_t dims[2] = {1, 3};
    const std::int32_t unordered[2] = {3, 1};
    const double radii[2] = {0.1, 0.2};
    const double nan_first[2] = {std::numeric_limits<double>::quiet_NaN(), 0.2};
    // Dimension 3 with delay 2 leaves 20 - 4 = 16 vectors, which two runs of 8 fill exactly. Two
    // runs of 9 would need 18.
    EXPECT_TRUE(reference_counts_domain(20, 2, dims, 2, radii, 2, 1, ReferenceRuns{2, 8}));
    EXPECT_FALSE(reference_counts_domain(20, 2, dims, 2, radii, 2, 1, ReferenceRuns{2, 9}));
    EXPECT_FALSE(reference_counts_domain(20, 2, unordered, 2, radii, 2, 1, ReferenceRuns{1, 1}));
    EXPECT_FALSE(reference_counts_domain(20, 2, dims, 2, nan_first, 2, 1, ReferenceRuns{1, 1}));
    EXPECT_FALSE(reference_counts_domain(20, 0, dims, 2, radii, 2, 1, ReferenceRuns{1, 1}));
    EXPECT_FALSE(reference_counts_domain(20, 2, dims, 2, radii, 2, -1, ReferenceRuns{1, 1}));
    // Three samples give 3 - 4 = -1 vectors in dimension 3, so not even a single reference exists.
    EXPECT_FALSE(reference_counts_domain(3, 2, dims, 2, radii, 2, 1, ReferenceRuns{1, 1}));
}

}  // namespace
