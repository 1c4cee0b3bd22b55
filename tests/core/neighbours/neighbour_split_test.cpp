// The neighbour calls in parts: any split, its parts computed in any order
// and merged, gives the whole call's bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "exact.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/neighbour_split.h"

namespace phasekit {
namespace {

using testing::SameBits;

// Owns the six arrays that a NeighbourState points into. It serves both as the shared state of a
// whole call and as the private output of one part.
struct Arrays {
    std::vector<std::int32_t> order, axis, neighbours;
    std::vector<double> split, first_result, second_result;
    // The fills make gaps visible: -5 is no point's index, and a share's 7.0 that compute leaves
    // unwritten would be merged and spoil the comparison of bits.
    Arrays(std::int64_t list, std::int64_t results, double fill)
        : order(list, -5), axis(list, -5), neighbours(list, -5), split(list, fill),
          first_result(results, fill), second_result(results, fill) {}
    // Hands out raw pointers, so the Arrays object must outlive the state and its vectors must not
    // be resized meanwhile. The order of the initializers has to follow the members of
    // NeighbourState.
    NeighbourState state() {
        return {order.data(), axis.data(), split.data(), neighbours.data(), first_result.data(),
                second_result.data()};
    }
};

// Every stage's parts in a random order, each into arrays of its own, then
// merged; the two results.
std::pair<std::vector<double>, std::vector<double>> run_split(std::mt19937_64& random,
                                                              const std::vector<double>& x,
                                                              const NeighbourSplit& split) {
    const std::int64_t list = neighbour_split_list_length(split);
    const std::int64_t results = neighbour_split_result_length(split);
    Arrays state(list, results, 0.0);
    double progress_end = 0.0;
    // Stages run in order, because a later one reads what the earlier ones merged into `state`.
    // Only the parts inside a stage are shuffled.
    for (std::int32_t stage = 0; stage < neighbour_split_stages(split); ++stage) {
        const ProgressSpan span = neighbour_split_span(split, stage);
        // The spans must join without gap or overlap; together with the check after the loop they
        // cover 0 to 1.
        EXPECT_NEAR(span.from, progress_end, 1e-12) << "stage " << stage;
        progress_end = span.from + span.width;
        std::vector<std::int64_t> parts(neighbour_split_parts(split, stage));
        for (std::size_t p = 0; p < parts.size(); ++p) parts[p] = static_cast<std::int64_t>(p);
        std::shuffle(parts.begin(), parts.end(), random);
        std::int64_t written = 0;
        // Each part is merged before the next is computed, so later parts see a state that already
        // holds some of their siblings' results. The final bits must not depend on which ones.
        for (const std::int64_t p : parts) {
            const NeighbourPart part = neighbour_split_part(split, stage, p);
            // Checked before the part is computed, so a state built up by the earlier stages must
            // pass in whatever order the parts come.
            EXPECT_TRUE(neighbour_split_readable(split, part, state.state()));
            written += part.end - part.first;
            // As long as the part's own range, not the whole list. The same length serves both
            // kinds of array, since a part counts list entries in the earlier stages and results
            // in the last.
            Arrays share(part.end - part.first, part.end - part.first, 7.0);
            neighbour_split_compute(x.data(), split, part, state.state(), share.state());
            neighbour_split_merge(part, share.state(), state.state());
            EXPECT_EQ(work_blocks_outstanding(), 0u);
        }
        // Each stage but the trees' inner levels covers its entries once.
        if (stage + 2 >= neighbour_split_stages(split) || stage == 0) {
            // With 6 stages this checks stages 0, 4 and 5 and skips 1 to 3; with 3 stages it
            // checks them all. The last stage must write `results` entries, the others checked
            // here `list`.
            EXPECT_EQ(written, stage + 1 == neighbour_split_stages(split) ? results : list)
                << "stage " << stage;
        }
    }
    EXPECT_NEAR(progress_end, 1.0, 1e-12);
    return {state.first_result, state.second_result};
}

// Draws from the caller's generator, so a change in the number of draws here changes every later
// trial as well. For n = 0 the series is empty.
std::vector<double> series(std::mt19937_64& random, int kind, std::int32_t n) {
    std::vector<double> x(n);
    std::uniform_int_distribution<int> small(0, 3);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (std::int32_t i = 0; i < n; ++i) {
        switch (kind) {
            case 0: x[i] = small(random); break;                     // ties
            case 1: x[i] = normal(random); break;                    // none
            case 2: x[i] = std::sin(0.3 * i) + 0.1 * normal(random); break;
            // Reads an entry already set, as i - n / 2 is below i here. For n = 5, entries 2, 3
            // and 4 copy entries 0, 1 and 2.
            default: x[i] = i < n / 2 ? normal(random) : x[i - n / 2]; break;  // repeats
        }
    }
    return x;
}

TEST(NeighbourSplit, PartsInAnyOrderGiveTheWholeCallsBits) {
    std::mt19937_64 random(2025);
    std::uniform_int_distribution<std::int32_t> length(0, 900), delay(1, 4), dims(1, 12),
        window(1, 10), steps(0, 40), parts(1, 70);
    // The ranges are meant to meet at their edges: a length of 0, more parts than points, or
    // delays and dimensions too large for a short series to have any point.
    for (int trial = 0; trial < 120; ++trial) {
        const std::vector<double> x = series(random, trial % 4, length(random));
        const auto n = static_cast<std::int32_t>(x.size());
        const std::int32_t tau = delay(random), w = window(random);
        // One part in every fifth trial. As the kind of series changes with trial % 4, and 4 and 5
        // share no factor, each kind is also run unsplit.
        const std::int32_t p = trial % 5 == 0 ? 1 : parts(random);

        const std::int32_t mmax = dims(random);
        std::vector<double> E1(mmax), E2(mmax);
        false_neighbour_scan(E1.data(), E2.data(), x.data(), n, tau, mmax, w);
        // The 0 stands in the place that holds K for the divergence below.
        const auto scanned = run_split(
            random, x, {NeighbourCall::false_neighbour_scan, n, tau, mmax, w, 0, p});
        EXPECT_TRUE(SameBits(scanned.first, E1)) << "E1, trial " << trial << ", " << p << " parts";
        EXPECT_TRUE(SameBits(scanned.second, E2)) << "E2, trial " << trial;

        // Brings the dimension into 1 to 7; a draw of 7 gives 1, a draw of 12 gives 6. K may be 0,
        // and the outputs hold the K + 1 steps 0 to K.
        const std::int32_t m = dims(random) % 7 + 1, K = steps(random);
        std::vector<double> y(K + 1), count(K + 1);
        lyapunov_divergence(y.data(), count.data(), x.data(), n, tau, m, w, K);
        const auto diverged = run_split(
            random, x, {NeighbourCall::lyapunov_divergence, n, tau, m, w, K, p});
        EXPECT_TRUE(SameBits(diverged.first, y)) << "y, trial " << trial << ", " << p << " parts";
        EXPECT_TRUE(SameBits(diverged.second, count)) << "count, trial " << trial;
    }
}

TEST(NeighbourSplit, StagesFollowTheSearchesShares) {
    // 1000 points in dimension 3 over 8 parts: 3 levels of nodes (1, 2, 4
    // nodes, then 8 subtrees), 32 query ranges, 8 ranges of the 21 steps.
    const NeighbourSplit divergence{NeighbourCall::lyapunov_divergence, 1022, 1, 3, 1, 20, 8};
    // 1022 values less (3 - 1) * 1 for the delays and 20 for the steps leave 1000 points.
    EXPECT_EQ(neighbour_split_list_length(divergence), 1000);
    ASSERT_EQ(neighbour_split_stages(divergence), 6);
    // The query stage has four ranges for each part asked for, 4 * 8 = 32 here and 4 * 1 = 4 in
    // the scan below.
    const std::int64_t expected[] = {1, 2, 4, 8, 32, 8};
    for (std::int32_t stage = 0; stage < 6; ++stage)
        EXPECT_EQ(neighbour_split_parts(divergence, stage), expected[stage]) << stage;
    const NeighbourPart last = neighbour_split_part(divergence, 5, 7);
    EXPECT_EQ(last.first, 19);  // 21 steps: 3, 3, 3, 3, 3, 2, 2, 2
    EXPECT_EQ(last.end, 21);
    // The scan over n = 100, tau = 10: dimensions 1 ... 9 have points (90,
    // 80, ... 10; 450 in all), though mmax asks for a million; one part.
    const NeighbourSplit scan{NeighbourCall::false_neighbour_scan, 100, 10, 1000000, 1, 0, 1};
    // Dimension d has 100 - 10 d points, so the tenth has none and the list ends there, long
    // before mmax.
    EXPECT_EQ(neighbour_split_list_length(scan), 450);
    // With one part no tree is divided: one stage builds the trees, one part for each of the 9
    // dimensions, then come the queries and the finish.
    EXPECT_EQ(neighbour_split_stages(scan), 3);
    EXPECT_EQ(neighbour_split_parts(scan, 0), 9);
    EXPECT_EQ(neighbour_split_parts(scan, 1), 4);
    EXPECT_EQ(neighbour_split_parts(scan, 2), 1);
    // Query ranges ignore the borders between dimensions. This one holds entries 113 to 225: the
    // end of dimension 2, which stops at 169, and the start of dimension 3.
    const NeighbourPart query = neighbour_split_part(scan, 1, 1);
    EXPECT_EQ(query.first, 113);  // 450 in 4: 113, 113, 112, 112
    EXPECT_EQ(query.end, 226);
    // Parts count from 0, so part 2 is dimension 3. It starts after the 90 + 80 = 170 entries of
    // the first two dimensions and takes 70.
    const NeighbourPart root = neighbour_split_part(scan, 0, 2);  // dimension 3: 70 points
    EXPECT_EQ(root.first, 170);
    EXPECT_EQ(root.end, 240);
    EXPECT_EQ(root.depth, -1);
}

TEST(NeighbourSplit, AStateThatIsNotItsOwnIsNotReadable) {
    std::mt19937_64 random(7);
    const std::vector<double> x = series(random, 1, 300);
    const NeighbourSplit split{NeighbourCall::false_neighbour_scan, 300, 1, 3, 1, 0, 4};
    Arrays state(neighbour_split_list_length(split), 3, 0.0);
    // For mmax = 3 the list holds four searches, of 299, 298, 297 and 296 points, 1190 entries in
    // all. Indices in `order` start again at 0 in each search.
    for (std::int32_t s = 0, at = 0; s < 4; ++s)  // a valid order and axes in each search
        for (std::int32_t i = 0; i < 300 - (s + 1); ++i, ++at) state.order[at] = i, state.axis[at] = 0;
    // -1 stands for a point without a neighbour and must be accepted, unlike the -5 that Arrays
    // fills in.
    std::fill(state.neighbours.begin(), state.neighbours.end(), -1);
    // The last two stages are the queries and the finish, however many tree stages come before
    // them.
    const std::int32_t queries = neighbour_split_stages(split) - 2;
    const NeighbourPart query = neighbour_split_part(split, queries, 0);
    const NeighbourPart finish = neighbour_split_part(split, queries + 1, 0);
    EXPECT_TRUE(neighbour_split_readable(split, query, state.state()));
    EXPECT_TRUE(neighbour_split_readable(split, finish, state.state()));
    state.order[5] = 299;  // beyond the 299 points of dimension 1
    EXPECT_FALSE(neighbour_split_readable(split, query, state.state()));
    // Each bad entry is put right before the next is set, so that every refusal has a single
    // cause.
    state.order[5] = 5;
    state.axis[7] = 1;  // dimension 1 has one coordinate
    EXPECT_FALSE(neighbour_split_readable(split, query, state.state()));
    state.axis[7] = 0;
    // The last entry of dimension 2's block, which starts at 299. The index 298 would be valid in
    // dimension 1, so the bound has to be the search's own.
    state.neighbours[299 + 297] = 298;  // dimension 2 has 298 points
    EXPECT_FALSE(neighbour_split_readable(split, finish, state.state()));
}

TEST(NeighbourSplit, DivergenceStepsAreEachStepsOwnSumOverTheList) {
    // m = 1, tau = 1, K = 1, the neighbours given: point 1 has none, points
    // 3 and 4 are at distance 0 at k = 0, point 5 at 1 at k = 1 (log 1 =
    // +0.0, counted). y[0] = (2 log 2 + log 4) / 3, y[1] = (2 log 3 + 2 log 4
    // + 0) / 5.
    const std::vector<double> x = {0.0, 0.0, 2.0, 3.0, 3.0, 7.0, 6.0};
    // At k = 0 points 0 and 2 are 2 apart and point 5 is 4 from its neighbour, which makes 3
    // terms. At k = 1 both sides move on by one: point 0 compares x[1] with x[3], a distance of 3,
    // and point 5 compares x[6] with x[5], a distance of 1.
    const std::vector<std::int32_t> neighbour = {2, -1, 0, 4, 3, 4};
    std::vector<double> y(2), count(2);
    lyapunov_divergence_steps(y.data(), count.data(), neighbour.data(), x.data(), 7, 1, 1, 1, 0,
                              2);
    EXPECT_TRUE(SameBits(y, {0x1.d9303fea2f7e9p-1, 0x1.fce8ac7b8fd95p-1}));
    EXPECT_TRUE(SameBits(count, {3.0, 5.0}));
    std::vector<double> second(1), second_count(1);
    // Computes only step 1, as the last two arguments are a half-open range of steps. The outputs
    // start at the range's first step, so step 1 lands in entry 0 and must have the same bits as
    // y[1] above.
    lyapunov_divergence_steps(second.data(), second_count.data(), neighbour.data(), x.data(), 7,
                              1, 1, 1, 1, 2);
    EXPECT_TRUE(SameBits(second, {0x1.fce8ac7b8fd95p-1}));
    EXPECT_TRUE(SameBits(second_count, {5.0}));
}

}  // namespace
}  // namespace phasekit
