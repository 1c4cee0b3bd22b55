#include <cmath>
#include <limits>
#include <vector>

#include "exact.h"
#include "flows/rk4_integrate.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

// One constant feeds both the plug-in argument and the core field, so both sides start from the
// same bits; a decimal such as 2.6667 on one side would break the exact comparison.
constexpr double kBeta = 8.0 / 3.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Integrates without the host to get the reference values. The buffer holds N rows of 3 states,
// and N must not be negative, since the cast to size_t would turn it into a huge size. Taking x0
// by value keeps the caller's vector out of the integrator's reach.
template <class Field>
std::vector<double> core_trajectory(const Field& field, std::vector<double> x0, double h,
                                    std::int32_t N) {
    std::vector<double> out(3 * static_cast<std::size_t>(N));
    rk4_integrate(x0.data(), 3, h, N, out.data(), field);
    return out;
}

// Appends the arguments in the order the plug-ins read them and returns the same Inputs, so the
// call can be nested inside call(). N is a double here, which lets tests pass 10.9, NaN or 3e9 and
// leave the decoding to the plug-in.
Inputs& generator_call(Inputs& in, const std::vector<double>& x0, double h, double N,
                       const std::vector<double>& parameters) {
    in.row(x0).scalar(h).scalar(N);
    for (double p : parameters) in.scalar(p);
    return in;
}

struct GeneratorCase {
    const char* plugin;
    std::vector<double> parameters;
    std::vector<double> x0;
    double h;
    std::vector<double> expected;  // from the host-free core
};

TEST(GeneratorPlugins, ReturnTheCoreTrajectoryBitForBit) {
    const std::int32_t N = 400;
    // Each entry writes x0, h and the parameters twice, once for the plug-in and once for the
    // core; both copies must be changed together. The fields have three or four parameters, so the
    // calls carry six or seven arguments.
    const GeneratorCase cases[] = {
        {"convection_flow", {10, 28, kBeta}, {1, 1, 1}, 0.01,
         core_trajectory(LorenzField{10, 28, kBeta}, {1, 1, 1}, 0.01, N)},
        {"dual_convection_flow", {35, 3, 28}, {-10, 0, 37}, 0.002,
         core_trajectory(ChenField{35, 3, 28}, {-10, 0, 37}, 0.002, N)},
        {"spiral_flow", {0.2, 0.2, 5.7}, {1, 1, 1}, 0.05,
         core_trajectory(RosslerField{0.2, 0.2, 5.7}, {1, 1, 1}, 0.05, N)},
        {"double_well_flow", {0.25, 1, 0.3, 1.2}, {0.1, 0, 0}, 0.05,
         core_trajectory(DoubleWellDuffingField{0.25, 1, 0.3, 1.2}, {0.1, 0, 0}, 0.05, N)},
        {"hard_spring_flow", {0.1, 1, 5, 1.4}, {0.1, 0, 0}, 0.05,
         core_trajectory(HardeningDuffingField{0.1, 1, 5, 1.4}, {0.1, 0, 0}, 0.05, N)},
    };
    for (const GeneratorCase& c : cases) {
        Inputs in;
        Result r = call(c.plugin, generator_call(in, c.x0, c.h, N, c.parameters));
        // A raised call ends the test here, before the output slots are indexed.
        ASSERT_FALSE(r.outcome.raised) << c.plugin << ": " << r.outcome.message;
        EXPECT_EQ(r.rows[0], 400u);
        EXPECT_EQ(r.columns[0], 3u);
        EXPECT_TRUE(SameBits(r.values[0], c.expected)) << c.plugin;
    }
}

TEST(GeneratorPlugins, LorenzRowOneThousandThroughThePlugin) {
    Inputs in;
    Result r = call("convection_flow", generator_call(in, {1, 1, 1}, 0.01, 1001, {10, 28, kBeta}));
    // With 1001 rows, column j starts at 1001 * j, so zero-based row 1000 is at 1000, 1001 + 1000
    // = 2001 and 2002 + 1000 = 3002. Row 0 is the initial state, so this is the state after 1000
    // steps of 0.01.
    const std::vector<double>& T = r.values[0];
    EXPECT_TRUE(SameBits(std::vector<double>{T[1000], T[2001], T[3002]},
                         {-4.902819483748778, -3.7434076752713494, 24.691885987964568}));
}

TEST(GeneratorPlugins, InitialStateShapeDoesNotMatterAndExtraElementsAreIgnored) {
    Inputs as_row, as_column, longer;
    generator_call(as_row, {1, 2, 3}, 0.01, 50, {10, 28, kBeta});
    // Built by hand because generator_call can only add x0 as a row.
    as_column.column({1, 2, 3}).scalar(0.01).scalar(50).scalar(10).scalar(28).scalar(kBeta);
    // Only the first three elements form the state; 99 and -4 must leave no trace in the result.
    generator_call(longer, {1, 2, 3, 99, -4}, 0.01, 50, {10, 28, kBeta});
    const Result a = call("convection_flow", as_row);
    EXPECT_TRUE(SameBits(call("convection_flow", as_column).values[0], a.values[0]));
    EXPECT_TRUE(SameBits(call("convection_flow", longer).values[0], a.values[0]));
}

