#include "plugin_cases.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cc/cc_statistic.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "entropy/ml_entropy.h"
#include "flows/rk4_integrate.h"
#include "mutual_info/average_mutual_information.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"

namespace phasekit::cases {
namespace {

using standin::ArrayClass;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// Used both as a plug-in argument and as a field parameter, so the two sides of a comparison start
// from the identical double.
const double kBeta = 8.0 / 3.0;

// --- arguments ---------------------------------------------------------------

Argument matrix(std::size_t rows, std::size_t columns, std::vector<double> values = {}) {
    Argument a;
    a.rows = rows;
    a.columns = columns;
    a.real = std::move(values);
    return a;
}
Argument scalar(double v) { return matrix(1, 1, {v}); }
Argument column(const std::vector<double>& v) { return matrix(v.size(), 1, v); }
Argument row(const std::vector<double>& v) { return matrix(1, v.size(), v); }
Argument empty() { return matrix(0, 0); }
// A non-empty imag is what makes call_plugin create a complex array, so im needs as many elements
// as re.
Argument complex_row(const std::vector<double>& re, const std::vector<double>& im) {
    Argument a = row(re);
    a.imag = im;
    return a;
}
Argument sparse_row(const std::vector<double>& v) {
    Argument a = row(v);
    a.sparse = true;
    return a;
}
Argument of_class(ArrayClass cls, Argument a) {
    a.cls = cls;
    return a;
}

std::vector<double> ramp(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = i;
    return x;
}

// A deterministic irregular series (logistic map at r = 3.9).
std::vector<double> logistic(int n) {
    // The seed 0.3 itself is not stored: the first element is 3.9 * 0.3 * 0.7 = 0.819, and the
    // chained assignment both stores a value and carries it to the next step.
    std::vector<double> x(n);
    double v = 0.3;
    for (int i = 0; i < n; ++i) x[i] = v = 3.9 * v * (1.0 - v);
    return x;
}

// --- core outcomes -----------------------------------------------------------

Matrix result(std::size_t rows, std::size_t columns, std::vector<double> values) {
    return Matrix{true, rows, columns, std::move(values)};
}

Outcome results(std::vector<Matrix> m) {
    Outcome o;
    o.outputs = std::move(m);
    return o;
}

// Returns the integration as a function to be run later, so building the list costs no computing.
// The start values and the field are captured by copy, and mutable makes those copies non-const,
// so x0.data() yields a plain double pointer. The result has N rows and three columns; N = 0 gives
// a 0x3 matrix.
template <class Field>
std::function<Outcome()> trajectory(Field field, std::vector<double> x0, double h,
                                    std::int32_t N) {
    return [=]() mutable {
        std::vector<double> out(3 * static_cast<std::size_t>(N));
        rk4_integrate(x0.data(), 3, h, N, out.data(), field);
        return results({result(static_cast<std::size_t>(N), 3, out)});
    };
}

// Wraps a function that returns one number as an outcome with a single 1x1 result.
std::function<Outcome()> single(std::function<double()> f) {
    return [f] { return results({result(1, 1, {f()})}); };
}

// --- case builders -----------------------------------------------------------

PluginCase value_case(std::string label, std::string plugin, std::vector<Argument> inputs,
                      bool uses_libm, std::function<Outcome()> core, int nlhs = 1) {
    PluginCase c;
    c.label = std::move(label);
    c.plugin = std::move(plugin);
    c.nlhs = nlhs;
    c.inputs = std::move(inputs);
    c.uses_libm = uses_libm;
    c.core = std::move(core);
    return c;
}

// The core is left unset, so core_outcome has nothing to run for such a case; what it expects is
// the identifier in refusal.
PluginCase refusal_case(std::string label, std::string plugin, std::vector<Argument> inputs,
                        const std::string& reason) {
    PluginCase c;
    // Has to come before plugin is moved from below. For s_stat and outOfRange it gives
    // phasekit:s_stat:outOfRange.
    c.refusal = "phasekit:" + plugin + ":" + reason;
    c.label = std::move(label);
    c.plugin = std::move(plugin);
    c.inputs = std::move(inputs);
    return c;
}

// Fixes the argument order as start values, step, row count, then one scalar for each parameter.
// Three parameters make six inputs and four make seven. The refusal cases below rely on the order
// when they replace in[0] or in[1].
std::vector<Argument> generator_inputs(std::vector<double> x0, double h, double N,
                                       const std::vector<double>& parameters) {
    std::vector<Argument> in = {row(x0), scalar(h), scalar(N)};
    for (double p : parameters) in.push_back(scalar(p));
    return in;
}

// The flag after the inputs is uses_libm: true for the two Duffing fields, false for Lorenz, Chen
// and Rossler. A new case has to set it to match the field it integrates.
void add_generator_cases(std::vector<PluginCase>& cases) {
    const std::vector<double> lorenz = {10, 28, kBeta};
    cases.push_back(value_case("Lorenz 400 steps", "convection_flow",
                               generator_inputs({1, 1, 1}, 0.01, 400, lorenz), false,
                               trajectory(LorenzField{10, 28, kBeta}, {1, 1, 1}, 0.01, 400)));
    cases.push_back(value_case("Chen 400 steps", "dual_convection_flow",
                               generator_inputs({-10, 0, 37}, 0.002, 400, {35, 3, 28}), false,
                               trajectory(ChenField{35, 3, 28}, {-10, 0, 37}, 0.002, 400)));
    cases.push_back(value_case("Rossler 400 steps", "spiral_flow",
                               generator_inputs({1, 1, 1}, 0.05, 400, {0.2, 0.2, 5.7}), false,
                               trajectory(RosslerField{0.2, 0.2, 5.7}, {1, 1, 1}, 0.05, 400)));
    cases.push_back(value_case(
        "double-well Duffing 400 steps", "double_well_flow",
        generator_inputs({0.1, 0, 0}, 0.05, 400, {0.25, 1, 0.3, 1.2}), true,
        trajectory(DoubleWellDuffingField{0.25, 1, 0.3, 1.2}, {0.1, 0, 0}, 0.05, 400)));
    cases.push_back(value_case(
        "hardening Duffing 400 steps", "hard_spring_flow",
        generator_inputs({0.1, 0, 0}, 0.05, 400, {0.1, 1, 5, 1.4}), true,
        trajectory(HardeningDuffingField{0.1, 1, 5, 1.4}, {0.1, 0, 0}, 0.05, 400)));
    cases.push_back(value_case("Lorenz 1001 rows", "convection_flow",
                               generator_inputs({1, 1, 1}, 0.01, 1001, lorenz), false,
                               trajectory(LorenzField{10, 28, kBeta}, {1, 1, 1}, 0.01, 1001)));
    cases.push_back(value_case("Chen 500 steps", "dual_convection_flow",
                               generator_inputs({-10, 0, 37}, 0.002, 500, {35, 3, 28}), false,
                               trajectory(ChenField{35, 3, 28}, {-10, 0, 37}, 0.002, 500)));
    cases.push_back(value_case(
        "double-well Duffing 500 steps", "double_well_flow",
        generator_inputs({0.1, 0, 0}, 0.05, 500, {0.25, 1, 0.3, 1.2}), true,
        trajectory(DoubleWellDuffingField{0.25, 1, 0.3, 1.2}, {0.1, 0, 0}, 0.05, 500)));
    // A long run: the phase grows past 1000 and the chaotic motion
    // magnifies every last-bit difference of cos.
    cases.push_back(value_case(
        "double-well Duffing 20000 steps", "double_well_flow",
        generator_inputs({0.1, 0, 0}, 0.05, 20000, {0.25, 1, 0.3, 1.2}), true,
        trajectory(DoubleWellDuffingField{0.25, 1, 0.3, 1.2}, {0.1, 0, 0}, 0.05, 20000)));
    // Doubles near 1e12 are 2^-13, about 0.00012, apart, so the third start value leaves little
    // room for fractions and the rounding of its updates matters. The core starts from the same
    // 1e12.
    cases.push_back(value_case(
        "hardening Duffing from phase 1e12", "hard_spring_flow",
        generator_inputs({0.1, 0, 1e12}, 0.05, 2000, {0.1, 1, 5, 1.4}), true,
        trajectory(HardeningDuffingField{0.1, 1, 5, 1.4}, {0.1, 0, 1e12}, 0.05, 2000)));

    // Shapes and truncation.
    auto lorenz50 = trajectory(LorenzField{10, 28, kBeta}, {1, 2, 3}, 0.01, 50);
    cases.push_back(value_case("Lorenz x0 as a row", "convection_flow",
                               generator_inputs({1, 2, 3}, 0.01, 50, lorenz), false, lorenz50));
    cases.push_back(value_case("Lorenz x0 as a column", "convection_flow",
                               {column({1, 2, 3}), scalar(0.01), scalar(50), scalar(10),
                                scalar(28), scalar(kBeta)},
                               false, lorenz50));
    cases.push_back(value_case("Lorenz x0 with extra elements", "convection_flow",
                               generator_inputs({1, 2, 3, 99, -4}, 0.01, 50, lorenz), false,
                               lorenz50));
    // Pairs the N passed to the plug-in with the rows expected. N is cut towards zero, so 10.9
    // gives 10 rows and -0.5 gives none; rounding down would make it -1, which is refused further
    // on.
    const struct {
        double N;
        std::int32_t rows;
    } counts[] = {{10.9, 10}, {1, 1}, {0, 0}, {0.3, 0}, {-0.5, 0}};
    for (const auto& n : counts) {
        char label[64];
        std::snprintf(label, sizeof label, "Rossler N = %g", n.N);
        cases.push_back(value_case(label, "spiral_flow",
                                   generator_inputs({1, 2, 3}, 0.1, n.N, {0.2, 0.2, 5.7}), false,
                                   trajectory(RosslerField{0.2, 0.2, 5.7}, {1, 2, 3}, 0.1, n.rows)));
    }
    // Scalars given as longer arrays count by their first element and complex values by their real
    // part. The inputs therefore reduce to x0 = 1, 2, 3, step 0.01, N = 20.5 cut to 20, and
    // parameters 10, 28 and kBeta, which is what the core gets.
    cases.push_back(value_case(
        "Lorenz from first elements and real parts", "convection_flow",
        {complex_row({1, 2, 3}, {5, 5, 5}), row({0.01, 7}), row({20.5, -3}),
         [] {
             Argument a = scalar(10);
             a.imag = {1};
             return a;
         }(),
         column({28, 0}), scalar(kBeta)},
        false, trajectory(LorenzField{10, 28, kBeta}, {1, 2, 3}, 0.01, 20)));
    // With nlhs 0 the core still yields one matrix, so the plug-in is expected to fill the first
    // slot even though nobody asked for a result.
    cases.push_back(value_case(
        "hardening Duffing with no output requested", "hard_spring_flow",
        generator_inputs({0, 0, 0}, 0.1, 5, {0.1, 1, 5, 1.4}), true,
        trajectory(HardeningDuffingField{0.1, 1, 5, 1.4}, {0, 0, 0}, 0.1, 5), 0));

    // Refusals, each followed by calls that must still work.
    cases.push_back(refusal_case("Lorenz with three inputs", "convection_flow",
                                 {row({1, 1, 1}), scalar(0.01), scalar(10)}, "notEnoughInputs"));
    cases.push_back(refusal_case("Duffing with six inputs", "double_well_flow",
                                 generator_inputs({0, 0, 0}, 0.1, 5, {0.1, 1, 5}),
                                 "notEnoughInputs"));
    // The number of inputs is right here and x0 is too short, so the count check passes and the
    // element check has to refuse.
    cases.push_back(refusal_case("Lorenz with two initial values", "convection_flow",
                                 generator_inputs({1, 1}, 0.01, 10, lorenz), "tooFewElements"));
    // 3e9 is a whole number but lies beyond the int32 limit of 2147483647, so it is expected to be
    // refused as notInteger, like NaN and infinity. The N = -1 below fits int32 and is refused as
    // outOfRange instead.
    for (double N : {kNaN, kInf, -kInf, 3e9, -3e9}) {
        char label[64];
        std::snprintf(label, sizeof label, "Lorenz N = %g", N);
        cases.push_back(refusal_case(label, "convection_flow",
                                     generator_inputs({1, 1, 1}, 0.01, N, lorenz), "notInteger"));
    }
    cases.push_back(refusal_case("Lorenz N = -1", "convection_flow",
                                 generator_inputs({1, 1, 1}, 0.01, -1, lorenz), "outOfRange"));
    for (ArrayClass cls : {ArrayClass::Char, ArrayClass::Int32, ArrayClass::Cell,
                           ArrayClass::FunctionHandle}) {
        std::vector<Argument> in = generator_inputs({1, 1, 1}, 0.01, 10, lorenz);
        // The values stay valid and just the class changes, so nothing but the class can cause the
        // refusal. The label carries the enumerator's number, so reordering ArrayClass changes the
        // labels.
        in[0] = of_class(cls, in[0]);
        cases.push_back(refusal_case("Lorenz x0 of class " + std::to_string(static_cast<int>(cls)),
                                     "convection_flow", in, "notDouble"));
    }
    {
        std::vector<Argument> in = generator_inputs({1, 1, 1}, 0.01, 10, lorenz);
        // empty() keeps the default class, which is why the emptiness and not the class is what
        // gets reported. The inputs are rebuilt before the sparse case so that it, too, has a
        // single thing wrong.
        in[1] = empty();
        cases.push_back(refusal_case("Lorenz h empty", "convection_flow", in, "emptyInput"));
        in = generator_inputs({1, 1, 1}, 0.01, 10, lorenz);
        in[0] = sparse_row({1, 1, 1});
        cases.push_back(refusal_case("Lorenz x0 sparse", "convection_flow", in, "notDouble"));
    }
    // Belongs after the refusals: it shows that a refused call leaves the plug-in able to work,
    // which holds only if the cases run in list order.
    cases.push_back(value_case("Lorenz two rows after refusals", "convection_flow",
                               generator_inputs({1, 1, 1}, 0.01, 2, lorenz), false,
                               trajectory(LorenzField{10, 28, kBeta}, {1, 1, 1}, 0.01, 2)));
}

void add_cc_cases(std::vector<PluginCase>& cases) {
    const std::vector<double> x = logistic(300);
    // The fourth entry tests truncation: m 2.9 becomes 2 and t 3.99 becomes 3 for the core, while
    // the plug-in gets the fractions. r is passed on unchanged.
    const struct {
        double m, r, t;
    } statistics[] = {{2, 0.2, 1}, {3, 0.35, 4}, {5, 0.1, 7}, {2.9, 0.2, 3.99}, {1, 0.3, 2}};
    for (const auto& s : statistics) {
        char label[96];
        std::snprintf(label, sizeof label, "S(m %g, r %g, t %g)", s.m, s.r, s.t);
        const auto m = static_cast<std::int32_t>(s.m);
        const auto t = static_cast<std::int32_t>(s.t);
        const double r = s.r;
        // The lambda captures by copy, so x.data() points into its own vector and stays valid when
        // the core runs after this function has returned.
        cases.push_back(value_case(label, "s_stat",
                                   {scalar(s.m), column(x), scalar(s.r), scalar(s.t)}, true,
                                   single([=] { return cc_statistic(m, x.data(), 300, r, t); })));
        // Each entry also runs with two lags, t + 1 and t. The sum is formed before it is cut, so
        // 3.99 gives 4.99 and the core gets 4 along with t = 3.
        cases.push_back(value_case(
            std::string("lagged ") + label, "s_stat_lagged",
            {scalar(s.m), column(x), scalar(s.r), scalar(s.t + 1), scalar(s.t)}, true,
            single([=] {
                return cc_statistic_lagged(x.data(), 300, static_cast<std::int32_t>(s.t + 1), m,
                                           r, t);
            })));
    }
    const std::vector<double> ten = ramp(10);
    // Ten samples followed by ten times 100. Taken as a 10x2 matrix the second column holds the
    // hundreds, and the expected result is that of the first column alone; reading past it would
    // bring in the large values.
    std::vector<double> wide = ten;
    wide.insert(wide.end(), 10, 100.0);
    auto ramp_statistic = single([=] { return cc_statistic(2, ten.data(), 10, 2, 2); });
    cases.push_back(value_case("S of a column", "s_stat",
                               {scalar(2), column(ten), scalar(2), scalar(2)}, true,
                               ramp_statistic));
    // The sample count comes from the number of rows, so a 1x10 input counts as one sample, and
    // the core is called with a length of 1.
    cases.push_back(value_case("S of a row is one sample", "s_stat",
                               {scalar(2), row(ten), scalar(2), scalar(2)}, true,
                               single([=] { return cc_statistic(2, ten.data(), 1, 2, 2); })));
    cases.push_back(value_case("S of a two-column matrix", "s_stat",
                               {scalar(2), matrix(10, 2, wide), scalar(2), scalar(2)}, true,
                               ramp_statistic));
    // An array without elements counts as zero samples although it has one row, so the core gets
    // length 0 and not 1.
    cases.push_back(value_case("S of an empty row", "s_stat",
                               {scalar(2), matrix(1, 0), scalar(2), scalar(2)}, true,
                               single([=] { return cc_statistic(2, ten.data(), 0, 2, 2); })));
    // An int32 scalar is accepted for t and must give the same result as a double; the char scalar
    // in the last case of add_analysis_cases is refused as notNumeric.
    cases.push_back(value_case(
        "S with an int32 t", "s_stat",
        {scalar(2), column(ten), scalar(2), of_class(ArrayClass::Int32, scalar(2))}, true,
        ramp_statistic));

    const std::vector<double> y = logistic(120);
    // Runs the same sweep for different numbers of requested results. T 6.7 is cut to 6, so each
    // result is 6x1.
    for (int nlhs : {3, 0, 1, 2}) {
        cases.push_back(value_case(
            "C-C sweep T 6.7 nlhs " + std::to_string(nlhs), "window_scan",
            {column(y), scalar(6.7)}, true,
            [=] {
                std::vector<double> mean(6), spread(6), corrected(6);
                cc_sweep(mean.data(), spread.data(), corrected.data(), y.data(), 120, 6);
                std::vector<Matrix> out = {result(6, 1, mean), result(6, 1, spread),
                                           result(6, 1, corrected)};
                // The core computes three results regardless; the ones not requested are dropped
                // so that the slot count matches the call. nlhs 0 and 1 both keep the first, 2
                // keeps two. The size can only shrink, as nlhs is at most 3 here.
                out.resize(nlhs < 1 ? 1 : nlhs);
                return results(out);
            },
            nlhs));
    }
    // T = 0 is valid and gives three empty 0x1 results. They are spelled out here without calling
    // the core.
    cases.push_back(value_case("C-C sweep T 0", "window_scan", {column(y), scalar(0)}, true,
                               [] {
                                   return results({result(0, 1, {}), result(0, 1, {}),
                                                   result(0, 1, {})});
                               },
                               3));
}

void add_analysis_cases(std::vector<PluginCase>& cases) {
    const std::vector<double> x500 = logistic(500);
    // L is cut to 12 and B to 16. The result has one more row than L, hence 13.
    cases.push_back(value_case("mutual information L 12.5 B 16.9", "lag_information",
                               {column(x500), scalar(12.5), scalar(16.9)}, true, [=] {
                                   std::vector<double> I(13);
                                   average_mutual_information(I.data(), Series{x500.data(), 500},
                                                              12, 16);
                                   return results({result(13, 1, I)});
                               }));
    // Follows the same L + 1 rule: L = -1 gives 0 rows and is a valid call, while L = -2 stands
    // among the refusals below.
    cases.push_back(value_case("mutual information L -1", "lag_information",
                               {column(x500), scalar(-1), scalar(4)}, true,
                               [] { return results({result(0, 1, {})}); }));

    const std::vector<double> x200 = logistic(200);
    const std::vector<double> dims = {1, 2, 3.7};
    // The dimensions as the core takes them: 3.7 is cut to 3. The two lists have to be changed
    // together.
    const std::vector<std::int32_t> dims_decoded = {1, 2, 3};
    const std::vector<double> radii = {0.05, 0.1, 0.3, 1.0};
    // Three dimensions by four radii make the 12 values of a 3x4 result. The same function serves
    // the column and the row case, so the orientation of the inputs must not matter.
    auto grid = [=] {
        std::vector<double> C(12);
        correlation_grid(C.data(), Series{x200.data(), 200}, 2, dims_decoded.data(), 3,
                         radii.data(), 4, 5);
        return results({result(3, 4, C)});
    };
    cases.push_back(value_case("correlation grid of columns", "pair_count_grid",
                               {column(x200), scalar(2), column(dims), column(radii), scalar(5)},
                               false, grid));
    // Here a row of 200 counts as 200 samples, unlike in s_stat, where a row is a single one. The
    // last argument 5.5 is cut to the 5 that grid uses.
    cases.push_back(value_case("correlation grid of rows", "pair_count_grid",
                               {row(x200), scalar(2), row(dims), row(radii), scalar(5.5)}, false,
                               grid));
    // An empty list of radii is no error: the result keeps a row for each dimension and has no
    // columns.
    cases.push_back(value_case("correlation grid without radii", "pair_count_grid",
                               {column(x200), scalar(2), column(dims), matrix(1, 0), scalar(5)},
                               false, [] { return results({result(3, 0, {})}); }));

    const std::vector<double> s = logistic(3000);
    const std::vector<double> edims = {2, 3, 4.9};
    const std::vector<std::int32_t> edims_decoded = {2, 3, 4};
    // A function that makes the core function, so two cases can differ in fs, tau and w alone. The
    // inner lambda takes its own copies of the series and the dimensions, so it outlives both this
    // function and the outer lambda.
    auto entropy = [=](std::int32_t fs, std::int32_t tau, std::int32_t w) {
        return [=] {
            std::vector<double> K(3);
            ml_entropy_over_dimensions(K.data(), s.data(), 3000, fs, tau, edims_decoded.data(),
                                       3, 20, w);
            return results({result(1, 3, K)});
        };
    };
    // The sixth input is left out and the core is called with w = 1, so that is the value the
    // plug-in must use by default. fs 50.9 is cut to 50.
    cases.push_back(value_case("entropy with five inputs", "divergence_entropy",
                               {row(s), scalar(50.9), scalar(3), row(edims), scalar(20)}, true,
                               entropy(50, 3, 1)));
    cases.push_back(value_case(
        "entropy with a window", "divergence_entropy",
        {column(s), scalar(50), scalar(3.5), column(edims), scalar(20), scalar(7.2)}, true,
        entropy(50, 3, 7)));
    // No dimensions give a 1x0 result, not the emptyInput refusal that an empty scalar argument
    // gets.
    cases.push_back(value_case("entropy without dimensions", "divergence_entropy",
                               {column(s), scalar(50), scalar(3), empty(), scalar(20)}, true,
                               [] { return results({result(1, 0, {})}); }));
    const std::vector<double> constant(50, 1.5);
    // A CallFailed thrown by the core here ends up in core_outcome, which turns it into the
    // expected error, so the plug-in must then raise the same message. The window is omitted and
    // is 1 for the core.
    cases.push_back(value_case("entropy reserve too small", "divergence_entropy",
                               {column(constant), scalar(10), scalar(1), scalar(2), scalar(3)},
                               true, [=] {
                                   const std::int32_t dim = 2;
                                   std::vector<double> K(1);
                                   ml_entropy_over_dimensions(K.data(), constant.data(), 50, 10,
                                                              1, &dim, 1, 3, 1);
                                   return results({result(1, 1, K)});
                               }));
    const std::vector<double> x400 = logistic(400);
    // Follows the case above so that the plug-in is seen to work after that call; moving it away
    // would lose this check.
    cases.push_back(value_case("entropy after the error exit", "divergence_entropy",
                               {column(x400), scalar(10), scalar(1), scalar(2), scalar(60)}, true,
                               [=] {
                                   const std::int32_t dim = 2;
                                   std::vector<double> K(1);
                                   ml_entropy_over_dimensions(K.data(), x400.data(), 400, 10, 1,
                                                              &dim, 1, 60, 1);
                                   return results({result(1, 1, K)});
                               }));

    const std::vector<double> xn = logistic(300);
    // The maximum 6.5 is cut to 6, so both results have six rows. nlhs is 2 to get the second
    // result back as well.
    cases.push_back(value_case("false neighbours, both results", "false_neighbour_scan",
                               {row(xn), scalar(2), scalar(6.5), scalar(9)}, false,
                               [=] {
                                   std::vector<double> E1(6), E2(6);
                                   false_neighbour_scan(E1.data(), E2.data(), xn.data(), 300, 2,
                                                        6, 9);
                                   return results({result(6, 1, E1), result(6, 1, E2)});
                               },
                               2));
    // The last argument 12 gives 13 rows in both results, so the buffers hold one element more
    // than the argument says.
    cases.push_back(value_case("divergence, both results", "lyapunov_divergence",
                               {column(xn), scalar(1), scalar(3), scalar(5), scalar(12)}, true,
                               [=] {
                                   std::vector<double> y(13), count(13);
                                   lyapunov_divergence(y.data(), count.data(), xn.data(), 300, 1,
                                                       3, 5, 12);
                                   return results({result(13, 1, y), result(13, 1, count)});
                               },
                               2));
    // Six elements in a 2x3 shape: the values are fine, and the shape alone is what must be
    // refused.
    cases.push_back(refusal_case("false neighbours of a matrix", "false_neighbour_scan",
                                 {matrix(2, 3, ramp(6)), scalar(1), scalar(2), scalar(1)},
                                 "notVector"));
    cases.push_back(refusal_case("divergence of a NaN sample", "lyapunov_divergence",
                                 {column({1, 2, kNaN}), scalar(1), scalar(2), scalar(1), scalar(0)},
                                 "notFinite"));

    // Refusals: each argument a column, {} for [].
    const std::vector<double> x = ramp(20);
    // A row holds the plug-in, its arguments in call order and the last part of the expected
    // identifier. Values such as 4e9, NaN and infinity cannot become an int32 and give notInteger;
    // those that convert but lie outside the permitted range give outOfRange.
    const struct {
        const char* plugin;
        std::vector<std::vector<double>> arguments;
        const char* reason;
    } refusals[] = {
        {"s_stat", {{2}, x, {1}}, "notEnoughInputs"},
        {"s_stat", {{2}, x, {1}, {0}}, "outOfRange"},
        {"s_stat", {{2}, x, {1}, {-3}}, "outOfRange"},
        {"s_stat", {{2}, x, {1}, {kNaN}}, "notInteger"},
        {"s_stat", {{kInf}, x, {1}, {2}}, "notInteger"},
        {"s_stat", {{2}, x, {}, {2}}, "emptyInput"},
        {"window_scan", {x}, "notEnoughInputs"},
        {"window_scan", {x, {-1}}, "outOfRange"},
        {"window_scan", {x, {4e9}}, "notInteger"},
        {"s_stat_lagged", {{2}, x, {1}, {-1}, {1}}, "outOfRange"},
        {"s_stat_lagged", {{2}, x, {1}, {1}, {0}}, "outOfRange"},
        {"lag_information", {x, {3}, {0}}, "outOfRange"},
        {"lag_information", {x, {3}, {46341}}, "outOfRange"},
        {"lag_information", {x, {-2}, {4}}, "outOfRange"},
        {"lag_information", {x, {3}}, "notEnoughInputs"},
        {"pair_count_grid", {x, {-1}, {1}, {0.1}, {1}}, "outOfRange"},
        {"pair_count_grid", {x, {1}, {1}, {0.1}, {-1}}, "outOfRange"},
        {"pair_count_grid", {x, {1}, {1, kNaN}, {0.1}, {1}}, "notInteger"},
        {"pair_count_grid", {x, {1}, {1}, {0.1}}, "notEnoughInputs"},
        {"false_neighbour_scan", {x, {0}, {3}, {1}}, "outOfRange"},
        {"false_neighbour_scan", {x, {1}, {3}}, "notEnoughInputs"},
        {"lyapunov_divergence", {x, {1}, {3}, {1}, {-1}}, "outOfRange"},
        {"lyapunov_divergence", {x, {1}, {3}, {1}, {2147483647}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {0}, {2}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {0}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {2}, {11}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}, {-1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}, {1}, {-1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}}, "notEnoughInputs"},
    };
    // The number runs through the whole table, not per plug-in: the first window_scan row becomes
    // window_scan refusal 7. A row inserted in the middle renumbers the labels after it.
    int n = 0;
    for (const auto& r : refusals) {
        std::vector<Argument> in;
        // An empty list has to become a 0x0 array; column would make it 0x1.
        for (const std::vector<double>& a : r.arguments) in.push_back(a.empty() ? empty() : column(a));
        cases.push_back(refusal_case(std::string(r.plugin) + " refusal " + std::to_string(++n),
                                     r.plugin, in, r.reason));
    }
    // k selects the fault in the series: 0 single, 1 cell, 2 char, 3 sparse. s_stat takes a scalar
    // before its series, the other three begin with the series.
    for (const char* plugin : {"s_stat", "window_scan", "lag_information", "pair_count_grid"}) {
        const bool series_first = std::string(plugin) != "s_stat";
        for (int k = 0; k < 4; ++k) {
            std::vector<Argument> in;
            if (!series_first) in.push_back(scalar(2));
            Argument series = column(ramp(10));
            if (k == 3) {
                series.sparse = true;
            } else {
                series.cls = k == 0 ? ArrayClass::Single : (k == 1 ? ArrayClass::Cell
                                                                   : ArrayClass::Char);
            }
            in.push_back(series);
            // Four more scalars satisfy the plug-in of this group that needs the most inputs,
            // pair_count_grid with five. The others get more than they need and must still refuse
            // because of the series.
            for (int j = 0; j < 4; ++j) in.push_back(scalar(1));
            cases.push_back(refusal_case(std::string(plugin) + " series not double " +
                                             std::to_string(k),
                                         plugin, in, "notDouble"));
        }
    }
    cases.push_back(refusal_case(
        "S with a char t", "s_stat",
        {scalar(2), column(ramp(10)), scalar(2), of_class(ArrayClass::Char, scalar(2))},
        "notNumeric"));
}

// Used where values are printed or written: decimal text could hide a difference in the last bit,
// hex digits cannot.
std::string hex_bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, b);
    return text;
}

