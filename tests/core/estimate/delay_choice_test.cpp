#include <cmath>
#include <map>
#include <numeric>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace_libc.h"
#include "estimate/delay_choice.h"
#include "rule_test_support.h"

namespace phasekit::estimate {
namespace {

// Level 0.25 and spread 0.125 bits: a margin of 0.375, all exact in binary.
constexpr InformationFloor kFloor{0.25, 0.125, 5};

struct DelayCase {
    const char* what;
    std::vector<double> information;  // I(0 ... L)
    std::int32_t autocorrelation_lag;
    double delay;  // NaN: none
    DelayBasis basis;
};

TEST(DelayChoice, ReadsOnlyMinimaThatStandClearOfTheFloor) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    const std::vector<DelayCase> cases = {
        {"a flow: a deep first minimum", {8, 4, 1.5, 2, 3, 2.5}, 9, 2, DelayBasis::minimum},
        {"the rise is measured to the highest later value, not the next one",
         {8, 3, 1, 1.125, 1.25, 2}, 9, 2, DelayBasis::minimum},
        {"a rise of exactly the margin, a minimum exactly at the margin",
         {8, 2, 0.625, 1, 0.75}, 9, 2, DelayBasis::minimum},
        {"a flat bottom (I(k) = I(k+1)) is a minimum", {8, 3, 1, 1, 2}, 9, 2,
         DelayBasis::minimum},
        {"a bump of the floor is no minimum: a map falls back on the autocorrelation",
         {8, 3, 0.75, 0.5, 0.375, 0.5, 0.4, 0.45}, 1, 1, DelayBasis::autocorrelation},
        {"a rise just short of the margin is no minimum", {8, 3, 1, 1.25, 1.374}, 4, 4,
         DelayBasis::autocorrelation},
        {"a minimum inside the floor is no minimum, however large the rise after it",
         {8, 3, 0.5, 3, 2}, 5, 5, DelayBasis::autocorrelation},
        {"a first insignificant minimum, then a significant one", {8, 3, 2.9, 2.95, 1, 2.5}, 9,
         4, DelayBasis::minimum},
        {"a minimum at the last lag is not seen", {8, 4, 3, 2}, 3, 3,
         DelayBasis::autocorrelation},
        {"I(1) inside the floor: independent samples", {8, 0.5, 0.25, 0.5, 0.125}, 1, 1,
         DelayBasis::independent},
        {"no minimum and no fall of the autocorrelation", {8, 6, 5, 4, 3, 2}, 0, none,
         DelayBasis::none},
    };
    for (const DelayCase& c : cases) {
        const std::int32_t L = static_cast<std::int32_t>(c.information.size()) - 1;
        const DelayChoice found = choose_delay(c.information.data(), L, kFloor,
                                               c.autocorrelation_lag);
        EXPECT_EQ(bits_of(found.delay), bits_of(c.delay)) << c.what;
        EXPECT_EQ(found.basis, c.basis) << c.what;
    }
}

TEST(InformationFloor, FollowsTheOccupiedBinsOfTheEstimate) {
    // Four values in four bins: 2 N ln2 = 8 ln2, (b - 1)^2 = 9, so a
    // chi-square mean of 1.62 bits; but any pairing of four distinct bins
    // reads 2 bits, and the level is the larger.
    const std::vector<double> spread_out = {0, 1, 2, 3};
    const InformationFloor four = information_floor(of(spread_out), 4);
    EXPECT_EQ(four.occupied_bins, 4);
    EXPECT_EQ(bits_of(four.level), bits_of(2.0));
    EXPECT_EQ(bits_of(four.spread), bits_of(0x1.87bbc9c4bd375p-1));
    // Edges 2, 4, 6, 8, 10: 0 in the first bin, 10 and a NaN in the last.
    const std::vector<double> gapped = {0, 0, 10, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(information_floor(of(gapped), 5).occupied_bins, 2);
    // A value on an edge belongs to the bin below it.
    const std::vector<double> on_edge = {0, 2, 10};
    EXPECT_EQ(information_floor(of(on_edge), 5).occupied_bins, 2);
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

// The floor as its header states it, pair by pair: the bin of each value
// by a scan of the edges, each pairing's cells counted in an ordered map,
// x_i against x_{(a i + c) mod N} formed by division.
InformationFloor plain_floor(const std::vector<double>& x, std::int32_t B) {
    const std::int32_t N = static_cast<std::int32_t>(x.size());
    double low = x[0];
    double high = x[0];
    for (double v : x) {
        if (v < low) low = v;
        if (v > high) high = v;
    }
    const double width = (high - low) / B;
    std::vector<std::int64_t> bin(N);
    std::vector<std::int64_t> marginal(B);
    for (std::int32_t i = 0; i < N; ++i) {
        std::int32_t k = 0;
        while (k < B - 1 && !(x[i] <= (k + 1) * width + low)) ++k;
        bin[i] = k;
        ++marginal[k];
    }
    std::int32_t occupied = 0;
    for (std::int64_t m : marginal) occupied += m > 0 ? 1 : 0;
    const double freedom = occupied - 1;
    const double scale = 2.0 * N * 0x1.62e42fefa39efp-1;
    InformationFloor floor{freedom * freedom / scale, std::sqrt(2.0) * freedom / scale, occupied};
    const double scramble[2] = {0.6180339887498949, 0.41421356237309503};
    double scrambled = 0.0;
    for (std::int32_t p = 0; p < kFloorPairings; ++p) {
        std::int64_t a = static_cast<std::int64_t>(N * scramble[p % 2]) + p;
        while (std::gcd(a, static_cast<std::int64_t>(N)) != 1) ++a;
        if (a % N == 0) a = 1;
        const std::int64_t c = 7919 * static_cast<std::int64_t>(p) % N;
        std::map<std::int64_t, std::int64_t> cells;
        for (std::int64_t i = 0; i < N; ++i) ++cells[bin[i] * B + bin[(a * i + c) % N]];
        double information = 0.0;
        for (const auto& [code, count] : cells) {
            const double joint = static_cast<double>(count) / N;
            const double pa = static_cast<double>(marginal[code / B]) / N;
            const double pb = static_cast<double>(marginal[code % B]) / N;
            information += (std::log(joint / (pa * pb)) / std::log(2.0)) * joint;
        }
        scrambled += information;
    }
    scrambled /= kFloorPairings;
    if (scrambled > floor.level) floor.level = scrambled;
    return floor;
}

// Every way the floor counts: four, three, two or one pairing per pass over
// the samples (as many tables as fit in N codes), the codes sorted where
// the cells outnumber the pairs, bins as bytes and as counts (B above 256);
// values on the edges, a constant series, a NaN.
TEST(InformationFloor, CountsEveryPairingAsThePlainPairs) {
    struct Case {
        const char* what;
        std::int32_t N;
        std::int32_t B;
    };
    const Case cases[] = {
        {"four pairings a pass", 5000, 32},   {"three, then one", 3500, 32},
        {"two and two", 2500, 32},            {"one at a time", 1500, 32},
        {"codes sorted", 900, 32},            {"few bins", 777, 8},
        {"bins as counts, codes sorted", 4000, 300},
        {"bins as counts, four a pass", 400000, 300},
    };
    std::uint64_t state = 3;
    const auto unit = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (const Case& c : cases) {
        std::vector<double> smooth(c.N), on_edges(c.N);
        double u = 0.3;
        for (std::int32_t i = 0; i < c.N; ++i) {
            u = 3.99 * u * (1.0 - u);
            smooth[i] = u + 0.01 * unit();
            // Multiples of an eighth over [0, 4]: with B = 32 on every edge.
            on_edges[i] = std::floor(unit() * 33.0) / 8.0;
        }
        for (const std::vector<double>* x : {&smooth, &on_edges}) {
            const InformationFloor fast = information_floor(of(*x), c.B);
            const InformationFloor plain = plain_floor(*x, c.B);
            EXPECT_EQ(bits_of(fast.level), bits_of(plain.level)) << c.what;
            EXPECT_EQ(bits_of(fast.spread), bits_of(plain.spread)) << c.what;
            EXPECT_EQ(fast.occupied_bins, plain.occupied_bins) << c.what;
        }
    }
    std::vector<double> constant(3000, 2.5);
    EXPECT_EQ(bits_of(information_floor(of(constant), 32).level), bits_of(plain_floor(constant, 32).level));
    std::vector<double> with_nan(2000);
    for (double& v : with_nan) v = unit();
    with_nan[700] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(bits_of(information_floor(of(with_nan), 32).level), bits_of(plain_floor(with_nan, 32).level));
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(AutocorrelationFallLag, IsTheFirstLagAtOrBelowOneOverE) {
    std::vector<double> alternating(200), square(400), ramp(100);
    for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -1.0 : 1.0;
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 4) % 2 ? 0.0 : 1.0;
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    EXPECT_EQ(autocorrelation_fall_lag(of(alternating), 10), 1);  // negative at lag 1
    EXPECT_EQ(autocorrelation_fall_lag(of(square), 10), 2);       // r(1) near 1/2
    EXPECT_EQ(autocorrelation_fall_lag(of(ramp), 10), 0);         // stays high
    EXPECT_GT(autocorrelation_fall_lag(of(ramp), 99), 10);
    const std::vector<double> constant(50, 3.0);
    EXPECT_EQ(autocorrelation_fall_lag(of(constant), 10), 0);
}

// The lags taken four at a time against each lag's sum on its own, over
// falls at every place within a group of four and series too short for
// the group (fewer pairs than the group's last lag has).
TEST(AutocorrelationFallLag, IsThatOfEachLagsOwnSum) {
    const auto plain = [](const std::vector<double>& x, std::int32_t L) {
        const std::int32_t N = static_cast<std::int32_t>(x.size());
        double sum = 0.0;
        for (double v : x) sum += v;
        const double mean = sum / N;
        double total = 0.0;
        for (double v : x) total += (v - mean) * (v - mean);
        if (!(total > 0.0)) return 0;
        for (std::int32_t k = 1; k <= L && k < N; ++k) {
            double lagged = 0.0;
            for (std::int32_t i = 0; i + k < N; ++i) lagged += (x[i] - mean) * (x[i + k] - mean);
            if (lagged / total <= 0x1.78b56362cef38p-2) return k;
        }
        return 0;
    };
    std::uint64_t state = 5;
    std::int32_t lags_seen = 0;
    for (double phi : {-0.5, 0.3, 0.6, 0.75, 0.8, 0.82, 0.84, 0.86, 0.87, 0.88, 0.9, 0.93, 0.99}) {
        for (std::int32_t N : {2, 3, 5, 6, 7, 9, 40, 3001}) {
            std::vector<double> x(N);
            double v = 0.0;
            for (double& out : x) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                v = phi * v + (static_cast<double>(state >> 11) * 0x1p-53 - 0.5);
                out = v;
            }
            for (std::int32_t L : {1, 3, 4, 5, 8, 100}) {
                const std::int32_t expected = plain(x, L);
                lags_seen |= expected < 31 ? 1 << expected : 0;
                EXPECT_EQ(autocorrelation_fall_lag(of(x), L), expected)
                    << "phi " << phi << ", N " << N << ", L " << L;
            }
        }
    }
    // Falls at lags 1 to 8 and none: each place within the first two groups.
    EXPECT_EQ(lags_seen & 0x1ff, 0x1ff);
}

// The map x -> 1 - 1.4 x^2 + y, y -> 0.3 x from (0.1, 0), the first 1000 steps dropped.
std::vector<double> henon(std::size_t n) {
    std::vector<double> out(n);
    double x = 0.1;
    double y = 0.0;
    for (std::size_t i = 0; i < n + 1000; ++i) {
        const double next = 1.0 - 1.4 * x * x + y;
        y = 0.3 * x;
        x = next;
        if (i >= 1000) out[i - 1000] = x;
    }
    return out;
}

TEST(ReadDelay, AMapGetsDelayOneWhereItsFloorIsUneven) {
    // At 3000 samples the chi-square floor lies below the map's own: its
    // bumps at lags near 20 would read as a minimum.
    const std::vector<double> x = henon(3000);
    const SeriesScreen screen = screen_series(of(x));
    std::vector<double> information(101);
    const DelayReading reading = read_delay(information.data(), of(x), 100, 0, screen);
    EXPECT_EQ(reading.bins, 32);
    EXPECT_EQ(reading.choice.basis, DelayBasis::autocorrelation);
    EXPECT_EQ(reading.choice.delay, 1.0);
    EXPECT_EQ(reading.autocorrelation_lag, 1);  // r(1) is -0.32
    EXPECT_EQ(work_blocks_outstanding(), 0u);
}

TEST(ReadDelay, HoldsAFewOutliersAtTheBulk) {
    std::vector<double> x(2000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(6.283185307179586 * i / 37.3);
    for (std::size_t i : {100u, 900u, 1500u}) x[i] += 200.0;
    const std::vector<double> kept = x;
    SeriesScreen screen = screen_series(of(x));
    ASSERT_TRUE(screen.outlying);
    std::vector<double> information(101);
    const DelayReading held = read_delay(information.data(), of(x), 100, 0, screen);
    EXPECT_TRUE(held.outliers_held);
    EXPECT_EQ(held.choice.delay, 4.0);
    EXPECT_EQ(held.choice.basis, DelayBasis::minimum);
    EXPECT_EQ(x, kept);
    // Read as they are, the three spikes take the histogram's range.
    screen.outlying = false;
    EXPECT_NE(read_delay(information.data(), of(x), 100, 0, screen).choice.delay, 4.0);
}

TEST(DefaultDelayBins, AreFewerBelowAThousandSamples) {
    EXPECT_EQ(default_delay_bins(999), 8);
    EXPECT_EQ(default_delay_bins(1000), 32);
}

}  // namespace
}  // namespace phasekit::estimate
