// The counting paths of far_pair_counts: every wide path against the
// portable loops on randomized inputs, and the bytes of the differences on
// a fixture of values level with the radii down to their last bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/workspace_libc.h"
#include "pairs/pair_counts.h"
#include "pair_count_draws.h"

namespace phasekit {
// Names a counting path in test output.
void PrintTo(CountingPath path, std::ostream* os) {
    *os << (path == CountingPath::portable ? "portable"
                                           : path == CountingPath::avx2 ? "avx2" : "avx512");
}
}  // namespace phasekit

namespace {

using namespace phasekit;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Inputs : phasekit::testing::PairCountDraws {
    explicit Inputs(std::uint64_t seed) : PairCountDraws(seed) {}

    // `count` radii in the order far_pair_counts takes them.
    std::vector<double> ascending_radii(int count) {
        std::vector<double> radii(count);
        for (double& r : radii) r = radius();
        std::vector<std::int32_t> order(radii.size());
        order_radii(radii.data(), count, order.data());
        std::vector<double> ascending;
        for (std::int32_t q : order) ascending.push_back(radii[q]);
        return ascending;
    }
};

std::vector<std::int64_t> counts_by(CountingPath path, const VectorColumns& columns,
                                    const std::vector<std::int32_t>& dims,
                                    const std::vector<double>& radii, LagRange range,
                                    PairCountScratch& scratch) {
    std::vector<std::int64_t> far(dims.size() * radii.size());
    far_pair_counts_using(path, columns, dims.data(), static_cast<std::int32_t>(dims.size()),
                          radii.data(), static_cast<std::int32_t>(radii.size()), range,
                          far.data(), scratch);
    return far;
}

class CountingPaths : public ::testing::TestWithParam<CountingPath> {};

// Each wide counting path against the portable loops: delay-vector columns
// (shrink = delay, delay 0 included) and separate columns (shrink 0), up to
// 130 radii (more than one bucket byte holds), windows up to past the last
// vector, and now and then lags longer than one stream batch of the widest
// path. One scratch serves every call, growing and shrinking inputs in
// turn, as a sweep uses it. A path this processor lacks is skipped.
TEST_P(CountingPaths, GiveThePortableCounts) {
    const CountingPath path = GetParam();
    if (!counting_path_available(path)) GTEST_SKIP() << "this processor lacks the path";
    Inputs in(20240611);
    PairCountScratch scratch, portable_scratch, chosen_scratch;
    for (int iteration = 0; iteration < 700; ++iteration) {
        const bool longest = iteration == 0;
        const bool long_ = iteration % 100 == 50;
        const int N = longest ? 17000 : long_ ? in.uniform(1000, 3000) : in.uniform(1, 400);
        const auto x = in.series(N);
        const bool separate = !longest && in.uniform(0, 2) == 0;
        const std::int32_t tau = longest ? 3 : in.uniform(0, 5);
        const std::int32_t mmax = longest ? 2 : in.uniform(1, 8);
        const std::int32_t count = separate ? N / mmax : N;
        const std::int32_t shrink = separate ? 0 : tau;
        const VectorColumns columns{x.data(), separate ? count : tau, 1, count, shrink};
        std::vector<std::int32_t> dims;
        for (std::int32_t m = 1; m <= mmax; ++m)
            if (count - (m - 1) * shrink > 1 && (m == mmax || in.uniform(0, 1) == 1))
                dims.push_back(m);
        if (longest) dims = {2};
        if (dims.empty()) continue;
        const bool many = !longest && !long_ && N <= 150 && in.uniform(0, 20) == 0;
        std::vector<double> radii(many ? 130 : longest ? 2 : in.uniform(1, long_ ? 4 : 14));
        for (double& r : radii) r = in.radius();
        std::vector<std::int32_t> order(radii.size());
        order_radii(radii.data(), static_cast<std::int32_t>(radii.size()), order.data());
        std::vector<double> ascending;
        for (std::int32_t q : order) ascending.push_back(radii[q]);
        const std::int32_t w = longest ? 0 : in.uniform(0, 5) == 0 ? in.uniform(0, count + 2)
                                                                   : in.uniform(0, 3);
        const auto nd = static_cast<std::int32_t>(dims.size());
        const auto nr = static_cast<std::int32_t>(radii.size());
        std::vector<std::int64_t> portable(dims.size() * radii.size());
        far_pair_counts_using(CountingPath::portable, columns, dims.data(), nd, ascending.data(),
                              nr, w, portable.data(), portable_scratch);
        std::vector<std::int64_t> counts(portable.size());
        far_pair_counts_using(path, columns, dims.data(), nd, ascending.data(), nr, w,
                              counts.data(), scratch);
        ASSERT_EQ(portable, counts) << "N " << N << " tau " << tau << " separate " << separate
                                    << " w " << w << " radii " << nr;
        std::vector<std::int64_t> chosen(portable.size());
        far_pair_counts(columns, dims.data(), nd, ascending.data(), nr, w, chosen.data(),
                        chosen_scratch);
        ASSERT_EQ(portable, chosen) << "N " << N;
        // The same pairs in 1 to 7 uneven ranges of lags, by this path and
        // by the portable loops, add up to the whole count.
        const std::vector<std::int64_t> cuts = in.lag_cuts(w, count);
        std::vector<std::int64_t> split(portable.size()), split_portable(portable.size());
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
            const LagRange range{cuts[p], cuts[p + 1]};
            far_pair_counts_using(path, columns, dims.data(), nd, ascending.data(), nr, range,
                                  split.data(), scratch);
            far_pair_counts_using(CountingPath::portable, columns, dims.data(), nd,
                                  ascending.data(), nr, range, split_portable.data(),
                                  portable_scratch);
        }
        ASSERT_EQ(portable, split) << "N " << N << " in " << cuts.size() - 1 << " ranges";
        ASSERT_EQ(portable, split_portable) << "N " << N << " in " << cuts.size() - 1 << " ranges";
    }
    release_pair_count_scratch(scratch);
    release_pair_count_scratch(portable_scratch);
    release_pair_count_scratch(chosen_scratch);
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// Series long enough that blocks of lags are counted in tiles (of up to
// 8192 positions, over 64 lags at a time) beside the stream: a range of a
// few hundred lags anywhere in the lags, starting and ending inside a block
// and crossing from tiled blocks into blocks too short to tile, a window
// anywhere, delays up to 12 (and some up to 200, which leave the lags to
// the stream) and dimensions up to 10, whose last pairs end
// at any position of a tile. The radii, 1 to 15 (the 256-bit bytes from
// the high words) and now and then 16 to 20 or 130, meet differences a few
// bits off their own.
TEST_P(CountingPaths, CountTilesAsThePortableLoops) {
    const CountingPath path = GetParam();
    if (!counting_path_available(path)) GTEST_SKIP() << "this processor lacks the path";
    Inputs in(20261218);
    PairCountScratch scratch, portable_scratch;
    for (int iteration = 0; iteration < 80; ++iteration) {
        const int N = iteration % 8 == 0 ? in.uniform(8300, 20000) : in.uniform(2100, 9000);
        const auto x = in.series(N, true);
        // Now and then delays so long that the lags go into the stream whole.
        const std::int32_t tau = iteration % 10 == 5 ? in.uniform(130, 200) : in.uniform(0, 12);
        const std::int32_t mmax = iteration % 10 == 5 ? in.uniform(8, 10) : in.uniform(1, 10);
        std::vector<std::int32_t> dims;
        for (std::int32_t m = 1; m <= mmax; ++m)
            if (m == mmax || in.uniform(0, 1) == 1) dims.push_back(m);
        const int kind = in.uniform(0, 9);
        const std::vector<double> radii =
            in.ascending_radii(kind == 0 ? 130 : kind == 1 ? in.uniform(16, 20) : in.uniform(1, 15));
        const VectorColumns columns{x.data(), tau, 1, N, tau};
        // Lags from anywhere up to past the last one that holds mmax pairs.
        const std::int64_t last = N - static_cast<std::int64_t>(mmax - 1) * tau;
        const std::int64_t first = in.uniform(0, 5) == 0 ? in.uniform(0, 70) : in.uniform(0, N);
        const std::int64_t end = first + in.uniform(1, iteration % 8 == 0 ? 60 : 160);
        const LagRange range{first, in.uniform(0, 6) == 0 ? kEveryLag : end};
        const std::vector<std::int64_t> portable =
            counts_by(CountingPath::portable, columns, dims, radii, range, portable_scratch);
        ASSERT_EQ(portable, counts_by(path, columns, dims, radii, range, scratch))
            << "N " << N << " tau " << tau << " mmax " << mmax << " lags " << range.first
            << ".." << range.end << " (mmax pairs up to " << last << ") radii " << radii.size();
    }
    release_pair_count_scratch(scratch);
    release_pair_count_scratch(portable_scratch);
    EXPECT_EQ(0u, work_blocks_outstanding());
}

// One lag of 64 pairs (a, a + 64), x[a] = 0 and x[a + 64] = D[a], so the
// pair differences are |D|: values level with a radius, one unit of the
// last place either side of it, a few low-word bits above it (the same
// high 32 bits) and below (the next high word down), zeros of both signs,
// subnormals, infinities, NaN. Every run of 32 differences holds such
// lanes. The radii are 6 (one table of high words), 12 (two), 16, 17 or 23
// (three), NaN last; some share a high word, some do not.
TEST_P(CountingPaths, CountDifferencesLevelWithTheRadiiExactly) {
    const CountingPath path = GetParam();
    if (!counting_path_available(path)) GTEST_SKIP() << "this processor lacks the path";
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double q = 0.25;
    const double above = q + std::ldexp(1.0, -40);  // same high word as 0.25
    const double below = q - std::ldexp(1.0, -40);  // the high word below
    const double D[32] = {0.0,  -0.0,  tiny,   2 * tiny, q,        -q,   std::nextafter(q, 1.0),
                          std::nextafter(q, 0.0),  above, -above, below, 1.0, -1.0,
                          std::nextafter(1.0, 2.0), 3.0, kInf, -kInf, kNaN, 0.5, -0.5,
                          std::nextafter(0.5, 0.0), 1e300, -1e-300, 0.125, 0.375, 0.75,
                          std::nextafter(0.0, 1.0), -std::nextafter(q, 1.0), 2.0,
                          std::nextafter(0.5, 1.0), 0.0,
                          above};
    std::vector<double> x(128, 0.0);
    for (int a = 0; a < 64; ++a) x[64 + a] = D[(a * 7) % 32];  // each D twice, in another order
    const VectorColumns columns{x.data(), 0, 1, 128, 0};
    PairCountScratch scratch;
    struct Case {
        std::vector<double> radii;
        std::vector<std::int64_t> far;  // each value of D twice
    };
    // Twice #{i : |D[i]| > r}: 31 values of D are not NaN, 3 of them zeros.
    const Case cases[] = {
        {{-1.0, -0.0, tiny, q, above, kNaN}, {62, 56, 52, 38, 28, 0}},
        {{-kInf, 0.0, tiny, 2 * tiny, below, q, std::nextafter(q, 1.0), above, 0.5, 1.0, kInf,
          kNaN},
         {62, 56, 52, 50, 44, 38, 34, 28, 20, 12, 0, 0}},
        // Radii >= +0 of distinct high words (level lanes settled by the low words).
        {{0.0, below, q, 0.5, 1.0, 2.0}, {56, 44, 38, 20, 12, 8}},
        {{-1.0, 0.0, 0.125, below, q, 0.375, 0.5, 0.75, 1.0, 2.0, 3.0, kNaN},
         {62, 56, 46, 44, 38, 26, 20, 16, 12, 8, 6, 0}},
        // 23 of distinct high words; the 17th (q + 2^-23, in the third
        // table of high words) has the top bit of its low word set and is
        // level with `above`, whose low word has not.
        {{-kInf, -1.0, 0.0, 1e-300, 1e-200, 1e-100, 1e-50, 1e-20, 1e-10, 1e-5, 0.001, 0.01,
          0.0625, 0.125, 0.2, below, q + std::ldexp(1.0, -23), 0.375, 0.5, 1.0, 3.0, kInf, kNaN},
         {62, 62, 56, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 46, 46, 44, 28, 26, 20, 12, 6, 0,
          0}},
        // 16 radii (a difference above all of them sets every bit of a
        // 16-bit code) and 17 (the fewest in 32 bits), three of them
        // sharing the high word of q.
        {{-1.0, 0.0, tiny, 1e-300, 0.125, below, q, std::nextafter(q, 1.0), above, 0.375, 0.5,
          std::nextafter(0.5, 1.0), 0.75, 1.0, 2.0, 3.0},
         {62, 56, 52, 48, 46, 44, 38, 34, 28, 26, 20, 18, 16, 12, 8, 6}},
        {{-1.0, 0.0, tiny, 1e-300, 0.125, below, q, std::nextafter(q, 1.0), above, 0.375, 0.5,
          std::nextafter(0.5, 1.0), 0.75, 1.0, 2.0, 3.0, 1e300},
         {62, 56, 52, 48, 46, 44, 38, 34, 28, 26, 20, 18, 16, 12, 8, 6, 4}},
    };
    for (const Case& c : cases) {
        const std::vector<std::int64_t> far =
            counts_by(path, columns, {1}, c.radii, LagRange{64, 65}, scratch);
        EXPECT_EQ(c.far, far) << "radii " << c.radii.size();
        EXPECT_EQ(c.far,
                  counts_by(CountingPath::portable, columns, {1}, c.radii, LagRange{64, 65}, scratch));
    }
    release_pair_count_scratch(scratch);
}

INSTANTIATE_TEST_SUITE_P(Wide, CountingPaths,
                         ::testing::Values(CountingPath::avx2, CountingPath::avx512),
                         [](const ::testing::TestParamInfo<CountingPath>& info) {
                             return info.param == CountingPath::avx2 ? std::string("avx2")
                                                                     : std::string("avx512");
                         });

}  // namespace
