// The test of nonlinear determinism on series whose answer is known: it
// must reject on chaotic series and reject at most about 5 % of seeds on
// linear Gaussian ones, also seen through a static monotone function.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "logistic.h"
#include "random/counter_random.h"
#include "random/deviates.h"
#include "surrogates/discriminating_statistics.h"
#include "surrogates/rank_test.h"
#include "surrogates/surrogates.h"

namespace phasekit {
namespace {

// The defaults of the front ends: 39 surrogates, prediction error with
// tau = 1, m = 3, w = 10.
RankTest test_of(const std::vector<double>& x, SurrogateKind kind, std::uint64_t seed) {
    const std::int32_t n = static_cast<std::int32_t>(x.size()), count = 39;
    std::vector<double> s(static_cast<std::size_t>(n) * count);
    std::vector<std::int32_t> iterations(count);
    make_surrogates(s.data(), iterations.data(), x.data(), n, kind, seed, 0, count);
    std::vector<double> statistics(count);
    for (std::int32_t k = 0; k < count; ++k) {
        statistics[k] = prediction_error(s.data() + static_cast<std::size_t>(k) * n, n, 1, 3, 10, 1);
    }
    return rank_test(prediction_error(x.data(), n, 1, 3, 10, 1), statistics.data(), count);
}

template <class Field>
std::vector<double> flow_series(Field field, double h, std::int32_t every, std::int32_t n) {
    const std::int32_t steps = 1000 + every * n;
    std::vector<double> out(3 * static_cast<std::size_t>(steps));
    double state[3] = {1.0, 1.0, 1.0};
    rk4_integrate(state, 3, h, steps, out.data(), field);
    std::vector<double> x(n);
    for (std::int32_t i = 0; i < n; ++i) x[i] = out[1000 + static_cast<std::size_t>(i) * every];
    return x;
}

TEST(NonlinearityTest, RejectsOnChaoticSeries) {
    std::vector<double> henon(2000);
    double u = 0.1, v = 0.1;
    for (int i = -100; i < 2000; ++i) {
        const double next = 1.0 - 1.4 * u * u + v;
        v = 0.3 * u;
        u = next;
        if (i >= 0) henon[i] = u;
    }
    const struct {
        const char* name;
        std::vector<double> x;
    } series[] = {
        {"Lorenz", flow_series(LorenzField{10.0, 28.0, 8.0 / 3.0}, 0.01, 5, 2000)},
        {"Rossler", flow_series(RosslerField{0.2, 0.2, 5.7}, 0.05, 10, 2000)},
        {"Henon", henon},
        {"logistic", testing::logistic(2000)},
    };
    for (const auto& s : series) {
        const RankTest t = test_of(s.x, SurrogateKind::iaaft, 1);
        EXPECT_TRUE(t.rejected) << s.name << " p = " << t.p;
    }
}

// 20 seeds of each null, N = 1000. At a true level of 5 % the number of
// rejections is binomial(20, 0.05): 4 or more has probability 1.6 %, so
// at most 3 is required (the one-sided 98 % bound). Seen: 2, 0 and 0 of
// 20; phase surrogates reject the cube in 11 of 20.
TEST(NonlinearityTest, RejectsFewSeedsOnLinearGaussianSeries) {
    const char* names[] = {"white noise", "AR(1) 0.95", "cube of AR(1) 0.95"};
    int phase_rejections = 0;
    for (int process = 0; process < 3; ++process) {
        int rejections = 0;
        for (std::uint64_t seed = 0; seed < 20; ++seed) {
            CounterRandom random(seed, 77);
            std::vector<double> x(1000);
            double v = 0.0;
            for (double& sample : x) {
                const double e = next_gaussian(random);
                v = process == 0 ? e : 0.95 * v + e;
                sample = process == 2 ? v * v * v : v;
            }
            rejections += test_of(x, SurrogateKind::iaaft, seed).rejected ? 1 : 0;
            if (process == 2) phase_rejections += test_of(x, SurrogateKind::phase, seed).rejected ? 1 : 0;
        }
        EXPECT_LE(rejections, 3) << names[process];
    }
    // Phase surrogates are Gaussian, so the cube's distribution alone tells
    // them from it: they reject the static transform wrongly, often.
    EXPECT_GE(phase_rejections, 6);
}

}  // namespace
}  // namespace phasekit