TEST(GeneratorPlugins, RowCountIsTruncatedTowardZero) {
    // Truncation comes before the range check: -0.5 becomes 0 and gives an empty result of 0 x 3,
    // while -1 is refused as out of range further down.
    const struct {
        double N;
        std::size_t rows;
    } cases[] = {{10.9, 10}, {1, 1}, {0, 0}, {0.3, 0}, {-0.5, 0}};
    for (const auto& c : cases) {
        Inputs in;
        Result r = call("spiral_flow", generator_call(in, {1, 2, 3}, 0.1, c.N, {0.2, 0.2, 5.7}));
        ASSERT_FALSE(r.outcome.raised) << r.outcome.message;
        EXPECT_EQ(r.rows[0], c.rows) << "N = " << c.N;
        EXPECT_EQ(r.columns[0], 3u);
    }
    // One row means no step is taken, so the result is x0 itself.
    Inputs one;
    EXPECT_TRUE(SameBits(
        call("spiral_flow", generator_call(one, {1, 2, 3}, 0.1, 1, {0.2, 0.2, 5.7})).values[0],
        {1, 2, 3}));
}

TEST(GeneratorPlugins, FirstElementOfVectorsAndRealPartOfComplexArgumentsAreUsed) {
    Inputs plain, odd;
    generator_call(plain, {1, 2, 3}, 0.01, 20, {10, 28, kBeta});
    // The surplus values differ from the ones in use, so reading the wrong element or the
    // imaginary part would change the trajectory. N is given as 20.5 and truncates to the 20 of
    // the plain call.
    odd.add(standin::new_complex_array(1, 3, {1, 2, 3}, {5, 5, 5}))
        .row({0.01, 7})
        .row({20.5, -3})
        .add(standin::new_complex_array(1, 1, {10}, {1}))
        .column({28, 0})
        .scalar(kBeta);
    EXPECT_TRUE(SameBits(call("convection_flow", odd).values[0],
                         call("convection_flow", plain).values[0]));
}

TEST(GeneratorPlugins, ResultIsStoredEvenWhenNoOutputIsRequested) {
    Inputs in;
    // The last argument sets nlhs to 0. The first output slot is still filled, as the host can
    // show it as the unassigned answer.
    Result r = call("hard_spring_flow", generator_call(in, {0, 0, 0}, 0.1, 5, {0.1, 1, 5, 1.4}), 0);
    ASSERT_EQ(r.values.size(), 1u);
    EXPECT_EQ(r.rows[0], 5u);
}

TEST(GeneratorPlugins, RefuseArgumentsTheyCannotDecode) {
    const std::vector<double> lorenz = {10, 28, kBeta};
    {
        Inputs in;
        in.row({1, 1, 1}).scalar(0.01).scalar(10);
        const std::string message = expect_refused("convection_flow", in,
                                                   "phasekit:convection_flow:notEnoughInputs");
        EXPECT_NE(message.find("T = convection_flow(x0, h, N, sigma, rho, beta)"),
                  std::string::npos);
    }
    {
        Inputs in;  // six arguments are not enough for a Duffing form
        generator_call(in, {0, 0, 0}, 0.1, 5, {0.1, 1, 5});
        expect_refused("double_well_flow", in, "phasekit:double_well_flow:notEnoughInputs");
    }
    {
        Inputs in;
        generator_call(in, {1, 1}, 0.01, 10, lorenz);
        expect_refused("convection_flow", in, "phasekit:convection_flow:tooFewElements");
    }
    const struct {
        double N;
    } bad_counts[] = {{kNaN}, {kInf}, {-kInf}, {3e9}, {-3e9}};
    // Values that no 32-bit integer can hold are reported as notInteger: 3e9 lies above
    // 2147483647. A count that fits but is negative gets outOfRange instead, as the next block
    // checks.
    for (const auto& c : bad_counts) {
        Inputs in;
        generator_call(in, {1, 1, 1}, 0.01, c.N, lorenz);
        expect_refused("convection_flow", in, "phasekit:convection_flow:notInteger");
    }
    {
        Inputs in;
        generator_call(in, {1, 1, 1}, 0.01, -1, lorenz);
        expect_refused("convection_flow", in, "phasekit:convection_flow:outOfRange");
    }
    const standin::ArrayClass not_double[] = {standin::ArrayClass::Char,
                                              standin::ArrayClass::Int32,
                                              standin::ArrayClass::Cell,
                                              standin::ArrayClass::FunctionHandle};
    for (standin::ArrayClass cls : not_double) {
        Inputs in;
        in.add(standin::new_array(1, 3, {1, 1, 1}, cls)).scalar(0.01).scalar(10);
        for (double p : lorenz) in.scalar(p);
        expect_refused("convection_flow", in, "phasekit:convection_flow:notDouble");
    }
    {
        Inputs in;
        // The empty array stands in the place of h, so there is no first element to read.
        in.row({1, 1, 1}).add(standin::new_array(0, 0)).scalar(10);
        for (double p : lorenz) in.scalar(p);
        expect_refused("convection_flow", in, "phasekit:convection_flow:emptyInput");
    }
    {
        Inputs in;
        // The elements are doubles, yet sparse storage is refused under the same identifier as a
        // wrong class.
        in.add(standin::new_sparse_array(1, 3, {1, 1, 1})).scalar(0.01).scalar(10);
        for (double p : lorenz) in.scalar(p);
        expect_refused("convection_flow", in, "phasekit:convection_flow:notDouble");
    }
    // The host is still sound after refusals.
    Inputs good;
    // Two rows of three columns give the flat order x, x, y, y, z, z; the 1 at positions 0, 2 and
    // 4 is the initial state.
    generator_call(good, {1, 1, 1}, 0.01, 2, lorenz);
    EXPECT_TRUE(SameBits(call("convection_flow", good).values[0],
                         {1, 1.0125671910736112, 1, 1.2599177989452743, 1, 0.9848909717916053}));
}

}  // namespace
}  // namespace phasekit::testing
