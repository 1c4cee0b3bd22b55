// The estimators' comparison with surrogates on series whose answer is
// known: chaotic ones differ from their linear surrogates, linear Gaussian
// ones (also seen through a static monotone function) at most at about
// the test's level.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "estimate/estimate.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "random/counter_random.h"
#include "random/deviates.h"

namespace phasekit::estimate {
namespace {

struct Outcome {
    double estimate;
    double p;
    bool differs;
};

// `estimator` on x with 'Surrogates', n and 'Seed', seed (the entropy without
// its bound: only the comparison is tested here).
Outcome compared(const char* estimator, const std::vector<double>& x, double positional,
                 std::int32_t n, std::uint64_t seed) {
    EstimateCall call;
    call.entry = estimator_named(estimator);
    call.x = Series{x.data(), static_cast<std::int32_t>(x.size())};
    if (positional > 0) {
        call.positional_given = true;
        call.positional = positional;
    }
    const auto slot = [&](const char* option) -> OptionSlot& {
        OptionSlot& s = call.options[option_index(*call.entry, Host::matlab, option)];
        s.given = true;
        return s;
    };
    slot("Surrogates").number = n;
    slot("Seed").number = static_cast<double>(seed);
    if (std::strcmp(estimator, "kolmogorov_entropy") == 0) slot("Bound").empty = true;
    Record record;
    Refusal refusal;
    EXPECT_TRUE(run_estimator(call, record, refusal)) << refusal.message;
    const Outcome o{record_number(record, "estimate"), record_number(record, "surrogate_p"),
                    record_number(record, "differs") == 1.0};
    record_release(record);
    return o;
}

template <class Field>
std::vector<double> flow_x(Field field, double h, std::int32_t every, std::int32_t n) {
    const std::int32_t steps = 1000 + every * n;
    std::vector<double> out(3 * static_cast<std::size_t>(steps));
    double state[3] = {1.0, 1.0, 1.0};
    rk4_integrate(state, 3, h, steps, out.data(), field);
    std::vector<double> x(n);
    for (std::int32_t i = 0; i < n; ++i) x[i] = out[1000 + static_cast<std::size_t>(i) * every];
    return x;
}

std::vector<double> henon_x(std::int32_t n) {
    std::vector<double> x(n);
    double u = 0.1, v = 0.1;
    for (std::int32_t i = -100; i < n; ++i) {
        const double next = 1.0 - 1.4 * u * u + v;
        v = 0.3 * u;
        u = next;
        if (i >= 0) x[i] = u;
    }
    return x;
}

std::vector<double> logistic_x(std::int32_t n) {
    std::vector<double> x(n);
    double v = 0.3;
    for (std::int32_t i = -100; i < n; ++i) {
        v = 4.0 * v * (1.0 - v);
        if (i >= 0) x[i] = v;
    }
    return x;
}

// AR(1) with coefficient 0.95 from Gaussian deviates of (seed, stream 77),
// or its cube.
std::vector<double> ar1_x(std::uint64_t seed, std::int32_t n, bool cube) {
    CounterRandom random(seed, 77);
    std::vector<double> x(n);
    double v = 0.0;
    for (double& sample : x) {
        v = 0.95 * v + next_gaussian(random);
        sample = cube ? v * v * v : v;
    }
    return x;
}

TEST(SurrogateValidation, ChaoticSeriesDifferFromTheirSurrogates) {
    // fs 0: the exponent is not compared (5000 samples of Rossler give none).
    const struct {
        const char* name;
        std::vector<double> x;
        double fs;
    } series[] = {
        {"Lorenz", flow_x(LorenzField{10.0, 28.0, 8.0 / 3.0}, 0.01, 5, 5000), 20},
        {"Henon", henon_x(5000), 1},
        {"Rossler", flow_x(RosslerField{0.2, 0.2, 5.7}, 0.05, 5, 5000), 0},
        {"logistic r = 4", logistic_x(5000), 1},
    };
    for (const auto& s : series) {
        for (std::int32_t n : {19, 39}) {
            const Outcome d2 = compared("correlation_dimension", s.x, 0, n, 1);
            EXPECT_TRUE(d2.differs) << s.name << " D2 " << d2.estimate << " p " << d2.p;
        }
        if (s.fs == 0) continue;
        const Outcome lambda = compared("lyapunov_exponent", s.x, s.fs, 39, 1);
        EXPECT_TRUE(lambda.differs) << s.name << " lambda " << lambda.estimate << " p " << lambda.p;
    }
    // The embedding dimension, on the Lorenz delay and the maps' 1.
    const Outcome lorenz = compared("estimate_dimension", series[0].x, 3, 19, 1);
    EXPECT_TRUE(lorenz.differs) << lorenz.estimate << " p " << lorenz.p;
    const Outcome henon = compared("estimate_dimension", series[1].x, 1, 19, 1);
    EXPECT_TRUE(henon.differs) << henon.estimate << " p " << henon.p;
}

// 20 seeds of each null, N = 3000, 19 surrogates, one-sided at 5 %: the
// number of seeds that differ is at most binomial(20, 0.05), whose 98 %
// bound is 3. Seen: 0 of 20 for D2 and K on AR(1), 1 of 20 for K on its
// cube (D2 on the cube: 0 of 20, left out for time).
TEST(SurrogateValidation, LinearGaussianSeriesDifferInFewSeeds) {
    const struct {
        bool cube;
        const char* estimator;
    } cases[] = {
        {false, "correlation_dimension"},
        {false, "kolmogorov_entropy"},
        {true, "kolmogorov_entropy"},  // the one seen closest to its level
    };
    for (const auto& [cube, estimator] : cases) {
        int differing = 0;
        for (std::uint64_t seed = 0; seed < 20; ++seed) {
            const std::vector<double> x = ar1_x(seed, 3000, cube);
            const double fs = std::strcmp(estimator, "kolmogorov_entropy") == 0 ? 1 : 0;
            differing += compared(estimator, x, fs, 19, seed).differs ? 1 : 0;
        }
        EXPECT_LE(differing, 3) << estimator << (cube ? " on the cube" : "") << " of AR(1)";
        std::printf("%s%s of AR(1) 0.95: %d of 20 seeds differ\n", estimator,
                    cube ? " on the cube" : "", differing);
    }
}

}  // namespace
}  // namespace phasekit::estimate
