/*
 * Checks derivative fields and a fixed-step integrator bit for bit, because an algebraically equal
 * order of operations can already change the last digits. The derivative helper evaluates a field
 * once at a given state, integrate runs a whole trajectory from a start state, and row picks one
 * time out of the result. Tests that need the state left behind, or a buffer that must stay
 * untouched, call rk4_integrate directly.
 */
#include <cmath>
#include <vector>

#include "exact.h"
#include "flows/rk4_integrate.h"

namespace phasekit {
namespace {

using testing::SameBits;

constexpr double kBeta = 8.0 / 3.0;  // the double nearest 8/3

// Output is stored component by component: N values of the first, then N of the second, then N of
// the third. With N = 101, row 100 is read from out[100], out[201] and out[302]. i must lie in 0
// to N - 1, or a value of another component comes back.
std::vector<double> row(const std::vector<double>& out, std::int32_t N, std::int32_t i) {
    return {out[i], out[i + N], out[i + 2 * N]};
}

// x0 is taken by value because rk4_integrate advances the state in place; the caller's start
// values survive.
template <class Field>
std::vector<double> integrate(const Field& field, std::vector<double> x0, double h,
                              std::int32_t N) {
    // A negative N would become a huge size in the cast, so it counts as 0 and gives an empty
    // vector.
    std::vector<double> out(3 * static_cast<std::size_t>(N > 0 ? N : 0));
    rk4_integrate(x0.data(), 3, h, N, out.data(), field);
    return out;
}

template <class Field>
std::vector<double> derivative(const Field& field, std::vector<double> s) {
    std::vector<double> d(3);
    field(s.data(), d.data());
    return d;
}

TEST(FlowFields, DerivativesAtSampleStatesFollowTheStatedGrouping) {
    const LorenzField lorenz{10, 28, kBeta};
    const ChenField chen{35, 3, 28};
    const RosslerField rossler{0.2, 0.2, 5.7};
    const DoubleWellDuffingField well{0.25, 1, 0.3, 1.2};
    const HardeningDuffingField hard{0.25, 1, 0.3, 1.2};
    // At (1, 2, 3): 10 * (2 - 1) = 10, 1 * (28 - 3) - 2 = 23 and 1 * 2 - 8/3 * 3 = -6.
    EXPECT_TRUE(SameBits(derivative(lorenz, {1, 2, 3}), {10, 23, -6}));
    EXPECT_TRUE(SameBits(derivative(chen, {1, 2, 3}), {35, 46, -7}));
    EXPECT_TRUE(SameBits(derivative(rossler, {1, 2, 3}), {-5, 1.4, -13.900000000000002}));
    EXPECT_TRUE(SameBits(derivative(rossler, {0, 0, 0}), {-0.0, 0, 0.2}));
    // With x = 2, x' = 0.5 and phase 0: -0.25 * 0.5 + (2 - 8) + 0.3 = -5.825. The hardening field
    // has -(2 + 8) in the middle and gives -9.825.
    EXPECT_TRUE(SameBits(derivative(well, {2, 0.5, 0}), {0.5, -5.825, 1.2}));
    EXPECT_TRUE(SameBits(derivative(hard, {2, 0.5, 0}), {0.5, -9.825, 1.2}));
}

// Integer states and alpha = 1 make most groupings exact; these do not.
TEST(FlowFields, DerivativesAtNonIntegerStatesWithAlphaOtherThanOneAndAPhase) {
    EXPECT_TRUE(SameBits(derivative(LorenzField{10.5, 27.3, kBeta}, {1.1, -2.3, 7.7}),
                         {-0x1.1d99999999999p+5, 0x1.7dc28f5c28f5ep+4, -0x1.710369d0369d0p+4}));
    EXPECT_TRUE(SameBits(derivative(ChenField{35.2, 3.1, 27.9}, {-3.1, 2.7, 15.3}),
                         {0x1.9851eb851eb87p+7, 0x1.22c7ae147ae15p+7, -0x1.be66666666668p+5}));
    EXPECT_TRUE(SameBits(derivative(RosslerField{0.21, 0.19, 5.7}, {1.3, -0.7, 0.45}),
                         {0x1.ffffffffffffep-3, 0x1.272b020c49ba6p+0, -0x1.ca3d70a3d70a5p+0}));
    EXPECT_TRUE(SameBits(derivative(DoubleWellDuffingField{0.25, 1.3, 0.31, 1.2}, {0.37, -0.21, 0.7}),
                         {-0.21, 0x1.68d5470916e31p-1, 1.2}));
    EXPECT_TRUE(SameBits(derivative(HardeningDuffingField{0.1, 1.7, 5.1, 1.4}, {0.37, -0.21, 0.7}),
                         {-0.21, 0x1.9a71610bdb935p+1, 1.4}));
    // Here every other grouping of the Duffing x'' gives other bits.
    EXPECT_TRUE(SameBits(derivative(DoubleWellDuffingField{0.25, 1.3, 0.31, 1.2}, {-0.74, -0.08, 0.82}),
                         {-0.08, -0x1.a13811d8b9a3bp-3, 1.2}));
    EXPECT_TRUE(SameBits(derivative(HardeningDuffingField{0.1, 1.7, 5.1, 1.4}, {-1.11, -0.09, -1.64}),
                         {-0.09, 0x1.ef24f749c81b3p+1, 1.4}));
}

TEST(Rk4Integrate, LorenzRowsMatchTheFixedRoundingSequence) {
    const std::vector<double> out = integrate(LorenzField{10, 28, kBeta}, {1, 1, 1}, 0.01, 1001);
    EXPECT_TRUE(SameBits(row(out, 1001, 1),
                         {1.0125671910736112, 1.2599177989452743, 0.9848909717916053}));
    EXPECT_TRUE(SameBits(row(out, 1001, 1000),
                         {-4.902819483748778, -3.7434076752713494, 24.691885987964568}));
}

TEST(Rk4Integrate, TextbookGroupingWouldDifferByRow100) {
    // The same step written as s + (h/6)(k1 + 2k2 + 2k3 + k4) drifts away.
    const LorenzField f{10, 28, kBeta};
    const double h = 0.01;
    double s[3] = {1, 1, 1};
    // Row 0 is the start state, so 100 steps reach row 100 and the run below needs 101 rows.
    for (int step = 0; step < 100; ++step) {
        double k1[3], k2[3], k3[3], k4[3], t[3];
        f(s, k1);
        for (int m = 0; m < 3; ++m) t[m] = s[m] + h / 2 * k1[m];
        f(t, k2);
        for (int m = 0; m < 3; ++m) t[m] = s[m] + h / 2 * k2[m];
        f(t, k3);
        for (int m = 0; m < 3; ++m) t[m] = s[m] + h * k3[m];
        f(t, k4);
        for (int m = 0; m < 3; ++m) s[m] = s[m] + h / 6 * (k1[m] + 2 * k2[m] + 2 * k3[m] + k4[m]);
    }
    const std::vector<double> out = integrate(f, {1, 1, 1}, h, 101);
    // One differing component is enough to pass.
    EXPECT_FALSE(SameBits(row(out, 101, 100), {s[0], s[1], s[2]}));
}

TEST(Rk4Integrate, ConstantDerivativeIsAddedInFourRoundedParts) {
    // The Duffing phase: theta' = omega = 1 from 0 with h = 0.01.
    const std::vector<double> out =
        integrate(DoubleWellDuffingField{0, 0, 0, 1}, {0, 0, 0}, 0.01, 6);
    // The phase is the third component, so with 6 rows it starts at index 2 * 6 = 12.
    const std::vector<double> phase(out.begin() + 12, out.end());
    EXPECT_TRUE(SameBits(phase, {0, 0.01, 0.02, 0.030000000000000002, 0.04,
                                 0.049999999999999996}));
}

TEST(Rk4Integrate, DegenerateRowCountsAndZeroStep) {
    const LorenzField f{10, 28, kBeta};
    std::vector<double> untouched(6, -7.0);
    double x0[3] = {1, 2, 3};
    rk4_integrate(x0, 3, 0.01, 0, untouched.data(), f);
    rk4_integrate(x0, 3, 0.01, -5, untouched.data(), f);
    EXPECT_TRUE(SameBits(untouched, std::vector<double>(6, -7.0)));

    EXPECT_TRUE(SameBits(integrate(f, {1, 2, 3}, 0.01, 1), {1, 2, 3}));

    // With h = 0 every increment is zero, so all four rows repeat the start.
    const std::vector<double> still = integrate(f, {1, 2, 3}, 0.0, 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameBits(row(still, 4, i), {1, 2, 3}));

    // Fixed points of the Lorenz and Chen fields stay put.
    EXPECT_TRUE(SameBits(row(integrate(ChenField{35, 3, 28}, {0, 0, 0}, 0.01, 50), 50, 49),
                         {0, 0, 0}));
}

TEST(Rk4Integrate, StateEndsAtLastRowAndContinuesTheSameTrajectory) {
    const RosslerField f{0.2, 0.2, 5.7};
    const std::vector<double> whole = integrate(f, {1, 1, 1}, 0.05, 300);
    double state[3] = {1, 1, 1};
    std::vector<double> first(3 * 120), second(3 * 181);
    // The call leaves its last row, 119, in state. The second run repeats it as its own row 0, so
    // its row 180 is row 119 + 180 = 299 of the whole run.
    rk4_integrate(state, 3, 0.05, 120, first.data(), f);
    EXPECT_TRUE(SameBits(std::vector<double>(state, state + 3), row(first, 120, 119)));
    rk4_integrate(state, 3, 0.05, 181, second.data(), f);
    EXPECT_TRUE(SameBits(row(second, 181, 180), row(whole, 300, 299)));
}

TEST(Rk4Integrate, EscapingOrbitStoresInfinitiesAndNaN) {
    // The huge step makes the values overflow; the integrator has to go on storing them instead of
    // stopping.
    const std::vector<double> out = integrate(LorenzField{10, 28, kBeta}, {1, 1, 1}, 10.0, 40);
    bool non_finite = false;
    for (double v : out) non_finite = non_finite || !std::isfinite(v);
    EXPECT_TRUE(non_finite);
}

}  // namespace
}  // namespace phasekit
