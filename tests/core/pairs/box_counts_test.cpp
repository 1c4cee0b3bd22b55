// Box-assisted far counts against the bulk lag scan and the pair-by-pair
// definition: ties at the largest radius, NaN and infinities, constant and
// two-valued series, windows beyond the vectors, every dimension.
#include "pairs/box_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "pairs/correlation_value.h"
#include "pairs/pair_counts.h"
#include "corrsum/correlation_sum.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "exact.h"
#include "random_draws.h"

namespace {

using namespace phasekit;
using phasekit::testing::SameBits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The grid's working copy of a series, as a vector.
std::vector<double> normalised_copy_kept(Series x) {
    double* y = normalised_copy(x);
    std::vector<double> kept(y, y + x.length);
    work_free(y);
    return kept;
}
const double kInf = std::numeric_limits<double>::infinity();

struct Inputs : phasekit::testing::RandomDraws {
    Inputs() : RandomDraws(20261218) {}

    // Eighths on a coarse grid (differences equal to a radius of k/8), two
    // values, a constant, a smooth walk or wide values; now and then NaN
    // and infinities.
    std::vector<double> series(int n) {
        std::vector<double> x(n);
        const int kind = uniform(0, 4);
        const double two[] = {0.125 * uniform(-8, 8), 0.125 * uniform(-8, 8)};
        const double constant = 0.125 * uniform(-8, 8);
        double walk = 0.0;
        for (int i = 0; i < n; ++i) {
            if (kind == 0) x[i] = 0.125 * uniform(-8, 8);
            if (kind == 1) x[i] = two[uniform(0, 1)];
            if (kind == 2) x[i] = constant;
            if (kind == 3) x[i] = walk += 0.05 * (unit() - 0.5);
            if (kind == 4) x[i] = 2.0 * unit() - 1.0;
        }
        sprinkle_non_finite(x, 4);
        return x;
    }

