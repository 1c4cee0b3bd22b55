/*
 * Checks nearest-neighbour search, the false neighbour scan and the Lyapunov divergence against
 * hand-worked bits and against slow routines that follow the definitions. For random series, the
 * helpers build a search tree in random pieces, query it in random pieces and expect the same
 * neighbours as one whole call. Those neighbour lists then go through the finishing routines,
 * whose results must equal the whole call's bits. The tests also check that no work block stays
 * allocated, even after an interrupt.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "exact.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

using testing::SameBits;

using ScanRoutine = void (*)(double*, double*, const double*, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t);
using DivergenceRoutine = void (*)(double*, double*, const double*, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t, std::int32_t);

// Holds the two outputs of either routine: E1 and E2 of a scan, or y and its counts of a
// divergence.
struct Pair {
    std::vector<double> first, second;
};

// Each output has mmax entries, one per dimension from 1 to mmax. The block count is checked here,
// so every scan made through this helper is also a leak check.
Pair scan(ScanRoutine routine, const std::vector<double>& x, std::int32_t tau,
          std::int32_t mmax, std::int32_t w) {
    Pair r{std::vector<double>(mmax), std::vector<double>(mmax)};
    routine(r.first.data(), r.second.data(), x.data(), static_cast<std::int32_t>(x.size()),
            tau, mmax, w);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    return r;
}

// Outputs have K + 1 entries because steps 0 to K are all reported; K = 0 still gives the starting
// distance.
Pair divergence(DivergenceRoutine routine, const std::vector<double>& x, std::int32_t tau,
                std::int32_t m, std::int32_t w, std::int32_t K) {
    Pair r{std::vector<double>(K + 1), std::vector<double>(K + 1)};
    routine(r.first.data(), r.second.data(), x.data(), static_cast<std::int32_t>(x.size()),
            tau, m, w, K);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    return r;
}

// Pairs the two routines of one implementation. The definition versions go through the hand-worked
// cases too, so the random tests compare the fast ones with a reference that has itself been
// checked.
struct Routines {
    const char* name;
    ScanRoutine scan;
    DivergenceRoutine divergence;
};

class Neighbours : public ::testing::TestWithParam<Routines> {};

// Worked by hand; the expected bits are those of the same few IEEE
// operations done elsewhere (and log from the C library).
TEST_P(Neighbours, FalseNeighbourScanGivesTheHandWorkedBits) {
    struct Case {
        const char* what;
        std::vector<double> x;
        double E1, E2;
    };
    // E1 is the mean a for d = 2 over the mean a for d = 1, and E2 the same ratio for delta.
    // Growing gaps: E1 = (13/9) / (41/24) = 104/123 and E2 = (10/3) / (11/4) = 40/33. Ties and a
    // repeat: E1 = (11/6) / (7/4) = 22/21 and E2 = (7/3) / (7/4) = 4/3. A point needs one further
    // sample at d * tau, so 5 values leave 4 points for d = 1 and 3 for d = 2.
    const std::vector<Case> table = {
        // d = 1: neighbours 0-1, 1-0, 2-1, 3-2: a = 2, 2, 3/2, 4/3; delta = 2, 2, 3, 4.
        // d = 2: neighbours 0-1, 1-0, 2-1: a = 3/2, 3/2, 4/3; delta = 3, 3, 4.
        {"growing gaps", {0, 1, 3, 6, 10}, 0x1.b0e91b0e91b0fp-1, 0x1.364d9364d9365p+0},
        // Point 1 (value 1) is at distance 1 from 0, 2 and 3: the smallest
        // index, 0, wins; point 3 repeats point 0 (distance 0) and is not
        // its neighbour. In d = 2, point 2 is at distance 2 from 0 and 1.
        {"ties and a repeat", {0, 1, 2, 0, 5}, 0x1.0c30c30c30c31p+0, 0x1.5555555555556p+0},
    };
    for (const Case& c : table) {
        const Pair r = scan(GetParam().scan, c.x, 1, 1, 1);
        EXPECT_TRUE(SameBits(r.first[0], c.E1)) << c.what;
        EXPECT_TRUE(SameBits(r.second[0], c.E2)) << c.what;
    }
}

TEST_P(Neighbours, LyapunovDivergenceGivesTheHandWorkedBits) {
    struct Case {
        const char* what;
        std::vector<double> x;
        std::vector<double> y, count;
    };
    // y(k) is the mean of log d(k) over the nonzero distances. Growing gaps: y(0) = log(1 * 1 * 2
    // * 3 * 4) / 5 = log(24) / 5 and y(1) = log(240) / 5. In the tie case d(0) = 1 1 2 1 gives
    // log(2) / 4, and d(1) = 3 3 0 2 gives log(18) / 3 with a count of 3.
    const std::vector<Case> table = {
        // Neighbours 0-1, 1-0, 2-1, 3-2, 4-3: d(0) = 1 1 2 3 4, d(1) = 2 2 3 4 5.
        {"growing gaps", {0, 1, 3, 6, 10, 15}, {0x1.456ec63a823fap-1, 0x1.189bd49b63406p+0},
         {5, 5}},
        // Point 1 ties between 0 and 3 (0 wins); point 2's pair coincides
        // one step on (d = 0, left out of y(1) and its count).
        {"a tie and a zero distance", {1, 2, 5, 3, 3}, {0x1.62e42fefa39efp-3, 0x1.ed4a44de4c209p-1},
         {4, 3}},
    };
    for (const Case& c : table) {
        const Pair r = divergence(GetParam().divergence, c.x, 1, 1, 1, 1);
        EXPECT_TRUE(SameBits(r.first, c.y)) << c.what;
        EXPECT_TRUE(SameBits(r.second, c.count)) << c.what;
    }
}

TEST_P(Neighbours, NoNeighbourAnywhereGivesNaNAndZeroCounts) {
    struct Case {
        const char* what;
        std::vector<double> x;
        std::int32_t tau, w, K;
        bool scan_too;  // whether false_neighbour_scan finds no neighbour either
    };
    // Three reasons for having no neighbour are covered: all distances are zero, no two indices
    // are far enough apart, or no point fits in the series. The last case sets scan_too to false
    // because the scan takes no K and does find neighbours in those five values.
    const std::vector<Case> table = {
        {"constant series", std::vector<double>(30, 2.5), 1, 1, 2, true},
        {"window wider than the series", {0, 1, 3, 6, 10, 15, 21}, 1, 8, 1, true},
        {"empty series", {}, 1, 1, 0, true},
        {"delay beyond the series", {0, 1, 3}, 5, 1, 0, true},
        {"K beyond the points", {0, 1, 3, 6, 10}, 1, 1, 9, false},
    };
    for (const Case& c : table) {
        if (c.scan_too) {
            const Pair e = scan(GetParam().scan, c.x, c.tau, 3, c.w);
            for (double v : e.first) EXPECT_TRUE(std::isnan(v)) << c.what;
            for (double v : e.second) EXPECT_TRUE(std::isnan(v)) << c.what;
        }
        const Pair y = divergence(GetParam().divergence, c.x, c.tau, 2, c.w, c.K);
        for (double v : y.first) EXPECT_TRUE(std::isnan(v)) << c.what;
        for (double v : y.second) EXPECT_TRUE(SameBits(v, 0.0)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FastAndDefinition, Neighbours,
    ::testing::Values(Routines{"fast", false_neighbour_scan, lyapunov_divergence},
                      Routines{"definition", false_neighbour_scan_definition,
                               lyapunov_divergence_definition}),
    [](const ::testing::TestParamInfo<Routines>& info) { return std::string(info.param.name); });

// Series on which a pruned search has to get ties and repeats right.
std::vector<double> random_series(std::mt19937_64& random, int kind, std::int32_t n) {
    std::vector<double> x(n);
    std::uniform_int_distribution<int> small(0, 3);
    std::normal_distribution<double> normal(0.0, 1.0);
    // The guard matters for n = 0, where the range 0 to -1 would be invalid for the distribution.
    // The draw happens for every kind, though only the default one uses it.
    const std::int32_t odd_one =
        n > 0 ? std::uniform_int_distribution<std::int32_t>(0, n - 1)(random) : 0;
    for (std::int32_t i = 0; i < n; ++i) {
        switch (kind) {
            case 0: x[i] = small(random); break;                       // integer-valued: ties
            case 1: x[i] = normal(random); break;                      // no ties
            // The second half copies values already written, so i must run upwards.
            case 2: x[i] = i < n / 2 ? normal(random) : x[i - n / 2]; break;  // repeated points
            case 3: x[i] = std::sin(0.3 * i) + 0.25 * small(random); break;  // few levels
            // The two zeros compare equal, so all distances are 0 although the bits differ.
            case 4: x[i] = i % 2 == 0 ? -0.0 : 0.0; break;             // constant, signed zeros
            default: x[i] = i == odd_one || i == n - 1 ? 1.0 : 0.0; break;  // all but two alike
        }
    }
    return x;
}

// Cuts 0 = c_0 <= ... <= c_parts = size at random.
std::vector<std::int32_t> random_cuts(std::mt19937_64& random, std::int32_t size, int parts) {
    // Cuts are drawn from 0 to size inclusive, so sorting leaves 0 first and size last. Repeated
    // cuts are allowed and give empty parts, which the routines under test have to accept.
    std::vector<std::int32_t> cuts = {0, size};
    for (int p = 1; p < parts; ++p) cuts.push_back(static_cast<std::int32_t>(random() % (size + 1)));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// One entry per point in each array. order starts at -1, which is no point index, so an entry that
// was never filled stands out. Equality compares splits by their bits, so trees built in different
// ways must agree exactly.
struct SearchTree {
    std::vector<std::int32_t> order, axis;
    std::vector<double> split;
    explicit SearchTree(std::int32_t points) : order(points, -1), axis(points, 0), split(points, 0.0) {}
    bool operator==(const SearchTree& other) const {
        return order == other.order && axis == other.axis && SameBits(split, other.split);
    }
};

// The subtrees `levels` levels down built `depth` levels deep in random
// groups, each group in arrays of its own copied from the tree's.
void build_in_groups(std::mt19937_64& random, SearchTree& tree, const std::vector<double>& x,
                     std::int32_t P, std::int32_t tau, std::int32_t d, std::int32_t levels,
                     std::int32_t depth) {
    // There can be as many subtrees as points, and their bounds need one entry more.
    std::vector<std::int32_t> cuts(P + 1);
    const std::int32_t subtrees = neighbour_subtree_cuts(cuts.data(), P, levels);
    // At most 2^levels subtrees exist, and never more than P. The test on levels keeps the shift
    // within the range of int.
    EXPECT_LE(subtrees, levels >= 30 ? P : std::min(P, 1 << levels));
    cuts.resize(subtrees + 1);
    // Groups are cut between subtrees, not between points, so no subtree is shared by two groups.
    // With groups {0, 1, 3} the second one holds subtrees 1 and 2, that is positions cuts[1] to
    // cuts[3].
    const std::vector<std::int32_t> groups =
        random_cuts(random, subtrees, static_cast<int>(random() % 4) + 1);
    // Groups read from tree and write to built. No group can therefore see what another one
    // produced, as if they ran in separate places at the same time.
    SearchTree built = tree;
    for (std::size_t g = 0; g + 1 < groups.size(); ++g) {
        const std::int32_t first = cuts[groups[g]], end = cuts[groups[g + 1]];
        // The part holds just the group's own range: position first of the tree is index 0 here.
        // neighbour_tree_below is given first and end as positions in the whole tree, but arrays
        // that start at first.
        SearchTree part(end - first);
        std::copy(tree.order.begin() + first, tree.order.begin() + end, part.order.begin());
        std::copy(tree.axis.begin() + first, tree.axis.begin() + end, part.axis.begin());
        std::copy(tree.split.begin() + first, tree.split.begin() + end, part.split.begin());
        neighbour_tree_below(part.order.data(), part.axis.data(), part.split.data(), x.data(), P,
                             tau, d, levels, first, end, depth);
        std::copy(part.order.begin(), part.order.end(), built.order.begin() + first);
        std::copy(part.axis.begin(), part.axis.end(), built.axis.begin() + first);
        std::copy(part.split.begin(), part.split.end(), built.split.begin() + first);
    }
    tree = built;
}

// The tree built whole (levels = 0), or its top `levels` levels at once or
// one level at a time, then the subtrees below them, in random groups.
SearchTree tree_in_parts(std::mt19937_64& random, const std::vector<double>& x, std::int32_t P,
                         std::int32_t tau, std::int32_t d, std::int32_t levels) {
    SearchTree tree(P);
    const bool level_by_level = random() % 2 == 0;
    // The call is made even with 0 levels, before any subtree is built, so both routes start from
    // arrays this routine has prepared.
    neighbour_tree_top(tree.order.data(), tree.axis.data(), tree.split.data(), x.data(), P, tau, d,
                       level_by_level ? 0 : levels);
    // Pass k deepens the subtrees k levels down by one level. The passes must run in ascending k,
    // since each one works on the cuts left by the levels above.
    for (std::int32_t k = 0; level_by_level && k < levels; ++k)
        build_in_groups(random, tree, x, P, tau, d, k, 1);
    // A depth of -1 sets no limit: the subtrees are finished to the bottom.
    build_in_groups(random, tree, x, P, tau, d, levels, -1);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    return tree;
}

// The neighbours found through a tree built in parts, queried in parts.
std::vector<std::int32_t> neighbours_through_tree_in_parts(std::mt19937_64& random,
                                                           const std::vector<double>& x,
                                                           std::int32_t P, std::int32_t tau,
                                                           std::int32_t d, std::int32_t w) {
    const auto levels = static_cast<std::int32_t>(random() % 6);
    const SearchTree tree = tree_in_parts(random, x, P, tau, d, levels);
    // The split into levels and groups may not leave a trace: order, axis and split must equal
    // those of a tree built from the root.
    EXPECT_TRUE(tree == tree_in_parts(random, x, P, tau, d, 0)) << "levels " << levels;
    // The filler -7 stays visible as a mismatch if some part fails to write one of its points.
    std::vector<std::int32_t> found(P, -7);
    // Each query part writes at its own offset, so the parts together fill found once, without
    // overlap, in point order.
    const std::vector<std::int32_t> cuts = random_cuts(random, P, static_cast<int>(random() % 5) + 1);
    for (std::size_t p = 0; p + 1 < cuts.size(); ++p)
        nearest_neighbours_in_tree(found.data() + cuts[p], tree.order.data(), tree.axis.data(),
                                   tree.split.data(), x.data(), P, tau, d, w, cuts[p], cuts[p + 1]);
    return found;
}

TEST(NearestNeighbours, TreeSearchFindsTheDefiningNeighbourOnRandomSeries) {
    // The fixed seed makes the same trials come up again, so a reported trial number can be
    // reproduced.
    std::mt19937_64 random(20261218);
    std::uniform_int_distribution<std::int32_t> length(1, 160), delay(1, 3), dimension(1, 40),
        window(1, 12);
    for (int trial = 0; trial < 400; ++trial) {
        const int kind = trial % 6;
        const std::vector<double> x = random_series(random, kind, length(random));
        const std::int32_t n = static_cast<std::int32_t>(x.size());
        const std::int32_t tau = delay(random);
        const std::int32_t d = dimension(random);
        // Every seventh trial takes a window wider than the series, which leaves no point a
        // partner. As 6 and 7 have no common factor, this meets each kind of series in turn.
        const std::int32_t w = trial % 7 == 0 ? n + 3 : window(random);
        // A point spans (d - 1) * tau samples beyond its first, so short series may hold none: n =
        // 100, d = 40 and tau = 3 give 100 - 117 = -17, and the trial is skipped. With n = 160
        // there are 43 points.
        const std::int64_t points = n - static_cast<std::int64_t>(d - 1) * tau;
        if (points <= 0) continue;
        const auto P = static_cast<std::int32_t>(points);
        std::vector<std::int32_t> fast(P);
        nearest_neighbours(fast.data(), x.data(), P, tau, d, w);
        EXPECT_EQ(work_blocks_outstanding(), 0u);
        // The points in 1 to 7 uneven parts, laid side by side.
        std::vector<std::int32_t> cuts = {0, P};
        const int parts = static_cast<int>(random() % 7) + 1;
        for (int p = 1; p < parts; ++p) cuts.push_back(static_cast<std::int32_t>(random() % (P + 1)));
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::int32_t> split(P, -7);
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p)
            nearest_neighbours_of(split.data() + cuts[p], x.data(), P, tau, d, w, cuts[p],
                                  cuts[p + 1]);
        EXPECT_EQ(work_blocks_outstanding(), 0u);
        // Three routes are compared with one another before the definition is consulted: one whole
        // call, uneven parts, and a tree built and queried in pieces. A failure here points at the
        // splitting rather than at the search rule.
        ASSERT_EQ(split, fast) << "trial " << trial << " in " << parts << " parts";
        ASSERT_EQ(neighbours_through_tree_in_parts(random, x, P, tau, d, w), fast)
            << "trial " << trial;
        for (std::int32_t i = 0; i < P; ++i) {
            ASSERT_EQ(fast[i], nearest_neighbour_definition(x.data(), P, tau, d, w, i))
                << "trial " << trial << " kind " << kind << " n " << n << " tau " << tau
                << " d " << d << " w " << w << " i " << i;
        }
    }
}

TEST(NeighbourResults, FastRoutinesGiveTheDefiningBitsOnRandomSeries) {
    std::mt19937_64 random(1412);
    std::uniform_int_distribution<std::int32_t> length(0, 120), delay(1, 3), dims(1, 40),
        window(1, 10), steps(0, 30);
    for (int trial = 0; trial < 200; ++trial) {
        const int kind = trial % 6;
        const std::vector<double> x = random_series(random, kind, length(random));
        const std::int32_t tau = delay(random);
        const std::int32_t w = trial % 9 == 0 ? static_cast<std::int32_t>(x.size()) + 1
                                              : window(random);
        const std::int32_t mmax = dims(random);
        const Pair fast = scan(false_neighbour_scan, x, tau, mmax, w);
        const Pair plain = scan(false_neighbour_scan_definition, x, tau, mmax, w);
        EXPECT_TRUE(SameBits(fast.first, plain.first)) << "E1, trial " << trial;
        EXPECT_TRUE(SameBits(fast.second, plain.second)) << "E2, trial " << trial;

        // m runs from 1 to 8: a draw of 8 gives 1 and a draw of 15 gives 8.
        const std::int32_t m = 1 + dims(random) % 8;
        const std::int32_t K = steps(random);  // often K >= P on short series
        const Pair y = divergence(lyapunov_divergence, x, tau, m, w, K);
        const Pair y_plain = divergence(lyapunov_divergence_definition, x, tau, m, w, K);
        EXPECT_TRUE(SameBits(y.first, y_plain.first)) << "y, trial " << trial;
        EXPECT_TRUE(SameBits(y.second, y_plain.second)) << "count, trial " << trial;
    }
}

TEST(NeighbourResults, FinishingFromNeighbourListsGivesTheWholeCallsBits) {
    std::mt19937_64 random(99);
    std::uniform_int_distribution<std::int32_t> length(0, 150), delay(1, 4), dims(1, 12),
        window(1, 10), steps(0, 25);
    for (int trial = 0; trial < 150; ++trial) {
        const std::vector<double> x = random_series(random, trial % 6, length(random));
        const auto n = static_cast<std::int32_t>(x.size());
        const std::int32_t tau = delay(random), w = window(random), mmax = dims(random);
        // The lists for d = 1 to mmax + 1 lie end to end, with n - d * tau entries each. For n =
        // 10, tau = 2 and mmax = 3 that is 8 + 6 + 4 + 2 = 20. Dimensions without points take no
        // room.
        std::vector<std::int32_t> lists(false_neighbour_list_length(n, tau, mmax));
        std::int32_t* list = lists.data();
        // The scan needs one dimension beyond mmax, because the last E1 and E2 are ratios of the
        // means at mmax + 1 and mmax.
        for (std::int64_t d = 1; d <= mmax + 1; ++d) {
            const std::int64_t M = n - d * tau;
            if (M <= 0) continue;
            // The pointer moves past the block first, so the copy below goes to list - M. After
            // the loop it must stand at the end of lists, which confirms the length the library
            // reported.
            list += M;
            const std::vector<std::int32_t> found = neighbours_through_tree_in_parts(
                random, x, static_cast<std::int32_t>(M), tau, static_cast<std::int32_t>(d), w);
            std::copy(found.begin(), found.end(), list - M);
        }
        ASSERT_EQ(list, lists.data() + lists.size());
        Pair finished{std::vector<double>(mmax), std::vector<double>(mmax)};
        // This call takes no window: w has already had its effect in the choice of neighbours.
        false_neighbour_scan_from_neighbours(finished.first.data(), finished.second.data(),
                                             lists.data(), x.data(), n, tau, mmax);
        const Pair whole = scan(false_neighbour_scan, x, tau, mmax, w);
        EXPECT_TRUE(SameBits(finished.first, whole.first)) << "E1, trial " << trial;
        EXPECT_TRUE(SameBits(finished.second, whole.second)) << "E2, trial " << trial;

        const std::int32_t m = 1 + dims(random) % 6, K = steps(random);
        const std::int32_t P = lyapunov_divergence_list_length(n, tau, m, K);
        // Each point must still have K samples after its last coordinate, so K is taken off as
        // well, and a negative result becomes 0.
        EXPECT_EQ(P, std::max<std::int64_t>(n - static_cast<std::int64_t>(m - 1) * tau - K, 0));
        const std::vector<std::int32_t> neighbour =
            P > 0 ? neighbours_through_tree_in_parts(random, x, P, tau, m, w)
                  : std::vector<std::int32_t>();
        // The filler 5.0 shows that every entry is written, also when P is 0 and the result should
        // be NaN with zero counts.
        Pair y{std::vector<double>(K + 1, 5.0), std::vector<double>(K + 1, 5.0)};
        lyapunov_divergence_from_neighbours(y.first.data(), y.second.data(), neighbour.data(),
                                            x.data(), n, tau, m, K);
        const Pair y_whole = divergence(lyapunov_divergence, x, tau, m, w, K);
        EXPECT_TRUE(SameBits(y.first, y_whole.first)) << "y, trial " << trial;
        EXPECT_TRUE(SameBits(y.second, y_whole.second)) << "count, trial " << trial;
    }
}

TEST(NeighbourResults, ExtremeSamplesAtInfiniteDistanceAreStillNeighbours) {
    // |1e308 - (-1e308)| overflows to +Inf: a distance like any other, so
    // both points have a neighbour and the ratio Inf / Inf is NaN.
    const std::vector<double> x = {1e308, -1e308, 1e308, -1e308};
    for (ScanRoutine routine : {false_neighbour_scan, false_neighbour_scan_definition}) {
        const Pair r = scan(routine, x, 1, 1, 1);
        EXPECT_TRUE(std::isnan(r.first[0]));
    }
    // Points 0 and 2 coincide and so do 1 and 3, so each point's neighbour is one of opposite sign
    // at distance +Inf. Zero distances are left out of the count but infinite ones are not, hence
    // 4.
    const Pair y = divergence(lyapunov_divergence, x, 1, 1, 1, 0);
    const Pair y_plain = divergence(lyapunov_divergence_definition, x, 1, 1, 1, 0);
    EXPECT_TRUE(SameBits(y.first, y_plain.first));
    EXPECT_TRUE(SameBits(y.second, {4.0}));
}

}  // namespace
}  // namespace phasekit

namespace phasekit {
namespace {

// Returning true asks for the interrupt at the first poll; the counter records how often the
// handler was reached.
bool interrupt_at_once(void* polls, double) {
    ++*static_cast<int*>(polls);
    return true;
}

TEST(NeighbourResults, AnInterruptEndsBothCallsWithTheirMemoryReleased) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> x(3000);
    for (double& v : x) v = uniform(random);  // noise: every query visits many candidates
    int polls = 0;
    // The handler keeps a pointer to the local polls, so it has to be removed before the test
    // returns. The checks are EXPECT, not ASSERT, and a failed one still lets control reach the
    // reset.
    set_poll_handler(interrupt_at_once, &polls);
    // Sizes match the calls below: 8 dimensions for the scan, and 200 + 1 steps for the
    // divergence.
    std::vector<double> a(8), b(8), y(201), count(201);
    EXPECT_THROW(false_neighbour_scan(a.data(), b.data(), x.data(), 3000, 1, 8, 1),
                 CallInterrupted);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    EXPECT_THROW(lyapunov_divergence(y.data(), count.data(), x.data(), 3000, 1, 8, 1, 200),
                 CallInterrupted);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    set_poll_handler(nullptr, nullptr);
    // One poll per call: each routine stopped at the first request and did not ask again while
    // unwinding.
    EXPECT_EQ(polls, 2);
}

}  // namespace
}  // namespace phasekit