// The empty test comes first because data() of an empty vector may be null, and memcmp must not be
// given a null pointer even for length 0.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// An empty line returns true with an empty string; false means that the file had ended before a
// character was read.
bool read_line(std::FILE* file, std::string* line) {
    line->clear();
    int ch;
    while ((ch = std::getc(file)) != EOF && ch != '\n') line->push_back(static_cast<char>(ch));
    return ch != EOF || !line->empty();
}

// Writes - for an empty message so that the field is visible in the file; from_hex turns it back
// into an empty string.
std::string to_hex(const std::string& bytes) {
    if (bytes.empty()) return "-";
    std::string text;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

bool from_hex(const std::string& text, std::string* bytes) {
    bytes->clear();
    if (text == "-") return true;
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bytes->push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

}  // namespace

// The order of the builders is the order of the list. Within it some cases follow refusals or an
// error on purpose, so sorting or shuffling would weaken them.
std::vector<PluginCase> plugin_cases() {
    std::vector<PluginCase> cases;
    add_generator_cases(cases);
    add_cc_cases(cases);
    add_analysis_cases(cases);
    return cases;
}

// Turns a CallFailed from the core into a raised outcome. The identifier stays empty, so the
// plug-in matches only if it raises the same message without an identifier. Other exceptions pass
// through to the caller. Meant for cases with a core, not for refusals.
Outcome core_outcome(const PluginCase& c) {
    try {
        return c.core();
    } catch (const CallFailed& failure) {
        Outcome o;
        o.raised = true;
        o.message = failure.message;
        return o;
    }
}

// The live counts are taken before the inputs are created and compared after results and inputs
// are destroyed, so an imbalance between the two shows up as a fault. problems may be null when
// the caller does not want them; otherwise it is overwritten, and empty means no fault.
Outcome call_plugin(standin::MexFunction entry, const PluginCase& c, std::string* problems) {
    const std::size_t blocks_before = standin::live_blocks();
    const std::size_t arrays_before = standin::live_arrays();
    std::vector<mxArray*> owned;
    for (const Argument& a : c.inputs) {
        // An imaginary part takes precedence over sparse, and sparse over cls: a class set on a
        // complex or sparse argument has no effect here.
        mxArray* array = !a.imag.empty() ? standin::new_complex_array(a.rows, a.columns, a.real, a.imag)
                         : a.sparse      ? standin::new_sparse_array(a.rows, a.columns, a.real)
                                         : standin::new_array(a.rows, a.columns, a.real, a.cls);
        owned.push_back(array);
    }
    standin::CallOutcome call =
        standin::call_plugin(entry, c.nlhs, std::vector<const mxArray*>(owned.begin(), owned.end()));
    Outcome o;
    o.raised = call.raised;
    o.identifier = call.identifier;
    o.message = call.message;
    // Results are copied into o while the host arrays still exist, so this loop has to stay ahead
    // of release_outputs. A slot the plug-in left null stays a Matrix with present false.
    for (mxArray* out : call.outputs) {
        Matrix m;
        if (out != nullptr) {
            m = Matrix{true, standin::rows_of(out), standin::columns_of(out),
                       standin::values_of(out)};
        }
        o.outputs.push_back(m);
    }
    standin::release_outputs(call);
    for (mxArray* array : owned) standin::destroy_array(array);
    std::string fault;
    if (call.inputs_changed) fault += " changed an input;";
    if (call.wrote_past_outputs) fault += " stored past its result slots;";
    if (call.blocks_left != 0) fault += " left working memory allocated;";
    if (call.arrays_left != 0) fault += " left created arrays behind;";
    if (standin::live_blocks() != blocks_before) fault += " blocks not reclaimed;";
    if (standin::live_arrays() != arrays_before) fault += " arrays not reclaimed;";
    if (problems != nullptr) *problems = fault;
    return o;
}

bool same_outcome(const Outcome& a, const Outcome& b) { return differing_elements(a, b) == 0; }

std::size_t differing_elements(const Outcome& a, const Outcome& b) {
    if (a.raised != b.raised || a.identifier != b.identifier || a.message != b.message ||
        a.outputs.size() != b.outputs.size()) {
        return 1;
    }
    std::size_t count = 0;
    for (std::size_t k = 0; k < a.outputs.size(); ++k) {
        const Matrix& x = a.outputs[k];
        const Matrix& y = b.outputs[k];
        if (x.present != y.present || x.rows != y.rows || x.columns != y.columns ||
            x.values.size() != y.values.size()) {
            ++count;
            continue;
        }
        // Settles equal slots with one comparison; the loop below is needed just to count the
        // differences.
        if (same_bits(x.values, y.values)) continue;
        for (std::size_t i = 0; i < x.values.size(); ++i) {
            if (std::memcmp(&x.values[i], &y.values[i], sizeof(double)) != 0) ++count;
        }
    }
    return count;
}

// Gives shapes and the first value of a result as bits, for instance results 1x1 first
// 3ff0000000000000. Two outcomes that differ further on can therefore read the same.
std::string describe(const Outcome& o) {
    if (o.raised) return "error [" + o.identifier + "] bytes " + to_hex(o.message);
    std::string text = "results";
    for (const Matrix& m : o.outputs) {
        if (!m.present) {
            text += " (none)";
            continue;
        }
        text += " " + std::to_string(m.rows) + "x" + std::to_string(m.columns);
        if (!m.values.empty()) text += " first " + hex_bits(m.values[0]);
    }
    return text;
}

// Puts the number of results ahead of them, so read_outcome knows how many lines belong to the
// case without an end mark. A 1x1 result holding 1.0 becomes matrix 1 1 1 3ff0000000000000, where
// the first 1 says that the slot is present.
void write_outcome(std::FILE* file, const PluginCase& c, const Outcome& o) {
    std::fprintf(file, "case %s\n", c.label.c_str());
    if (o.raised) {
        std::fprintf(file, "raised %s %s\n", o.identifier.empty() ? "-" : o.identifier.c_str(),
                     to_hex(o.message).c_str());
        return;
    }
    std::fprintf(file, "outputs %zu\n", o.outputs.size());
    for (const Matrix& m : o.outputs) {
        std::fprintf(file, "matrix %d %zu %zu", m.present ? 1 : 0, m.rows, m.columns);
        for (double v : m.values) std::fprintf(file, " %s", hex_bits(v).c_str());
        std::fprintf(file, "\n");
    }
}

// Reads one case and leaves the file at the start of the next, so calling it repeatedly walks
// through the file. The end of the file and a malformed case both return false, and the caller
// cannot tell them apart.
bool read_outcome(std::FILE* file, std::string* label, Outcome* o) {
    std::string line;
    if (!read_line(file, &line) || line.compare(0, 5, "case ") != 0) return false;
    *label = line.substr(5);
    *o = Outcome{};
    if (!read_line(file, &line)) return false;
    char word[32] = {0};
    if (line.compare(0, 7, "raised ") == 0) {
        o->raised = true;
        // The identifier runs from position 7, just after the word raised and its blank, to the
        // next space; the rest of the line is the message in hex. For raised - 6f6b the identifier
        // is empty and the message is ok.
        const std::size_t space = line.find(' ', 7);
        if (space == std::string::npos) return false;
        o->identifier = line.substr(7, space - 7);
        if (o->identifier == "-") o->identifier.clear();
        return from_hex(line.substr(space + 1), &o->message);
    }
    std::size_t count = 0;
    // The width 31 leaves room for the terminator in word.
    if (std::sscanf(line.c_str(), "%31s %zu", word, &count) != 2 ||
        std::string(word) != "outputs") {
        return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (!read_line(file, &line)) return false;
        Matrix m;
        int present = 0;
        int used = 0;
        // %n stores how many characters were consumed and is not counted in the return value,
        // hence the test against 3. used then marks where the values begin.
        if (std::sscanf(line.c_str(), "matrix %d %zu %zu%n", &present, &m.rows, &m.columns, &used) !=
            3) {
            return false;
        }
        m.present = present != 0;
        const char* p = line.c_str() + used;
        while (*p == ' ') {
            ++p;
            std::uint64_t b = std::strtoull(p, nullptr, 16);
            double v;
            std::memcpy(&v, &b, sizeof v);
            m.values.push_back(v);
            p += 16;
        }
        o->outputs.push_back(m);
    }
    return true;
}

}  // namespace phasekit::cases