    // Ascending, NaN last, the largest finite one below +inf.
    std::vector<double> radii() {
        std::vector<double> r(uniform(1, 6));
        for (double& v : r) {
            const double fixed[] = {-1.0, 0.0, 0.125, 0.25, 0.375, kNaN, -kInf, 1e-300};
            v = uniform(0, 1) == 0 ? fixed[uniform(0, 7)] : 0.5 * unit();
        }
        std::vector<std::int32_t> order(r.size());
        order_radii(r.data(), static_cast<std::int32_t>(r.size()), order.data());
        std::vector<double> sorted;
        for (std::int32_t q : order) sorted.push_back(r[q]);
        return sorted;
    }
};

// Each way of following the candidates, on this processor or skipped.
class BoxPaths : public ::testing::TestWithParam<CountingPath> {
  protected:
    void SetUp() override {
        if (!counting_path_available(GetParam())) GTEST_SKIP() << "this processor lacks the path";
    }
};

INSTANTIATE_TEST_SUITE_P(EachPath, BoxPaths,
                         ::testing::Values(CountingPath::portable, CountingPath::avx2),
                         [](const ::testing::TestParamInfo<CountingPath>& info) {
                             return info.param == CountingPath::portable ? "portable" : "avx2";
                         });

// The whole lag range, and the same counted in two to four parts of it.
TEST_P(BoxPaths, GiveTheCountsOfTheBulkScanAndTheDefinitionsCells) {
    Inputs in;
    phasekit::testing::RandomDraws cuts(77);
    PairCountScratch scratch;
    for (int iteration = 0; iteration < 1500; ++iteration) {
        const int N = iteration % 50 == 0 ? in.uniform(300, 1500) : in.uniform(2, 120);
        const auto y = in.series(N);
        const std::int32_t tau = in.uniform(1, 5);
        const std::int32_t mmax = in.uniform(1, 8);
        const std::int32_t w = in.uniform(0, 3) == 0 ? in.uniform(0, N + 2) : in.uniform(0, 4);
        std::vector<std::int32_t> dims;
        for (std::int32_t m = 1; m <= mmax; ++m)
            if (!correlation_set_empty(delay_vector_count(N, tau, m), w) &&
                (m == mmax || in.uniform(0, 1) == 1))
                dims.push_back(m);
        if (dims.empty()) continue;
        const auto radii = in.radii();
        const auto nd = static_cast<std::int32_t>(dims.size());
        const auto nr = static_cast<std::int32_t>(radii.size());
        std::vector<std::int64_t> boxed(dims.size() * radii.size(), 0);
        std::vector<std::int64_t> bulk(boxed.size(), 0);
        far_pair_counts_by_boxes(y.data(), N, tau, dims.data(), nd, radii.data(), nr, w,
                                 boxed.data(), GetParam());
        far_pair_counts_using(CountingPath::portable, VectorColumns{y.data(), tau, 1, N, tau},
                              dims.data(), nd, radii.data(), nr, w, bulk.data(), scratch);
        ASSERT_EQ(bulk, boxed) << "iteration " << iteration << " N " << N << " tau " << tau
                               << " w " << w;
        std::vector<std::int64_t> parts(boxed.size(), 0);
        std::int64_t first = w;
        for (int p = cuts.uniform(1, 3); p >= 0; --p) {
            const std::int64_t end = p == 0 ? kEveryLag : first + cuts.uniform(0, N / 2 + 1);
            far_pair_counts_by_boxes_in_lags(y.data(), N, tau, dims.data(), nd, radii.data(), nr,
                                             LagRange{first, end}, parts.data(), GetParam());
            first = end;
        }
        ASSERT_EQ(bulk, parts) << "iteration " << iteration << " in parts";
        // In shares of one block of boxes, as workers share a call.
        std::vector<unsigned char> block(static_cast<std::size_t>(
            box_block_bytes(y.data(), N, tau, dims.data(), nd, radii.data(), nr, w)));
        build_box_block(block.data(), y.data(), N, tau, dims.data(), nd, radii.data(), nr, w);
        ASSERT_TRUE(box_block_matches(block.data(), static_cast<std::int64_t>(block.size()),
                                      y.data(), N, tau, dims.data(), nd, radii.data(), nr, w));
        std::vector<std::int64_t> shared(boxed.size(), 0);
        const std::int32_t shares = cuts.uniform(1, 7);
        for (std::int32_t s = 0; s < shares; ++s)
            far_pair_counts_of_box_share(block.data(), y.data(), N, tau, dims.data(), nd,
                                         radii.data(), nr, w, s, shares, shared.data(), {},
                                         GetParam());
        ASSERT_EQ(bulk, shared) << "iteration " << iteration << " in " << shares << " shares";
        // In runs of shares of any lengths, as workers take pieces that shrink.
        std::vector<std::int64_t> runs(boxed.size(), 0);
        const std::int32_t fine = cuts.uniform(1, 3) == 1 ? 1 << 20 : cuts.uniform(1, 40);
        for (std::int32_t from = 0; from < fine;) {
            const std::int32_t to = cuts.uniform(0, 2) == 0 ? fine : cuts.uniform(from + 1, fine);
            far_pair_counts_of_box_shares(block.data(), y.data(), N, tau, dims.data(), nd,
                                          radii.data(), nr, w, from, to, fine, runs.data(), {},
                                          GetParam());
            from = to;
        }
        ASSERT_EQ(bulk, runs) << "iteration " << iteration << " in runs of " << fine << " shares";
        if (N > 200) continue;
        for (std::int32_t i = 0; i < nd; ++i)
            for (std::int32_t q = 0; q < nr; ++q)
                ASSERT_TRUE(SameBits(
                    correlation_value(delay_vector_count(N, tau, dims[i]), w, dims[i],
                                      boxed[i * nr + q]),
                    correlation_sum_definition(y.data(), N, tau, dims[i], radii[q], w)))
                    << "iteration " << iteration << " m " << dims[i] << " r " << radii[q];
    }
    release_pair_count_scratch(scratch);
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// Shapes the random inputs above do not reach: vectors longer than the
// coordinates kept beside each boxed point, more radii than the byte
// counts by compares take, runs of near pairs long enough to fill the
// buffers of near values many times, on smooth series with many near pairs.
TEST_P(BoxPaths, LongVectorsAndManyRadiiOnSmoothSeries) {
    struct Shape {
        std::int32_t N, tau, mmax, radii;
        double widest;
        bool every;  // every dimension listed, else about two in three
    };
    const Shape shapes[] = {
        {1500, 1, 20, 5, 0.02, false},   // 20 coordinates, 4 beyond the kept ones
        {1000, 3, 6, 140, 0.05, false},  // 140 radii
        {800, 3, 5, 600, 0.05, false},   // more radii than a byte counts: walks of fewer
        {2000, 2, 10, 20, 0.01, false},  // the benchmark's shape, smaller
        {4000, 2, 10, 20, 0.02, true},   // and with every dimension, its buffers filled many times
        {400, 7, 17, 3, 0.3, false},     // wide radii: long walks to the series' end
    };
    PairCountScratch scratch;
    for (const Shape& shape : shapes) {
        std::vector<double> y(shape.N);
        for (std::int32_t i = 0; i < shape.N; ++i)
            y[i] = 0.4 * std::sin(0.031 * i) + 0.1 * std::sin(0.23 * i) * std::cos(0.0071 * i);
        std::vector<std::int32_t> dims;
        for (std::int32_t m = 1; m <= shape.mmax; m += (m % 3 == 0 && !shape.every ? 2 : 1))
            dims.push_back(m);
        if (dims.back() != shape.mmax) dims.push_back(shape.mmax);
        std::vector<double> radii(shape.radii);
        for (std::int32_t q = 0; q < shape.radii; ++q)
            radii[q] = shape.widest * std::pow(0.9, shape.radii - 1 - q);
        const auto nd = static_cast<std::int32_t>(dims.size());
        std::vector<std::int64_t> boxed(dims.size() * radii.size(), 0), bulk(boxed.size(), 0);
        far_pair_counts_by_boxes(y.data(), shape.N, shape.tau, dims.data(), nd, radii.data(),
                                 shape.radii, 5, boxed.data(), GetParam());
        far_pair_counts_using(CountingPath::portable,
                              VectorColumns{y.data(), shape.tau, 1, shape.N, shape.tau},
                              dims.data(), nd, radii.data(), shape.radii, 5, bulk.data(), scratch);
        EXPECT_EQ(bulk, boxed) << "N " << shape.N << " mmax " << shape.mmax << " radii "
                               << shape.radii;
    }
    release_pair_count_scratch(scratch);
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// Two leading coordinates exactly r_max apart, the lower just below the
// first box boundary: with boxes no wider than r_max they would lie two
// boxes apart and the near pair would be lost.
TEST(BoxCounts, ValuesOneRadiusApartAcrossABoxBoundaryStayCandidates) {
    const std::int32_t K = 50;
    std::vector<double> y(2 * K, 0.0);
    y[1] = 0.25 - 0x1p-21;
    y[2] = 0.5 - 0x1p-21;
    const std::int32_t dims[] = {2};
    const double radii[] = {0.25};
    std::vector<std::int64_t> boxed(1, 0), bulk(1, 0);
    far_pair_counts_by_boxes(y.data(), 2 * K, K, dims, 1, radii, 1, 1, boxed.data());
    PairCountScratch scratch;
    far_pair_counts_using(CountingPath::portable, VectorColumns{y.data(), K, 1, 2 * K, K}, dims, 1,
                          radii, 1, 1, bulk.data(), scratch);
    release_pair_count_scratch(scratch);
    EXPECT_EQ(bulk, boxed);
}

// A long smooth series with radii far below its spread: the grid counts by
// boxes, and its cells are the definition's.
TEST(BoxCounts, TheGridTakesThemForSmallRadiiWithTheDefinitionsBits) {
    std::vector<double> x(2000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.05 * static_cast<double>(i)) + 0.3 * std::sin(0.173 * static_cast<double>(i));
    const std::vector<std::int32_t> dims = {1, 2, 3, 5};
    const std::vector<double> radii = {0.02, 0.005, 0.01, 0.0025};
    const std::int32_t tau = 7, w = 10;
    std::vector<double> y(x.size());
    double lo = 0.0, hi = 0.0, sum = 0.0;
    for (double v : x) {
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = (x[i] - sum / static_cast<double>(x.size())) / (hi - lo);
    const std::vector<std::int32_t> listed = {1, 2, 3, 5};
    const std::vector<double> ascending = {0.0025, 0.005, 0.01, 0.02};
    std::vector<std::int64_t> far(16, 0);
    EXPECT_EQ(SeriesCounting::boxes,
              far_pair_counts_of_series(y.data(), 2000, tau, listed.data(), 4, ascending.data(),
                                        4, w, LagRange{w, kEveryLag}, far.data()));
    const Series s{x.data(), 2000};
    std::vector<double> fast(16), plain(16);
    correlation_grid(fast.data(), s, tau, dims.data(), 4, radii.data(), 4, w);
    correlation_grid_definition(plain.data(), s, tau, dims.data(), 4, radii.data(), 4, w);
    EXPECT_TRUE(SameBits(fast, plain));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// The grid in parts of its lags takes the boxes for small radii too; the
// parts add up to the grid's bits.
TEST(BoxCounts, GridPartsTakeThemForSmallRadiiAndAddUpToTheGrid) {
    std::vector<double> x(3000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.05 * static_cast<double>(i)) + 0.3 * std::sin(0.173 * static_cast<double>(i));
    const Series s{x.data(), 3000};
    const std::vector<std::int32_t> dims = {1, 2, 4, 3};
    const std::vector<double> radii = {0.01, 0.003};
    const std::int32_t tau = 5, w = 7;
    const std::vector<double> y(normalised_copy_kept(s));
    const std::vector<std::int32_t> listed = {1, 2, 3, 4};
    const std::vector<double> ascending = {0.003, 0.01};
    std::vector<std::int64_t> far(8, 0);
    EXPECT_EQ(SeriesCounting::boxes,
              far_pair_counts_of_series(y.data(), 3000, tau, listed.data(), 4, ascending.data(),
                                        2, w, LagRange{0, 900}, far.data()));
    std::vector<std::int64_t> whole(8, 0), part(8, 0);
    for (const LagRange lags : {LagRange{-3, 10}, LagRange{10, 1000}, LagRange{1000, kEveryLag}}) {
        correlation_grid_far_counts(part.data(), s, tau, dims.data(), 4, radii.data(), 2, w, lags);
        for (std::size_t c = 0; c < whole.size(); ++c) whole[c] += part[c];
    }
    std::vector<double> merged(8), plain(8);
    correlation_grid_from_far_counts(merged.data(), whole.data(), 3000, tau, dims.data(), 4, 2, w);
    correlation_grid_definition(plain.data(), s, tau, dims.data(), 4, radii.data(), 2, w);
    EXPECT_TRUE(SameBits(merged, plain));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// Radii as wide as the series leave nothing to skip: the bulk scan is kept.
// The grid shared out from one block of boxes gives the grid's bits in any
// number of shares; a block for other arguments, cut short or written over
// is refused before a share reads it; wide radii build no block.
TEST(BoxCounts, GridSharesOfOneBlockAddUpToTheGrid) {
    std::vector<double> x(3000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.05 * static_cast<double>(i)) + 0.3 * std::sin(0.173 * static_cast<double>(i));
    const Series s{x.data(), 3000};
    const std::vector<std::int32_t> dims = {1, 2, 4, 3};
    const std::vector<double> radii = {0.01, 0.003};
    const std::int32_t tau = 5, w = 7;
    const std::int64_t bytes = correlation_grid_box_bytes(s, tau, dims.data(), 4, radii.data(), 2, w);
    ASSERT_GT(bytes, 0);
    std::vector<unsigned char> block(static_cast<std::size_t>(bytes));
    correlation_grid_build_boxes(block.data(), s, tau, dims.data(), 4, radii.data(), 2, w);
    ASSERT_TRUE(correlation_grid_boxes_match(block.data(), bytes, s, tau, dims.data(), 4,
                                             radii.data(), 2, w));
    std::vector<double> plain(8), merged(8);
    correlation_grid_definition(plain.data(), s, tau, dims.data(), 4, radii.data(), 2, w);
    for (const std::int32_t shares : {1, 2, 5, 16}) {
        std::vector<std::int64_t> whole(8, 0), part(8, 0);
        for (std::int32_t share = 0; share < shares; ++share) {
            correlation_grid_far_counts_of_share(part.data(), block.data(), s, tau, dims.data(), 4,
                                                 radii.data(), 2, w, share, shares);
            for (std::size_t c = 0; c < whole.size(); ++c) whole[c] += part[c];
        }
        correlation_grid_from_far_counts(merged.data(), whole.data(), 3000, tau, dims.data(), 4, 2, w);
        EXPECT_TRUE(SameBits(merged, plain)) << shares << " shares";
    }
    const std::vector<double> other = {0.011, 0.003};
    EXPECT_FALSE(correlation_grid_boxes_match(block.data(), bytes, s, tau, dims.data(), 4,
                                              other.data(), 2, w));
    EXPECT_FALSE(correlation_grid_boxes_match(block.data(), bytes - 8, s, tau, dims.data(), 4,
                                              radii.data(), 2, w));
    std::vector<unsigned char> spoiled(block);
    std::fill(spoiled.begin() + 1024, spoiled.begin() + bytes / 2, 0xff);
    EXPECT_FALSE(correlation_grid_boxes_match(spoiled.data(), bytes, s, tau, dims.data(), 4,
                                              radii.data(), 2, w));
    const std::vector<double> wide = {0.3, 0.5};
    EXPECT_EQ(0, correlation_grid_box_bytes(s, tau, dims.data(), 4, wide.data(), 2, w));
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(BoxCounts, WideRadiiKeepTheBulkScan) {
    std::vector<double> y(3000);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
    const std::vector<std::int32_t> dims = {1, 2, 3, 4};
    const std::vector<double> radii = {0.1, 0.5};
    const std::vector<double> infinite = {0.1, kInf};
    const VectorColumns columns{y.data(), 5, 1, 3000, 5};
    for (const LagRange lags : {LagRange{10, kEveryLag}, LagRange{0, 2000}}) {
        for (const std::vector<double>* r : {&radii, &infinite}) {
            std::vector<std::int64_t> far(8, 0), scanned(8, 0);
            EXPECT_EQ(SeriesCounting::lags,
                      far_pair_counts_of_series(y.data(), 3000, 5, dims.data(), 4, r->data(), 2,
                                                10, lags, far.data()));
            PairCountScratch scratch;
            far_pair_counts_in_lags(columns, dims.data(), 4, r->data(), 2,
                                    LagRange{lags.first < 10 ? 10 : lags.first, lags.end},
                                    scanned.data(), scratch);
            release_pair_count_scratch(scratch);
            EXPECT_EQ(scanned, far);
        }
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

}  // namespace

// A series longer than one piece of the sort (which sorts pieces and merges
// them, polling in between): eighths from -1 to 1 with +0 and -0 mixed, so
// that ties abound. The far count of dimension one follows from how often
// each value occurs: a pair is near when its two values are at most r apart.
TEST(BoxCounts, DimensionOneOfALongSeriesCountsFromTheValueCounts) {
    std::mt19937_64 rng(77);
    const std::int32_t N = 300001;  // negatives, both zeros and ties, sorted by digits
    std::vector<double> y(N);
    std::int64_t occurs[17] = {};
    for (double& v : y) {
        const int k = static_cast<int>(rng() % 17);
        ++occurs[k];
        v = k == 8 ? (rng() % 2 == 0 ? 0.0 : -0.0) : 0.125 * (k - 8);
    }
    const std::int32_t dims[] = {1};
    const double radii[] = {0.0, 0.125, 0.3};
    std::int64_t far[3] = {};
    far_pair_counts_by_boxes(y.data(), N, 1, dims, 1, radii, 3, 1, far);
    for (int q = 0; q < 3; ++q) {
        std::int64_t near = 0;
        for (int i = 0; i < 17; ++i) {
            near += occurs[i] * (occurs[i] - 1) / 2;
            for (int j = i + 1; j < 17; ++j)
                if (0.125 * (j - i) <= radii[q]) near += occurs[i] * occurs[j];
        }
        EXPECT_EQ(far[q], static_cast<std::int64_t>(N) * (N - 1) / 2 - near) << "radius " << radii[q];
    }
    // Against the lag scan: most values in [0.5, 1] (keys that share their
    // high digits), a tenth of them negative over many exponents.
    std::vector<double> wide(10000);
    for (double& v : wide) {
        const double u = static_cast<double>(rng() % 1000) / 999.0;
        v = rng() % 10 != 0 ? 0.5 + 0.5 * u : -std::ldexp(u, static_cast<int>(rng() % 40) - 30);
    }
    const double small[] = {1e-9, 1e-4, 0.01};
    std::int64_t boxed[3] = {}, bulk[3] = {};
    far_pair_counts_by_boxes(wide.data(), 10000, 1, dims, 1, small, 3, 1, boxed);
    PairCountScratch scratch;
    far_pair_counts_using(CountingPath::portable, VectorColumns{wide.data(), 1, 1, 10000, 1}, dims,
                          1, small, 3, 1, bulk, scratch);
    release_pair_count_scratch(scratch);
    for (int q = 0; q < 3; ++q) EXPECT_EQ(bulk[q], boxed[q]) << "radius " << small[q];
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// The sort of dimension one skips a pass of its digits only where every key
// shares the digit. Here most keys share their high digit (1/128 and 1, of
// one range of exponents) but a fifth (32) do not, and by their lower digits
// alone 32 would sort between 1/128 and 1.
TEST(BoxCounts, DimensionOneSortsKeysThatMostlyShareTheirHighDigit) {
    std::mt19937_64 rng(78);
    const std::int32_t N = 100001;
    const double levels[] = {1.0 / 128, 1.0, 32.0};
    std::vector<double> y(N);
    std::int64_t occurs[3] = {};
    for (double& v : y) {
        const int draw = static_cast<int>(rng() % 10);
        const int k = draw < 4 ? 0 : draw < 8 ? 1 : 2;
        ++occurs[k];
        v = levels[k];
    }
    const std::int32_t dims[] = {1};
    const double radii[] = {0.5, 1.0, 40.0};
    std::int64_t far[3] = {};
    far_pair_counts_by_boxes(y.data(), N, 1, dims, 1, radii, 3, 1, far);
    for (int q = 0; q < 3; ++q) {
        std::int64_t near = 0;
        for (int i = 0; i < 3; ++i) {
            near += occurs[i] * (occurs[i] - 1) / 2;
            for (int j = i + 1; j < 3; ++j)
                if (levels[j] - levels[i] <= radii[q]) near += occurs[i] * occurs[j];
        }
        EXPECT_EQ(far[q], static_cast<std::int64_t>(N) * (N - 1) / 2 - near) << "radius " << radii[q];
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// A block whose offsets are sound but whose members are out of order in
// their box is refused: a share steps through each box's members as if
// they ascend, and would read past the runs it bounds. One box (radius
// three times the range) holds every point, 0 ... 38 in order; two of them
// swapped.
TEST(BoxCounts, BlockWithMembersOutOfOrderIsRefused) {
    constexpr std::int32_t N = 40;
    std::vector<double> y(N);
    for (std::int32_t i = 0; i < N; ++i) y[i] = 0.5 + 0.5 * std::sin(0.9 * i);
    const std::int32_t dims[] = {2};
    const double radii[] = {3.0};
    const std::int64_t bytes = box_block_bytes(y.data(), N, 1, dims, 1, radii, 1, 0);
    std::vector<unsigned char> block(static_cast<std::size_t>(bytes));
    build_box_block(block.data(), y.data(), N, 1, dims, 1, radii, 1, 0);
    ASSERT_TRUE(box_block_matches(block.data(), bytes, y.data(), N, 1, dims, 1, radii, 1, 0));
    std::vector<std::int32_t> ascending(N - 1);
    for (std::int32_t i = 0; i < N - 1; ++i) ascending[i] = i;
    const auto members = std::search(block.begin(), block.end(),
                                     reinterpret_cast<const unsigned char*>(ascending.data()),
                                     reinterpret_cast<const unsigned char*>(ascending.data() + N - 1));
    ASSERT_NE(block.end(), members);
    std::swap_ranges(members + 4 * 7, members + 4 * 8, members + 4 * 8);
    EXPECT_FALSE(box_block_matches(block.data(), bytes, y.data(), N, 1, dims, 1, radii, 1, 0));
    std::swap_ranges(members + 4 * 7, members + 4 * 8, members + 4 * 8);  // put back
    EXPECT_TRUE(box_block_matches(block.data(), bytes, y.data(), N, 1, dims, 1, radii, 1, 0));
}
