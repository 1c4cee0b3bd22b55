// The bulk-counting routines against the pair-by-pair definitions, on
// randomized small inputs with NaN, infinities, ties and degenerate sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "cc/cc_statistic.h"
#include "cc/correlation_sum.h"
#include "cc/pair_counts.h"
#include "cc/reference.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "exact.h"

namespace {

using namespace phasekit;
using phasekit::testing::SameBits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Inputs {
    std::mt19937_64 rng{20240611};

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

    // Values on a coarse grid (many ties and differences equal to a
    // radius), a smooth walk, or wide random values; a few NaN and
    // infinities sprinkled in.
    std::vector<double> series(int n) {
        std::vector<double> x(n);
        const int kind = uniform(0, 2);
        double walk = 0.0;
        for (int i = 0; i < n; ++i) {
            if (kind == 0) x[i] = 0.25 * uniform(-4, 4);
            if (kind == 1) x[i] = walk += 0.05 * (unit() - 0.5);
            if (kind == 2) x[i] = 4.0 * unit() - 2.0;
        }
        const int specials = uniform(0, 3) == 0 ? uniform(1, 3) : 0;
        for (int s = 0; s < specials && n > 0; ++s) {
            const double v[] = {kNaN, kInf, -kInf};
            x[uniform(0, n - 1)] = v[uniform(0, 2)];
        }
        return x;
    }

    double radius() {
        const double fixed[] = {-1.0, 0.0, 0.25, 0.5, 1.0, kNaN, kInf, -kInf, 0.01};
        return uniform(0, 2) == 0 ? fixed[uniform(0, 8)] : 1.5 * unit();
    }
};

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
                             correlation_sum_reference(x.data(), N, tau, m, r, w)))
            << "N " << N << " tau " << tau << " m " << m << " w " << w << " r " << r;
        const std::int32_t dim = m < 1 ? 1 : m;
        const std::int32_t M = N / dim;
        ASSERT_TRUE(SameBits(correlation_sum_embedded(x.data(), dim, M, r, w),
                             correlation_sum_embedded_reference(x.data(), dim, M, r, w)))
            << "embedded N " << N << " m " << dim << " w " << w << " r " << r;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(FastPaths, VectorAndPortableCountsAgree) {
    Inputs in;
    for (int iteration = 0; iteration < 400; ++iteration) {
        const int N = in.uniform(1, 400);
        const auto x = in.series(N);
        const std::int32_t tau = in.uniform(1, 5);
        std::vector<std::int32_t> dims;
        for (std::int32_t m = 1; m <= 8; ++m)
            if (N - (m - 1) * tau > 1 && in.uniform(0, 1) == 1) dims.push_back(m);
        if (dims.empty()) continue;
        std::vector<double> radii(in.uniform(1, 14));
        for (double& r : radii) r = in.radius();
        std::vector<std::int32_t> order(radii.size());
        order_radii(radii.data(), static_cast<std::int32_t>(radii.size()), order.data());
        std::vector<double> ascending;
        for (std::int32_t q : order) ascending.push_back(radii[q]);
        const std::int32_t w = in.uniform(0, 3);
        const auto nd = static_cast<std::int32_t>(dims.size());
        const auto nr = static_cast<std::int32_t>(radii.size());
        std::vector<std::int64_t> fast(dims.size() * radii.size()), portable(fast.size());
        const VectorColumns columns{x.data(), tau, 1, N, tau};
        far_pair_counts(columns, dims.data(), nd, ascending.data(), nr, w, fast.data());
        far_pair_counts_portable(columns, dims.data(), nd, ascending.data(), nr, w,
                                 portable.data());
        ASSERT_EQ(portable, fast) << "N " << N << " tau " << tau;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(FastPaths, CcStatisticsMatchTheDefinition) {
    Inputs in;
    for (int iteration = 0; iteration < 2000; ++iteration) {
        const int N = in.uniform(0, 45);
        const auto x = in.series(N);
        const std::int32_t m = in.uniform(-1, 6);
        const std::int32_t t = in.uniform(1, N + 3);
        const std::int32_t tau = in.uniform(0, 4);
        const double r = in.radius();
        ASSERT_TRUE(SameBits(cc_statistic(m, x.data(), N, r, t),
                             cc_statistic_reference(m, x.data(), N, r, t)))
            << "N " << N << " m " << m << " t " << t << " r " << r;
        ASSERT_TRUE(SameBits(cc_statistic_lagged(x.data(), N, tau, m, r, t),
                             cc_statistic_lagged_reference(x.data(), N, tau, m, r, t)))
            << "lagged N " << N << " m " << m << " tau " << tau << " t " << t << " r " << r;
        const std::int32_t dim = m < 1 ? 1 : m;
        const std::int32_t w = in.uniform(0, 2);
        ASSERT_TRUE(SameBits(subset_correlation_sum(x.data(), dim, N / dim, r, w, t),
                             subset_correlation_sum_reference(x.data(), dim, N / dim, r, w, t)))
            << "subsets N " << N << " m " << dim << " w " << w << " t " << t << " r " << r;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(FastPaths, CcSweepMatchesTheDefinition) {
    Inputs in;
    for (int iteration = 0; iteration < 150; ++iteration) {
        const int N = in.uniform(0, 60);
        const auto x = in.series(N);
        const std::int32_t T = in.uniform(0, 8);
        std::vector<double> fast(3 * T), plain(3 * T);
        cc_sweep(fast.data(), fast.data() + T, fast.data() + 2 * T, x.data(), N, T);
        cc_sweep_reference(plain.data(), plain.data() + T, plain.data() + 2 * T, x.data(), N, T);
        ASSERT_TRUE(SameBits(fast, plain)) << "N " << N << " T " << T;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

TEST(FastPaths, CorrelationGridMatchesTheDefinition) {
    Inputs in;
    for (int iteration = 0; iteration < 300; ++iteration) {
        const int N = iteration % 10 == 0 ? in.uniform(0, 250) : in.uniform(0, 40);
        const auto x = in.series(N);
        std::vector<double> dims(in.uniform(0, 5));
        for (double& d : dims) d = in.uniform(0, 5) == 0 ? in.unit() * 12 - 3 : in.uniform(-1, 7);
        // Occasionally more radii than one bucket byte holds.
        std::vector<double> radii(iteration == 7 ? 130 : in.uniform(0, 6));
        for (double& r : radii) r = in.radius();
        const std::int32_t tau = in.uniform(0, 4);
        const std::int32_t w = in.uniform(0, 4);
        const auto n = static_cast<std::int32_t>(dims.size());
        const auto k = static_cast<std::int32_t>(radii.size());
        std::vector<double> fast(dims.size() * radii.size()), plain(fast.size());
        correlation_grid(fast.data(), Series{x.data(), N}, tau, dims.data(), n, radii.data(), k, w);
        correlation_grid_reference(plain.data(), Series{x.data(), N}, tau, dims.data(), n,
                                   radii.data(), k, w);
        ASSERT_TRUE(SameBits(fast, plain)) << "N " << N << " tau " << tau << " w " << w;
    }
    EXPECT_EQ(0u, work_blocks_outstanding());
}

}  // namespace
