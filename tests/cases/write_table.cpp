// Writes the table of plug-in calls (tests/cases/cases.txt) with the
// outcome of each as the plain definitions give it:
//   write_table PLUGIN_DIR OUT [OWN_LIBM_TABLE]
// Values come from the definitions (flows/rk4_integrate.h, the pair-by-pair
// C-C and grid definitions, the plain mutual information and entropy).
// A refused call reaches no definition: its identifier is set here and its
// message bytes are recorded from the Linux plug-in in PLUGIN_DIR ("-": not
// recorded). OWN_LIBM_TABLE is the table the same program writes when linked
// with the own cos, pow and log (libm_own.cpp); where its value differs,
// the case gets a "win64" expectation.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "case_table.h"
#include "cc/cc_statistic.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "entropy/ml_entropy.h"
#include "estimate/estimate.h"
#include "flows/rk4_integrate.h"
#include "logistic.h"
#include "mutual_info/average_mutual_information.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "surrogates/discriminating_statistics.h"
#include "surrogates/rank_test.h"
#include "surrogates/surrogates.h"

namespace phasekit::cases {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kBeta = 8.0 / 3.0;

// --- arguments ---------------------------------------------------------------

Argument matrix(std::size_t rows, std::size_t columns, std::vector<double> values = {},
                std::string kind = "double") {
    Argument a;
    a.kind = std::move(kind);
    a.rows = rows;
    a.columns = columns;
    a.real = std::move(values);
    a.real.resize(rows * columns, 0.0);
    return a;
}
Argument scalar(double v) { return matrix(1, 1, {v}); }
Argument column(const std::vector<double>& v) { return matrix(v.size(), 1, v); }
Argument row(const std::vector<double>& v) { return matrix(1, v.size(), v); }
Argument empty() { return matrix(0, 0); }
Argument complex_row(const std::vector<double>& re, const std::vector<double>& im) {
    Argument a = row(re);
    a.kind = "complex";
    a.imag = im;
    return a;
}
Argument of_kind(std::string kind, Argument a) {
    a.kind = std::move(kind);
    return a;
}

std::vector<double> ramp(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = i;
    return x;
}

using testing::logistic;

// --- outcomes from the definitions ------------------------------------------

Matrix result(std::size_t rows, std::size_t columns, std::vector<double> values) {
    return Matrix{true, rows, columns, std::move(values), false, {}};
}

Outcome results(std::vector<Matrix> m) {
    Outcome o;
    o.outputs = std::move(m);
    return o;
}

using Definition = std::function<Outcome()>;

template <class Field>
Definition trajectory(Field field, std::vector<double> x0, double h, std::int32_t N) {
    return [=]() mutable {
        std::vector<double> out(3 * static_cast<std::size_t>(N));
        rk4_integrate(x0.data(), 3, h, N, out.data(), field);
        return results({result(static_cast<std::size_t>(N), 3, out)});
    };
}

Definition single(std::function<double()> f) {
    return [f] { return results({result(1, 1, {f()})}); };
}

Definition sweep(std::vector<double> x, std::int32_t T, int nlhs) {
    return [=] {
        std::vector<double> mean(T), spread(T), corrected(T);
        cc_sweep_definition(mean.data(), spread.data(), corrected.data(), x.data(),
                           static_cast<std::int32_t>(x.size()), T);
        std::vector<Matrix> out = {result(T, 1, mean), result(T, 1, spread),
                                   result(T, 1, corrected)};
        out.resize(nlhs < 1 ? 1 : nlhs);
        return results(out);
    };
}

Definition information(std::vector<double> x, std::int32_t L, std::int32_t B) {
    return [=] {
        std::vector<double> I(L + 1);
        average_mutual_information_definition(I.data(), Series{x.data(), static_cast<std::int32_t>(x.size())},
                                         L, B);
        return results({result(L + 1, 1, I)});
    };
}

Definition grid(std::vector<double> x, std::int32_t tau, std::vector<std::int32_t> dims,
                std::vector<double> radii, std::int32_t w) {
    return [=] {
        std::vector<double> C(dims.size() * radii.size());
        correlation_grid_definition(C.data(), Series{x.data(), static_cast<std::int32_t>(x.size())},
                                    tau, dims.data(), static_cast<std::int32_t>(dims.size()),
                                    radii.data(), static_cast<std::int32_t>(radii.size()), w);
        return results({result(dims.size(), radii.size(), C)});
    };
}

// The entropy over a list of dimensions (each already truncated, as the
// host decodes it).
Definition entropy(std::vector<double> s, std::int32_t fs, std::int32_t tau,
                   std::vector<std::int32_t> dims, std::int32_t bmax, std::int32_t w) {
    return [=] {
        std::vector<double> K(dims.size());
        ml_entropy_over_dimensions_definition(K.data(), s.data(),
                                              static_cast<std::int32_t>(s.size()), fs, tau,
                                              dims.data(), static_cast<std::int32_t>(dims.size()),
                                              bmax, w);
        return results({result(1, dims.size(), K)});
    };
}

// --- the table ---------------------------------------------------------------

struct Draft {
    Case c;
    Definition definition;  // empty for a refusal
};

class Table {
  public:
    void value(std::string label, std::string plugin, std::vector<Argument> inputs,
               Definition definition, int nlhs = 1) {
        Draft d;
        d.c.label = std::move(label);
        d.c.plugin = std::move(plugin);
        d.c.nlhs = nlhs;
        d.c.inputs = std::move(inputs);
        d.definition = std::move(definition);
        drafts_.push_back(std::move(d));
    }
    void refusal(std::string label, std::string plugin, std::vector<Argument> inputs,
                 const std::string& reason, int nlhs = 1) {
        Draft d;
        d.c.label = std::move(label);
        d.c.expected.raised = true;
        d.c.expected.identifier = "phasekit:" + plugin + ":" + reason;
        d.c.plugin = std::move(plugin);
        d.c.nlhs = nlhs;
        d.c.inputs = std::move(inputs);
        drafts_.push_back(std::move(d));
    }
    std::vector<Draft>& drafts() { return drafts_; }

  private:
    std::vector<Draft> drafts_;
};

// --- the estimators ----------------------------------------------------------
// Their outcome is the core's rule over the core's routines (there is no
// plainer form of a rule); the table holds it so that every host shows the
// same bits for the same call.

Argument text(const std::string& value) {
    std::vector<double> codes(value.begin(), value.end());
    return matrix(1, codes.size(), codes, "char");
}

// x of a Lorenz trajectory (dt 0.01, every fifth step after 5000 steps).
std::vector<double> lorenz_series(std::int32_t n) {
    const std::int32_t N = 5000 + 5 * n;
    std::vector<double> x0 = {1, 1, 1}, out(3 * static_cast<std::size_t>(N));
    rk4_integrate(x0.data(), 3, 0.01, N, out.data(), LorenzField{10, 28, kBeta});
    std::vector<double> x(n);
    for (std::int32_t k = 0; k < n; ++k) x[k] = out[5000 + 5 * k];
    return x;
}

using EstimatorOptions = std::vector<std::pair<std::string, Argument>>;

// INFO as the plug-ins show it: every field of the record but the
// estimate, in order; a flag a logical, indices from 1 in a row, a list
// of texts a cell row.
Matrix info_of(const estimate::Record& record) {
    Matrix info{true, 1, 1, {}, false, {}};
    info.is_struct = true;
    for (std::int32_t k = 0; k < record.count; ++k) {
        const estimate::RecordField& r = record.fields[k];
        if (std::string(r.name) == "estimate") continue;
        Field f;
        f.name = r.name;
        switch (r.kind) {
            case estimate::FieldKind::matrix:
                f.rows = static_cast<std::size_t>(r.rows);
                f.columns = static_cast<std::size_t>(r.columns);
                f.values.assign(r.values, r.values + f.rows * f.columns);
                if (r.flag) {
                    f.kind = "logical";
                    f.values = {r.values[0] != 0.0 ? 1.0 : 0.0};
                }
                break;
            case estimate::FieldKind::indices:
                f.rows = r.columns == 0 ? 0 : 1;
                f.columns = static_cast<std::size_t>(r.columns);
                for (std::int32_t i = 0; i < r.columns; ++i) f.values.push_back(r.values[i] + 1);
                break;
            case estimate::FieldKind::text:
                f.kind = "text";
                f.rows = 1;
                f.columns = std::string(r.text).size();
                f.texts = {r.text};
                break;
            case estimate::FieldKind::texts:
                f.kind = "texts";
                f.rows = 1;
                f.columns = static_cast<std::size_t>(r.rows);
                for (std::int32_t i = 0; i < r.rows; ++i) f.texts.emplace_back(r.texts[i]);
                break;
        }
        info.fields.push_back(std::move(f));
    }
    return info;
}

// The estimate of `name` on x with the options as the host decodes them.
Definition estimate_of(std::string name, std::vector<double> x, std::vector<double> positional,
                       EstimatorOptions options) {
    return [=] {
        estimate::EstimateCall call;
        call.entry = estimate::estimator_named(name.c_str());
        call.host = estimate::Host::matlab;
        call.x = Series{x.data(), static_cast<std::int32_t>(x.size())};
        if (!positional.empty()) {
            call.positional_given = true;
            call.positional = positional[0];
        }
        std::vector<std::string> texts;
        texts.reserve(options.size());
        for (const auto& [option, value] : options) {
            // Shown progress changes no result.
            if (option == estimate::kProgressOption.matlab) continue;
            const std::int32_t k =
                estimate::option_index(*call.entry, estimate::Host::matlab, option.c_str());
            estimate::OptionSlot& slot = call.options[k];
            slot.given = true;
            if (value.kind == "char") {
                texts.emplace_back(value.real.begin(), value.real.end());
                slot.text = texts.back().c_str();
            } else if (call.entry->options[k].kind == estimate::OptionKind::list) {
                slot.list = value.real.data();
                slot.length = static_cast<std::int32_t>(value.real.size());
            } else if (value.real.empty()) {
                slot.empty = true;
            } else {
                slot.number = value.real[0];
            }
        }
        estimate::Record record;
        estimate::Refusal refusal;
        if (!estimate::run_estimator(call, record, refusal)) {
            std::fprintf(stderr, "write_table: %s refused: %s\n", name.c_str(), refusal.message);
            std::exit(2);
        }
        const double value = estimate::record_number(record, "estimate");
        const Matrix info = info_of(record);
        estimate::record_release(record);
        return results({result(1, 1, {value}), info});
    };
}

void add_estimator_case(Table& t, std::string label, const std::string& name,
                        const std::vector<double>& x, std::vector<double> positional,
                        EstimatorOptions options) {
    std::vector<Argument> inputs = {column(x)};
    if (!positional.empty()) inputs.push_back(scalar(positional[0]));
    for (const auto& [option, value] : options) {
        inputs.push_back(text(option));
        inputs.push_back(value);
    }
    t.value(std::move(label), name, inputs, estimate_of(name, x, positional, options), 2);
}

void add_estimator_cases(Table& t) {
    const std::vector<double> x = lorenz_series(3000);
    const std::vector<double> dims6 = {1, 2, 3, 4, 5, 6};
    add_estimator_case(t, "delay of Lorenz x", "estimate_delay", x, {}, {});
    add_estimator_case(t, "C-C delay of Lorenz x", "estimate_delay", x, {},
                       {{"Method", text("cc")}, {"MaxLag", scalar(20)}});
    add_estimator_case(t, "C-C window of Lorenz x", "estimate_window", x, {},
                       {{"MaxDelay", scalar(20)}, {"Length", scalar(2000)}});
    add_estimator_case(t, "embedding dimension of Lorenz x", "estimate_dimension", x, {3},
                       {{"MaxDimension", scalar(6)}});
    add_estimator_case(t, "correlation dimension of Lorenz x", "correlation_dimension", x, {},
                       {{"Delay", scalar(3)}, {"Dimensions", row(dims6)}, {"Top", scalar(2)}});
    add_estimator_case(t, "entropy of Lorenz x", "kolmogorov_entropy", x, {20},
                       {{"Delay", scalar(6)}, {"Dimensions", row(dims6)}, {"Bound", empty()}});
    add_estimator_case(t, "entropy at a rate of 1.5", "kolmogorov_entropy", x, {1.5},
                       {{"Delay", scalar(6)}, {"Dimensions", row(dims6)}, {"Bound", empty()},
                        {"Radius", scalar(2.5)}});
    add_estimator_case(t, "Lyapunov exponent of Lorenz x", "lyapunov_exponent", x, {20},
                       {{"Delay", scalar(3)}, {"Dimension", scalar(3)}});
    add_estimator_case(t, "Lyapunov exponent with its progress shown", "lyapunov_exponent", x,
                       {20}, {{"Progress", of_kind("logical", scalar(1))}});
    add_estimator_case(t, "correlation dimension beside 3 surrogates", "correlation_dimension", x,
                       {}, {{"Delay", scalar(3)}, {"Dimensions", row(dims6)}, {"Top", scalar(2)},
                            {"Surrogates", scalar(3)}, {"Seed", scalar(4)}});
    for (const char* name : {"estimate_delay", "estimate_window", "estimate_dimension",
                             "correlation_dimension", "kolmogorov_entropy", "lyapunov_exponent"}) {
        t.refusal(std::string(name) + " with no argument", name, {}, "notEnoughInputs");
    }
    const std::vector<double> short_x(x.begin(), x.begin() + 200);
    t.refusal("estimator option of no name", "estimate_delay", {column(short_x), text("Lags"),
              scalar(5)}, "unknownOption");
    t.refusal("estimator option without a value", "correlation_dimension",
              {column(short_x), text("Delay")}, "badOption");
    t.refusal("estimator series in a cell", "estimate_window", {of_kind("cell", column({1, 2}))},
              "notNumeric");
    t.refusal("estimator rate of 0", "kolmogorov_entropy", {column(short_x), scalar(0)},
              "badRate");
    t.refusal("estimator delay of 0.5", "estimate_dimension", {column(short_x), scalar(0.5)},
              "badDelay");
    t.refusal("estimator surrogates of 0", "correlation_dimension",
              {column(short_x), text("Surrogates"), scalar(0)}, "badOption");
    t.refusal("estimator seed of -1", "kolmogorov_entropy",
              {column(short_x), scalar(1), text("Surrogates"), scalar(3), text("Seed"), scalar(-1)},
              "badSeed");
    t.refusal("estimator seed without surrogates", "estimate_dimension",
              {column(short_x), scalar(1), text("Seed"), scalar(2)}, "badOption");
    t.refusal("surrogates of the delay", "estimate_delay",
              {column(short_x), text("Surrogates"), scalar(19)}, "unknownOption");
    t.refusal("estimator series with a NaN", "lyapunov_exponent",
              {column({1, 2, kNaN, 4}), scalar(1)}, "notFinite");
}

// --- the file reader on files of its own --------------------------------------
// Each case writes its file into a fresh folder, where the call runs. The
// values expected are the compiler's own reading of the same decimals.

void add_file_case(Table& t, std::string label, std::string file, std::string bytes,
                   std::vector<Argument> options, std::vector<Matrix> expected) {
    std::vector<Argument> inputs = {text(file)};
    inputs.insert(inputs.end(), options.begin(), options.end());
    const int nlhs = static_cast<int>(expected.size());
    t.value(std::move(label), "read_series", inputs, [expected] { return results(expected); },
            nlhs);
    t.drafts().back().c.files = {{std::move(file), std::move(bytes)}};
}

void add_file_cases(Table& t) {
    add_file_case(t, "read_series of a column by name beside dates", "index.csv",
                  "Date,Close\r\n1990-01-04,353.40\r\n1990-01-05,352.20\r\n"
                  "1990-01-08,353.79\r\n",
                  {text("Column"), text("Close")}, {result(3, 1, {353.40, 352.20, 353.79})});
    add_file_case(t, "read_series of decimal commas after a byte-order mark", "commas.txt",
                  "\xef\xbb\xbf" "1,5\n-0,25\n2,0\n# a comment\n\n6,02214076e23\n", {},
                  {result(4, 1, {1.5, -0.25, 2, 6.02214076e23})});
    add_file_case(t, "read_series dropping missing values", "gaps.txt",
                  "t;x\n0;1e-3\n1;\n2;NaN\n3;-7\n",
                  {text("Column"), scalar(2), text("Missing"), text("drop")},
                  {result(2, 1, {1e-3, -7}), result(2, 1, {3, 4})});
    t.refusal("read_series of a missing value", "read_series", {text("gaps.txt")},
              "missingValue");
    t.drafts().back().c.files = {{"gaps.txt", "x\n1\nnull\n3\n"}};
    t.refusal("read_series of a header alone", "read_series", {text("header.csv")},
              "headerOnly");
    t.drafts().back().c.files = {{"header.csv", "Date,Close\n"}};
}

std::vector<Argument> generator_inputs(std::vector<double> x0, double h, double N,
                                       const std::vector<double>& parameters) {
    std::vector<Argument> in = {row(x0), scalar(h), scalar(N)};
    for (double p : parameters) in.push_back(scalar(p));
    return in;
}

// The trajectory the generator `plugin` defines, its field's parameters
// `p` in the order of the plug-in's arguments.
Definition flow_trajectory(const std::string& plugin, const std::vector<double>& p,
                           std::vector<double> x0, double h, std::int32_t N) {
    if (plugin == "convection_flow") return trajectory(LorenzField{p[0], p[1], p[2]}, x0, h, N);
    if (plugin == "dual_convection_flow") return trajectory(ChenField{p[0], p[1], p[2]}, x0, h, N);
    if (plugin == "spiral_flow") return trajectory(RosslerField{p[0], p[1], p[2]}, x0, h, N);
    if (plugin == "double_well_flow")
        return trajectory(DoubleWellDuffingField{p[0], p[1], p[2], p[3]}, x0, h, N);
    if (plugin == "hard_spring_flow")
        return trajectory(HardeningDuffingField{p[0], p[1], p[2], p[3]}, x0, h, N);
    std::fprintf(stderr, "write_table: %s is no generator\n", plugin.c_str());
    std::exit(2);
}

// A generator call whose arguments are the start, step, number of steps and
// parameters its trajectory is defined by, as they are.
void add_flow(Table& t, std::string label, const std::string& plugin, std::vector<double> x0,
              double h, std::int32_t N, const std::vector<double>& parameters, int nlhs = 1) {
    t.value(std::move(label), plugin, generator_inputs(x0, h, N, parameters),
            flow_trajectory(plugin, parameters, x0, h, N), nlhs);
}

void add_generator_cases(Table& t) {
    const std::vector<double> lorenz = {10, 28, kBeta}, chen = {35, 3, 28},
                              rossler = {0.2, 0.2, 5.7}, double_well = {0.25, 1, 0.3, 1.2},
                              hardening = {0.1, 1, 5, 1.4};
    const struct {
        const char* label;
        const char* plugin;
        std::vector<double> x0;
        double h;
        std::int32_t N;
        std::vector<double> parameters;
    } runs[] = {
        {"Lorenz 400 steps", "convection_flow", {1, 1, 1}, 0.01, 400, lorenz},
        {"Chen 400 steps", "dual_convection_flow", {-10, 0, 37}, 0.002, 400, chen},
        {"Rossler 400 steps", "spiral_flow", {1, 1, 1}, 0.05, 400, rossler},
        {"double-well Duffing 400 steps", "double_well_flow", {0.1, 0, 0}, 0.05, 400, double_well},
        {"hardening Duffing 400 steps", "hard_spring_flow", {0.1, 0, 0}, 0.05, 400, hardening},
        {"Lorenz 1001 rows", "convection_flow", {1, 1, 1}, 0.01, 1001, lorenz},
        {"Chen 500 steps", "dual_convection_flow", {-10, 0, 37}, 0.002, 500, chen},
        {"Rossler 500 steps", "spiral_flow", {1, 1, 1}, 0.05, 500, rossler},
        {"double-well Duffing 500 steps", "double_well_flow", {0.1, 0, 0}, 0.05, 500, double_well},
        {"hardening Duffing 500 steps", "hard_spring_flow", {0.1, 0, 0}, 0.05, 500, hardening},
        // A long run: the phase grows past 1000 and the chaotic motion
        // magnifies every last-bit difference of cos.
        {"double-well Duffing 20000 steps", "double_well_flow", {0.1, 0, 0}, 0.05, 20000,
         double_well},
        {"hardening Duffing from phase 1e12", "hard_spring_flow", {0.1, 0, 1e12}, 0.05, 2000,
         hardening},
        // Every term of every field observable: states, parameters and steps
        // that are not integers, alpha other than 1, a nonzero starting phase.
        // Enough steps that any regrouping shows in the last bits.
        {"Lorenz field at non-integer states", "convection_flow", {1.1, -2.3, 7.7}, 0.0137, 200,
         {10.5, 27.3, kBeta}},
        {"Chen field at non-integer states", "dual_convection_flow", {-3.1, 2.7, 15.3}, 0.0031,
         200, {35.2, 3.1, 27.9}},
        {"Rossler field at non-integer states", "spiral_flow", {1.3, -0.7, 0.45}, 0.0437, 200,
         {0.21, 0.19, 5.7}},
        {"double-well Duffing field with alpha 1.3 and a phase", "double_well_flow",
         {0.37, -0.21, 0.7}, 0.0377, 200, {0.25, 1.3, 0.31, 1.2}},
        {"hardening Duffing field with alpha 1.7 and a phase", "hard_spring_flow",
         {0.37, -0.21, 0.7}, 0.0377, 200, {0.1, 1.7, 5.1, 1.4}},
    };
    for (const auto& r : runs) add_flow(t, r.label, r.plugin, r.x0, r.h, r.N, r.parameters);

    // Shapes and truncation.
    auto lorenz50 = trajectory(LorenzField{10, 28, kBeta}, {1, 2, 3}, 0.01, 50);
    t.value("Lorenz x0 as a row", "convection_flow",
            generator_inputs({1, 2, 3}, 0.01, 50, lorenz), lorenz50);
    t.value("Lorenz x0 as a column", "convection_flow",
            {column({1, 2, 3}), scalar(0.01), scalar(50), scalar(10), scalar(28), scalar(kBeta)},
            lorenz50);
    t.value("Lorenz x0 with extra elements", "convection_flow",
            generator_inputs({1, 2, 3, 99, -4}, 0.01, 50, lorenz), lorenz50);
    t.value("Lorenz x0 a column, N 10.9", "convection_flow",
            {column({1, 1, 1}), scalar(0.01), scalar(10.9), scalar(10), scalar(28), scalar(kBeta)},
            trajectory(LorenzField{10, 28, kBeta}, {1, 1, 1}, 0.01, 10));
    add_flow(t, "Lorenz N = 0", "convection_flow", {1, 1, 1}, 0.01, 0, lorenz);
    const struct {
        double N;
        std::int32_t rows;
    } counts[] = {{10.9, 10}, {1, 1}, {0, 0}, {0.3, 0}, {-0.5, 0}};
    for (const auto& n : counts) {
        char label[64];
        std::snprintf(label, sizeof label, "Rossler N = %g", n.N);
        t.value(label, "spiral_flow", generator_inputs({1, 2, 3}, 0.1, n.N, {0.2, 0.2, 5.7}),
                trajectory(RosslerField{0.2, 0.2, 5.7}, {1, 2, 3}, 0.1, n.rows));
    }
    t.value("Lorenz from first elements and real parts", "convection_flow",
            {complex_row({1, 2, 3}, {5, 5, 5}), row({0.01, 7}), row({20.5, -3}),
             [] {
                 Argument a = complex_row({10}, {1});
                 return a;
             }(),
             column({28, 0}), scalar(kBeta)},
            trajectory(LorenzField{10, 28, kBeta}, {1, 2, 3}, 0.01, 20));
    add_flow(t, "hardening Duffing with no output requested", "hard_spring_flow", {0, 0, 0}, 0.1,
             5, hardening, 0);

    // Refusals, each followed by calls that must still work.
    t.refusal("Lorenz with three inputs", "convection_flow",
              {row({1, 1, 1}), scalar(0.01), scalar(10)}, "notEnoughInputs");
    t.refusal("double-well Duffing with six inputs", "double_well_flow",
              generator_inputs({0, 0, 0}, 0.1, 5, {0.1, 1, 5}), "notEnoughInputs");
    t.refusal("hardening Duffing with six inputs", "hard_spring_flow",
              generator_inputs({1, 1, 1}, 0.01, 10, {1, 1, 1}), "notEnoughInputs");
    t.refusal("Chen with five inputs", "dual_convection_flow",
              generator_inputs({1, 1, 1}, 0.01, 10, {35, 3}), "notEnoughInputs");
    t.refusal("Rossler with no inputs", "spiral_flow", {}, "notEnoughInputs");
    t.refusal("Lorenz with two initial values", "convection_flow",
              generator_inputs({1, 1}, 0.01, 10, lorenz), "tooFewElements");
    t.refusal("Lorenz with two initial values, beta 3", "convection_flow",
              generator_inputs({1, 1}, 0.01, 10, {10, 28, 3}), "tooFewElements");
    for (double N : {kNaN, kInf, -kInf, 3e9, -3e9}) {
        char label[64];
        std::snprintf(label, sizeof label, "Lorenz N = %g", N);
        t.refusal(label, "convection_flow", generator_inputs({1, 1, 1}, 0.01, N, lorenz),
                  "notInteger");
    }
    t.refusal("Lorenz N = -1", "convection_flow", generator_inputs({1, 1, 1}, 0.01, -1, lorenz),
              "outOfRange");
    for (const char* kind : {"char", "int32", "cell", "function_handle"}) {
        std::vector<Argument> in = generator_inputs({1, 1, 1}, 0.01, 10, lorenz);
        in[0] = of_kind(kind, in[0]);
        if (in[0].kind == "function_handle") in[0] = matrix(1, 1, {1}, kind);
        t.refusal(std::string("Lorenz x0 of class ") + kind, "convection_flow", in, "notDouble");
    }
    {
        std::vector<Argument> in = generator_inputs({1, 1, 1}, 0.01, 10, lorenz);
        in[1] = empty();
        t.refusal("Lorenz h empty", "convection_flow", in, "emptyInput");
        in = generator_inputs({1, 1, 1}, 0.01, 10, lorenz);
        in[0] = of_kind("sparse", row({1, 1, 1}));
        t.refusal("Lorenz x0 sparse", "convection_flow", in, "notDouble");
    }
    add_flow(t, "Lorenz two rows after refusals", "convection_flow", {1, 1, 1}, 0.01, 2, lorenz);
}

void add_cc_cases(Table& t) {
    const std::vector<double> x = logistic(300);
    const struct {
        double m, r, t;
    } statistics[] = {{2, 0.2, 1}, {3, 0.35, 4}, {5, 0.1, 7}, {2.9, 0.2, 3.99}, {1, 0.3, 2}};
    for (const auto& s : statistics) {
        char label[96];
        std::snprintf(label, sizeof label, "S(m %g, r %g, t %g)", s.m, s.r, s.t);
        const auto m = static_cast<std::int32_t>(s.m);
        const auto tt = static_cast<std::int32_t>(s.t);
        const double r = s.r;
        t.value(label, "s_stat", {scalar(s.m), column(x), scalar(s.r), scalar(s.t)},
                single([=] { return cc_statistic_definition(m, x.data(), 300, r, tt); }));
        t.value(std::string("lagged ") + label, "s_stat_lagged",
                {scalar(s.m), column(x), scalar(s.r), scalar(s.t + 1), scalar(s.t)},
                single([=] {
                    return cc_statistic_lagged_definition(
                        x.data(), 300, static_cast<std::int32_t>(s.t + 1), m, r, tt);
                }));
    }
    const std::vector<double> ten = ramp(10);
    std::vector<double> wide = ten;
    wide.insert(wide.end(), 10, 100.0);  // a second column that must be ignored
    auto ramp_statistic = single([=] { return cc_statistic_definition(2, ten.data(), 10, 2, 2); });
    t.value("S of a column", "s_stat", {scalar(2), column(ten), scalar(2), scalar(2)},
            ramp_statistic);
    t.value("S of a row is one sample", "s_stat", {scalar(2), row(ten), scalar(2), scalar(2)},
            single([=] { return cc_statistic_definition(2, ten.data(), 1, 2, 2); }));
    t.value("S of a two-column matrix", "s_stat",
            {scalar(2), matrix(10, 2, wide), scalar(2), scalar(2)}, ramp_statistic);
    t.value("S of an empty row", "s_stat", {scalar(2), matrix(1, 0), scalar(2), scalar(2)},
            single([=] { return cc_statistic_definition(2, ten.data(), 0, 2, 2); }));
    t.value("S with an int32 t", "s_stat",
            {scalar(2), column(ten), scalar(2), of_kind("int32", scalar(2))}, ramp_statistic);
    t.value("lagged S of a ramp", "s_stat_lagged",
            {scalar(2), column(ten), scalar(2), scalar(3), scalar(2)},
            single([=] { return cc_statistic_lagged_definition(ten.data(), 10, 3, 2, 2, 2); }));
    const std::vector<double> forty = ramp(40);
    t.value("lagged S with t far beyond the series", "s_stat_lagged",
            {scalar(3), column(forty), scalar(2), scalar(1), scalar(2147483647.0)},
            single([=] {
                return cc_statistic_lagged_definition(forty.data(), 40, 1, 3, 2, 2147483647);
            }));

    const std::vector<double> x160 = logistic(160);
    t.value("S(m 3.5, r 0.25, t 4.9) of 160", "s_stat",
            {scalar(3.5), column(x160), scalar(0.25), scalar(4.9)},
            single([=] { return cc_statistic_definition(3, x160.data(), 160, 0.25, 4); }));
    t.value("lagged S(m 3, r 0.25, tau 2, t 3) of 160", "s_stat_lagged",
            {scalar(3), column(x160), scalar(0.25), scalar(2), scalar(3)},
            single([=] { return cc_statistic_lagged_definition(x160.data(), 160, 2, 3, 0.25, 3); }));
    t.value("C-C sweep T 5 of 160", "window_scan", {column(x160), scalar(5)}, sweep(x160, 5, 3),
            3);

    // The sweep's radii (sigma / 2 ... 2 sigma) and spread (largest minus
    // smallest S over the radii) on a series whose sigma is not a short
    // binary fraction.
    const std::vector<double> y = logistic(120);
    for (int nlhs : {3, 0, 1, 2}) {
        t.value("C-C sweep T 6.7 nlhs " + std::to_string(nlhs), "window_scan",
                {column(y), scalar(6.7)}, sweep(y, 6, nlhs), nlhs);
    }
    t.value("C-C sweep T 0", "window_scan", {column(y), scalar(0)}, sweep(y, 0, 3), 3);
    // Delays past the series leave no pair, and each curve is +0 there: the
    // definition's values for the first five delays, then zeros (walking
    // every empty subset of 200000 delays plainly would take hours).
    t.value("C-C sweep T far beyond the series", "window_scan", {column(ten), scalar(200000)},
            [=] {
                Outcome o = sweep(ten, 5, 3)();
                for (Matrix& m : o.outputs) {
                    m.rows = 200000;
                    m.values.resize(200000, 0.0);
                }
                return o;
            },
            3);
}

void add_analysis_cases(Table& t) {
    const std::vector<double> x500 = logistic(500);
    t.value("mutual information L 12.5 B 16.9", "lag_information",
            {column(x500), scalar(12.5), scalar(16.9)}, information(x500, 12, 16));
    t.value("mutual information L -1", "lag_information", {column(x500), scalar(-1), scalar(4)},
            information(x500, -1, 4));
    const std::vector<double> x400 = logistic(400);
    t.value("mutual information L 10 B 8 of 400", "lag_information",
            {column(x400), scalar(10), scalar(8)}, information(x400, 10, 8));
    t.value("mutual information of 0 1 0 1", "lag_information",
            {column({0, 1, 0, 1}), scalar(4), scalar(2)}, information({0, 1, 0, 1}, 4, 2));
    {
        // Values on the bin edges e_k = (k + 1) * width + min and one ulp
        // above them: an edge rounded any other way moves a value into the
        // neighbouring bin.
        const double min = -0.7, max = 2.3;
        const std::int32_t B = 7;
        const double width = (max - min) / static_cast<double>(B);
        std::vector<double> x = {min, max};
        for (std::int32_t k = 0; k + 1 < B; ++k) {
            const double edge = static_cast<double>(k + 1) * width + min;
            x.push_back(edge);
            x.push_back(std::nextafter(edge, kInf));
            x.push_back(std::nextafter(edge, -kInf));
        }
        std::vector<double> shuffled;  // a fixed irregular order
        for (std::size_t i = 0; i < x.size(); ++i) shuffled.push_back(x[(i * 7) % x.size()]);
        t.value("mutual information with values on the bin edges", "lag_information",
                {column(shuffled), scalar(4), scalar(B)}, information(shuffled, 4, B));
    }

    const std::vector<double> x200 = logistic(200);
    const std::vector<double> dims = {1, 2, 3.7};
    const std::vector<double> radii = {0.05, 0.1, 0.3, 1.0};
    t.value("correlation grid of columns", "pair_count_grid",
            {column(x200), scalar(2), column(dims), column(radii), scalar(5)},
            grid(x200, 2, {1, 2, 3}, radii, 5));
    t.value("correlation grid of rows", "pair_count_grid",
            {row(x200), scalar(2), row(dims), row(radii), scalar(5.5)},
            grid(x200, 2, {1, 2, 3}, radii, 5));
    t.value("correlation grid without radii", "pair_count_grid",
            {column(x200), scalar(2), column(dims), matrix(1, 0), scalar(5)},
            grid(x200, 2, {1, 2, 3}, {}, 5));
    t.value("correlation grid without dimensions", "pair_count_grid",
            {column(x200), scalar(2), matrix(0, 1), row({0.05, 0.1}), scalar(5)},
            grid(x200, 2, {}, {0.05, 0.1}, 5));
    t.value("correlation grid of 400 as a row", "pair_count_grid",
            {row(x400), scalar(2), row({1, 2, 3}), column({0.05, 0.1, 0.2, 0.4}), scalar(3)},
            grid(x400, 2, {1, 2, 3}, {0.05, 0.1, 0.2, 0.4}, 3));

    const std::vector<double> s = logistic(3000);
    const std::vector<double> edims = {2, 3, 4.9};
    t.value("entropy with five inputs", "divergence_entropy",
            {row(s), scalar(50.9), scalar(3), row(edims), scalar(20)},
            entropy(s, 50, 3, {2, 3, 4}, 20, 1));
    t.value("entropy with a window", "divergence_entropy",
            {column(s), scalar(50), scalar(3.5), column(edims), scalar(20), scalar(7.2)},
            entropy(s, 50, 3, {2, 3, 4}, 20, 7));
    t.value("entropy without dimensions", "divergence_entropy",
            {column(s), scalar(50), scalar(3), empty(), scalar(20)}, entropy(s, 50, 3, {}, 20, 1));
    const std::vector<double> s2000 = logistic(2000);
    t.value("entropy of 2000, tau 2, w 4", "divergence_entropy",
            {column(s2000), scalar(50), scalar(2), row({2, 3}), scalar(60), scalar(4)},
            entropy(s2000, 50, 2, {2, 3}, 60, 4));
    const std::vector<double> constant(50, 1.5);
    t.value("entropy reserve too small", "divergence_entropy",
            {column(constant), scalar(10), scalar(1), scalar(2), scalar(3)},
            entropy(constant, 10, 1, {2}, 3, 1));
    t.value("entropy after the error exit", "divergence_entropy",
            {column(x400), scalar(10), scalar(1), scalar(2), scalar(60)},
            entropy(x400, 10, 1, {2}, 60, 1));

    // Refusals: each argument a column, {} for [].
    const std::vector<double> x = ramp(20);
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
        {"s_stat", {{2}, ramp(10), {2}, {0}}, "outOfRange"},
        {"window_scan", {x}, "notEnoughInputs"},
        {"window_scan", {x, {-1}}, "outOfRange"},
        {"window_scan", {x, {4e9}}, "notInteger"},
        {"s_stat_lagged", {{2}, x, {1}, {-1}, {1}}, "outOfRange"},
        {"s_stat_lagged", {{2}, x, {1}, {1}, {0}}, "outOfRange"},
        {"s_stat_lagged", {{2}, x, {1}, {1}}, "notEnoughInputs"},
        {"lag_information", {x, {3}, {0}}, "outOfRange"},
        {"lag_information", {x, {3}, {46341}}, "outOfRange"},
        {"lag_information", {x, {-2}, {4}}, "outOfRange"},
        {"lag_information", {x, {3}}, "notEnoughInputs"},
        {"pair_count_grid", {x, {-1}, {1}, {0.1}, {1}}, "outOfRange"},
        {"pair_count_grid", {x, {1}, {1}, {0.1}, {-1}}, "outOfRange"},
        {"pair_count_grid", {x, {1}, {1, kNaN}, {0.1}, {1}}, "notInteger"},
        {"pair_count_grid", {x, {1}, {1}, {0.1}}, "notEnoughInputs"},
        {"divergence_entropy", {x, {10}, {0}, {2}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {0}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {2}, {11}, {1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}, {-1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}, {1}, {-1}}, "outOfRange"},
        {"divergence_entropy", {x, {10}, {1}, {2}}, "notEnoughInputs"},
    };
    int n = 0;
    for (const auto& r : refusals) {
        std::vector<Argument> in;
        for (const std::vector<double>& a : r.arguments) in.push_back(a.empty() ? empty() : column(a));
        t.refusal(std::string(r.plugin) + " refusal " + std::to_string(++n), r.plugin, in,
                  r.reason);
    }
    for (const char* plugin : {"s_stat", "window_scan", "lag_information", "pair_count_grid"}) {
        const bool series_first = std::string(plugin) != "s_stat";
        for (const char* kind : {"single", "cell", "char", "sparse"}) {
            std::vector<Argument> in;
            if (!series_first) in.push_back(scalar(2));
            in.push_back(of_kind(kind, column(ramp(10))));
            for (int j = 0; j < 4; ++j) in.push_back(scalar(1));
            t.refusal(std::string(plugin) + " series of class " + kind, plugin, in, "notDouble");
        }
    }
    t.refusal("S with a char t", "s_stat",
              {scalar(2), column(ramp(10)), scalar(2), of_kind("char", scalar(2))}, "notNumeric");
    // The file reader: refusals that need no file of the test's own (a
    // directory and a missing file are the same on every host).
    const auto text = [](const std::string& chars) {
        std::vector<double> codes(chars.begin(), chars.end());
        return matrix(1, codes.size(), codes, "char");
    };
    t.refusal("read_series without a file", "read_series", {}, "notEnoughInputs");
    t.refusal("read_series of a number", "read_series", {scalar(1)}, "notText");
    t.refusal("read_series of no file", "read_series", {text("no such series.txt")}, "noFile");
    t.refusal("read_series of a directory", "read_series", {text(".")}, "notRegularFile");
    t.refusal("read_series of a MAT-file", "read_series", {text("x.mat")}, "notText");
    t.refusal("read_series option without value", "read_series", {text("."), text("Column")},
              "badOption");
    t.refusal("read_series column 0", "read_series", {text("."), text("Column"), scalar(0)},
              "badOption");
    t.refusal("read_series unknown option", "read_series", {text("."), text("Rows"), scalar(1)},
              "badOption");
    t.refusal("S with a sparse t", "s_stat",
              {scalar(2), column(ramp(10)), scalar(2), of_kind("sparse", scalar(2))},
              "notNumeric");
}

// Small calls on quarter-step series (each value one byte of the fuzz
// encoding), the first seeds of each plug-in's fuzz target.
std::vector<double> quarter_steps(int n) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(((i * 37) % 29) * 0.25 - 3.0);
    return x;
}

void add_small_cases(Table& t) {
    for (const char* plugin : {"convection_flow", "dual_convection_flow", "spiral_flow"}) {
        const std::string name = plugin;
        add_flow(t, name + " small 1", name, {1, 1, 1}, 0.01, 20, {10, 28, 2.5});
        t.value(name + " small 2", name,
                {column({0.5, -1, 2}), scalar(0.05), scalar(3.5), scalar(0.25), scalar(0.25),
                 scalar(5.75)},
                flow_trajectory(name, {0.25, 0.25, 5.75}, {0.5, -1, 2}, 0.05, 3));
    }
    for (const char* plugin : {"double_well_flow", "hard_spring_flow"}) {
        const std::string name = plugin;
        add_flow(t, name + " small 1", name, {0.25, 0, 0}, 0.05, 20, {0.25, 1, 0.25, 1.25});
        t.value(name + " small 2", name,
                generator_inputs({1, 2, 3, 4, 5}, 0.1, 7, {0.5, 1, 5, 1.5}),
                flow_trajectory(name, {0.5, 1, 5, 1.5}, {1, 2, 3}, 0.1, 7));
    }

    const std::vector<double> q16 = quarter_steps(16), q20 = quarter_steps(20),
                              q24 = quarter_steps(24), q32 = quarter_steps(32);
    t.value("s_stat small 1", "s_stat", {scalar(2), column(q24), scalar(1.5), scalar(2)},
            single([=] { return cc_statistic_definition(2, q24.data(), 24, 1.5, 2); }));
    t.value("s_stat small 2", "s_stat", {scalar(3), column(q32), scalar(0.5), scalar(3)},
            single([=] { return cc_statistic_definition(3, q32.data(), 32, 0.5, 3); }));
    t.value("window_scan small 1", "window_scan", {column(q32), scalar(4)}, sweep(q32, 4, 1));
    t.value("window_scan small 2", "window_scan", {column(q20), scalar(3)}, sweep(q20, 3, 3), 3);
    t.value("s_stat_lagged small 1", "s_stat_lagged",
            {scalar(2), column(q24), scalar(1.5), scalar(2), scalar(2)},
            single([=] { return cc_statistic_lagged_definition(q24.data(), 24, 2, 2, 1.5, 2); }));
    t.value("s_stat_lagged small 2", "s_stat_lagged",
            {scalar(3), column(q32), scalar(0.75), scalar(1), scalar(3)},
            single([=] { return cc_statistic_lagged_definition(q32.data(), 32, 1, 3, 0.75, 3); }));
    t.value("lag_information small 1", "lag_information", {column(q32), scalar(5), scalar(8)},
            information(q32, 5, 8));
    t.value("lag_information small 2", "lag_information", {column(q16), scalar(-1), scalar(1)},
            information(q16, -1, 1));
    t.value("pair_count_grid small 1", "pair_count_grid",
            {column(q32), scalar(1), row({1, 2, 3}), row({0.25, 1}), scalar(1)},
            grid(q32, 1, {1, 2, 3}, {0.25, 1}, 1));
    t.value("pair_count_grid small 2", "pair_count_grid",
            {row(q24), scalar(2), column({2, 4}), matrix(1, 0), scalar(0)},
            grid(q24, 2, {2, 4}, {}, 0));
    t.value("divergence_entropy small 1", "divergence_entropy",
            {column(q32), scalar(10), scalar(1), row({2, 3}), scalar(3)},
            entropy(q32, 10, 1, {2, 3}, 3, 1));
    t.value("divergence_entropy small 2", "divergence_entropy",
            {row(q32), scalar(50), scalar(2), scalar(2), scalar(4), scalar(2)},
            entropy(q32, 50, 2, {2}, 4, 2));
}

// Both results of the nearest-neighbour analyses, from their definitions.
Definition false_neighbours(std::vector<double> x, std::int32_t tau, std::int32_t mmax,
                            std::int32_t w) {
    return [=] {
        std::vector<double> E1(mmax), E2(mmax);
        false_neighbour_scan_definition(E1.data(), E2.data(), x.data(),
                                        static_cast<std::int32_t>(x.size()), tau, mmax, w);
        return results({result(mmax, 1, E1), result(mmax, 1, E2)});
    };
}

Definition divergence(std::vector<double> x, std::int32_t tau, std::int32_t m, std::int32_t w,
                      std::int32_t K) {
    return [=] {
        std::vector<double> y(K + 1), count(K + 1);
        lyapunov_divergence_definition(y.data(), count.data(), x.data(),
                                       static_cast<std::int32_t>(x.size()), tau, m, w, K);
        return results({result(K + 1, 1, y), result(K + 1, 1, count)});
    };
}

void add_neighbour_cases(Table& t) {
    const std::vector<double> q24 = quarter_steps(24), q32 = quarter_steps(32);
    t.value("false_neighbour_scan small 1", "false_neighbour_scan",
            {column(q32), scalar(1), scalar(4), scalar(2)}, false_neighbours(q32, 1, 4, 2), 2);
    t.value("false_neighbour_scan small 2", "false_neighbour_scan",
            {row(q24), scalar(2), scalar(3), scalar(30)}, false_neighbours(q24, 2, 3, 30), 2);
    t.value("lyapunov_divergence small 1", "lyapunov_divergence",
            {column(q32), scalar(1), scalar(3), scalar(2), scalar(5)}, divergence(q32, 1, 3, 2, 5),
            2);
    t.value("lyapunov_divergence small 2", "lyapunov_divergence",
            {row(q24), scalar(2), scalar(2), scalar(1), scalar(30)}, divergence(q24, 2, 2, 1, 30),
            2);

    // Worked by hand in the core tests (ties, a repeated point).
    t.value("false neighbours with ties", "false_neighbour_scan",
            {row({0, 1, 2, 0, 5}), scalar(1), scalar(1), scalar(1)},
            false_neighbours({0, 1, 2, 0, 5}, 1, 1, 1), 2);
    t.value("divergence with a tie and a zero distance", "lyapunov_divergence",
            {column({1, 2, 5, 3, 3}), scalar(1), scalar(1), scalar(1), scalar(1)},
            divergence({1, 2, 5, 3, 3}, 1, 1, 1, 1), 2);

    const std::vector<double> x300 = logistic(300);
    t.value("false neighbours of 300, tau 2, mmax 6.5, w 9", "false_neighbour_scan",
            {row(x300), scalar(2), scalar(6.5), scalar(9)}, false_neighbours(x300, 2, 6, 9), 2);
    t.value("false neighbours, E1 only", "false_neighbour_scan",
            {column(x300), scalar(3), scalar(4), scalar(12)},
            [=] {
                Outcome o = false_neighbours(x300, 3, 4, 12)();
                o.outputs.resize(1);
                return o;
            });
    t.value("divergence of 300, m 3, w 5, K 12", "lyapunov_divergence",
            {column(x300), scalar(1), scalar(3), scalar(5), scalar(12)},
            divergence(x300, 1, 3, 5, 12), 2);
    t.value("divergence with K beyond the points", "lyapunov_divergence",
            {column(quarter_steps(20)), scalar(1), scalar(2), scalar(1), scalar(25)},
            divergence(quarter_steps(20), 1, 2, 1, 25), 2);
    t.value("divergence of a constant series", "lyapunov_divergence",
            {column(std::vector<double>(40, 1.5)), scalar(1), scalar(2), scalar(1), scalar(3)},
            divergence(std::vector<double>(40, 1.5), 1, 2, 1, 3), 2);

    const std::vector<double> x = ramp(20);
    t.refusal("false_neighbour_scan of a matrix", "false_neighbour_scan",
              {matrix(2, 3, ramp(6)), scalar(1), scalar(2), scalar(1)}, "notVector");
    t.refusal("false_neighbour_scan with tau 0", "false_neighbour_scan",
              {column(x), scalar(0), scalar(3), scalar(1)}, "outOfRange");
    t.refusal("false_neighbour_scan with three inputs", "false_neighbour_scan",
              {column(x), scalar(1), scalar(3)}, "notEnoughInputs");
    t.refusal("false_neighbour_scan of a single series", "false_neighbour_scan",
              {of_kind("single", column(x)), scalar(1), scalar(3), scalar(1)}, "notDouble");
    t.refusal("lyapunov_divergence of a NaN sample", "lyapunov_divergence",
              {column({1, 2, kNaN}), scalar(1), scalar(2), scalar(1), scalar(0)}, "notFinite");
    t.refusal("lyapunov_divergence with K -1", "lyapunov_divergence",
              {column(x), scalar(1), scalar(3), scalar(1), scalar(-1)}, "outOfRange");
    t.refusal("lyapunov_divergence with K + 1 past 32 bits", "lyapunov_divergence",
              {column(x), scalar(1), scalar(3), scalar(1), scalar(2147483647)}, "outOfRange");
    t.refusal("lyapunov_divergence with four inputs", "lyapunov_divergence",
              {column(x), scalar(1), scalar(3), scalar(1)}, "notEnoughInputs");
    t.refusal("lyapunov_divergence with w 0", "lyapunov_divergence",
              {column(x), scalar(1), scalar(3), scalar(0), scalar(4)}, "outOfRange");
}

// --- surrogate data ------------------------------------------------------

Definition surrogate_outcome(std::vector<double> x, std::int32_t n, SurrogateKind kind,
                             std::uint64_t seed, std::int32_t cap, int nlhs) {
    return [=] {
        const std::int32_t N = static_cast<std::int32_t>(x.size());
        std::vector<double> S(static_cast<std::size_t>(N) * n);
        std::vector<std::int32_t> counts(n);
        make_surrogates(S.data(), counts.data(), x.data(), N, kind, seed, 0, n, cap);
        std::vector<Matrix> out = {result(N, n, S)};
        if (nlhs > 1) out.push_back(result(1, n, std::vector<double>(counts.begin(), counts.end())));
        return results(out);
    };
}

std::vector<double> codes_of(const std::string& s) { return std::vector<double>(s.begin(), s.end()); }

Definition rank_outcome(std::vector<double> x, double t, std::vector<double> T) {
    return [=] {
        const RankTest r = rank_test(t, T.data(), static_cast<std::int32_t>(T.size()));
        const SurrogateCaveats c = surrogate_caveats(x.data(), static_cast<std::int32_t>(x.size()));
        std::string caveats;
        char line[512];
        if (end_mismatch_text(c, line, sizeof line)) caveats += line;
        if (non_stationarity_text(c, line, sizeof line)) caveats += (caveats.empty() ? "" : "\n") + std::string(line);
        const std::string verdict = r.verdict;
        return results({result(1, 1, {r.p}), result(1, 1, {r.rejected ? 1.0 : 0.0}),
                        result(1, verdict.size(), codes_of(verdict)),
                        result(1, caveats.size(), codes_of(caveats))});
    };
}

void add_surrogate_cases(Table& t) {
    const std::vector<double> x64 = logistic(64), x47 = logistic(47), x300 = logistic(300);
    t.value("iaaft surrogates of 64", "surrogates",
            {column(x64), scalar(3), text("iaaft"), scalar(5)},
            surrogate_outcome(x64, 3, SurrogateKind::iaaft, 5, kDefaultIterationCap, 2), 2);
    t.value("iaaft surrogates with a cap of 2", "surrogates",
            {row(x64), scalar(2), text("iaaft"), scalar(0), scalar(2)},
            surrogate_outcome(x64, 2, SurrogateKind::iaaft, 0, 2, 2), 2);
    t.value("phase surrogates of a prime length, kind in capitals", "surrogates",
            {column(x47), scalar(2), text("PHASE"), scalar(1)},
            surrogate_outcome(x47, 2, SurrogateKind::phase, 1, kDefaultIterationCap, 1));
    t.value("aaft surrogate with the largest seed", "surrogates",
            {column(x47), scalar(1), text("aaft"), scalar(9007199254740992.0)},
            surrogate_outcome(x47, 1, SurrogateKind::aaft, 9007199254740992ULL, kDefaultIterationCap, 2), 2);
    t.value("shuffled ramp", "surrogates", {row(ramp(10)), scalar(2), text("shuffle"), scalar(3)},
            surrogate_outcome(ramp(10), 2, SurrogateKind::shuffle, 3, kDefaultIterationCap, 1));
    const std::vector<double> saw = {0, 1, 2, 3, 0, 1, 2, 3, 0};
    t.value("time reversal asymmetry of a sawtooth", "time_reversal_asymmetry",
            {row(saw), scalar(1)}, single([=] { return time_reversal_asymmetry(saw.data(), 9, 1); }));
    t.value("time reversal asymmetry of 300 at tau 2", "time_reversal_asymmetry",
            {column(x300), scalar(2)}, single([=] { return time_reversal_asymmetry(x300.data(), 300, 2); }));
    t.value("prediction error of 300", "prediction_error",
            {column(x300), scalar(1), scalar(3), scalar(10)},
            single([=] { return prediction_error_definition(x300.data(), 300, 1, 3, 10, 1); }));
    t.value("prediction error 3 steps ahead", "prediction_error",
            {row(x300), scalar(2), scalar(2), scalar(0), scalar(3)},
            single([=] { return prediction_error_definition(x300.data(), 300, 2, 2, 0, 3); }));
    t.value("correlation sum at 0.1", "correlation_sum_at",
            {column(x300), scalar(1), scalar(2), scalar(0.1), scalar(5)},
            single([=] { return correlation_sum_at_definition(x300.data(), 300, 1, 2, 0.1, 5); }));
    std::vector<double> T(39);
    for (int k = 0; k < 39; ++k) T[k] = 0.01 * (k + 1);
    t.value("rank test rejecting, with both caveats", "surrogate_rank_test",
            {row(ramp(20)), scalar(0.5), column(T)}, rank_outcome(ramp(20), 0.5, T), 4);
    t.value("rank test not rejecting", "surrogate_rank_test",
            {column(x64), scalar(0.2), row(T)}, rank_outcome(x64, 0.2, T), 4);

    const std::vector<double> x = ramp(20);
    t.refusal("surrogates of an unknown kind", "surrogates",
              {column(x), scalar(2), text("fourier"), scalar(0)}, "unknownKind");
    t.refusal("surrogates with a numeric kind", "surrogates",
              {column(x), scalar(2), scalar(3), scalar(0)}, "unknownKind");
    t.refusal("surrogates of a constant series", "surrogates",
              {column(std::vector<double>(9, 2.5)), scalar(2), text("iaaft"), scalar(0)}, "constant");
    t.refusal("surrogates of one sample", "surrogates",
              {column({1.0}), scalar(2), text("iaaft"), scalar(0)}, "tooShort");
    t.refusal("surrogates, n 0", "surrogates", {column(x), scalar(0), text("phase"), scalar(0)},
              "outOfRange");
    t.refusal("surrogates with a fractional seed", "surrogates",
              {column(x), scalar(1), text("phase"), scalar(1.5)}, "badSeed");
    t.refusal("surrogates with a negative seed", "surrogates",
              {column(x), scalar(1), text("phase"), scalar(-1)}, "badSeed");
    t.refusal("surrogates with cap 0", "surrogates",
              {column(x), scalar(1), text("iaaft"), scalar(0), scalar(0)}, "outOfRange");
    t.refusal("surrogates of an Inf sample", "surrogates",
              {column({1, kInf, 2}), scalar(1), text("iaaft"), scalar(0)}, "notFinite");
    t.refusal("surrogates, 2^31 - 1 of them", "surrogates",
              {column(x300), scalar(2147483647), text("phase"), scalar(0)}, "outOfMemory", 2);
    t.refusal("surrogates with three inputs", "surrogates", {column(x), scalar(1), text("iaaft")},
              "notEnoughInputs");
    t.refusal("time_reversal_asymmetry of a series no longer than tau", "time_reversal_asymmetry",
              {column({1, 2, 3}), scalar(3)}, "tooShort");
    t.refusal("time_reversal_asymmetry of a constant series", "time_reversal_asymmetry",
              {column(std::vector<double>(5, 1.0)), scalar(1)}, "constant");
    t.refusal("time_reversal_asymmetry with tau 0", "time_reversal_asymmetry",
              {column(x), scalar(0)}, "outOfRange");
    t.refusal("prediction_error with too few points for w", "prediction_error",
              {column(x), scalar(1), scalar(3), scalar(17)}, "tooShort");
    t.refusal("prediction_error of a NaN sample", "prediction_error",
              {column({1, kNaN, 2, 3, 4}), scalar(1), scalar(1), scalar(0)}, "notFinite");
    t.refusal("prediction_error with h 0", "prediction_error",
              {column(x), scalar(1), scalar(1), scalar(0), scalar(0)}, "outOfRange");
    t.refusal("correlation_sum_at with a NaN radius", "correlation_sum_at",
              {column(x), scalar(1), scalar(2), scalar(kNaN), scalar(0)}, "badRadius");
    t.refusal("correlation_sum_at of too short a series", "correlation_sum_at",
              {column(x), scalar(5), scalar(4), scalar(1), scalar(5)}, "tooShort");
    t.refusal("time_reversal_asymmetry with one input", "time_reversal_asymmetry", {column(x)},
              "notEnoughInputs");
    t.refusal("prediction_error with three inputs", "prediction_error",
              {column(x), scalar(1), scalar(2)}, "notEnoughInputs");
    t.refusal("correlation_sum_at with four inputs", "correlation_sum_at",
              {column(x), scalar(1), scalar(2), scalar(0.5)}, "notEnoughInputs");
    t.refusal("surrogate_rank_test with two inputs", "surrogate_rank_test",
              {column(x), scalar(1)}, "notEnoughInputs");
    t.refusal("surrogate_rank_test with no surrogates", "surrogate_rank_test",
              {column(x), scalar(1), empty()}, "outOfRange");
    t.refusal("surrogate_rank_test of a constant series", "surrogate_rank_test",
              {column(std::vector<double>(6, 0.0)), scalar(1), column(T)}, "constant");
}

// Calls whose results alone pass any machine's memory, on a short series:
// refused before anything is obtained, not left to the allocator.
void add_memory_cases(Table& t) {
    const std::vector<double> x300 = logistic(300);
    t.refusal("window_scan of 2^31 - 1 delays", "window_scan",
              {column(x300), scalar(2147483647)}, "outOfMemory", 3);
    t.refusal("lyapunov_divergence of 2^31 - 2 steps", "lyapunov_divergence",
              {column(x300), scalar(1), scalar(2), scalar(1), scalar(2147483646)},
              "outOfMemory", 2);
    t.refusal("false_neighbour_scan of 2^31 - 1 dimensions", "false_neighbour_scan",
              {column(x300), scalar(1), scalar(2147483647), scalar(1)}, "outOfMemory", 2);
    t.refusal("lag_information of 2^31 - 2 lags", "lag_information",
              {column(x300), scalar(2147483646), scalar(16)}, "outOfMemory");
    t.refusal("Lorenz of 2^31 - 1 steps", "convection_flow",
              generator_inputs({1, 1, 1}, 0.01, 2147483647, {10, 28, 8.0 / 3.0}), "outOfMemory");
    t.refusal("estimate_delay over 2^31 - 1 bins", "estimate_delay",
              {column(x300), text("Bins"), scalar(2147483647)}, "outOfMemory");
}

Outcome defined_outcome(const Draft& d) {
    try {
        return d.definition();
    } catch (const CallFailed& failure) {
        Outcome o;
        o.raised = true;
        o.message = failure.message;
        return o;
    }
}

}  // namespace
}  // namespace phasekit::cases

int main(int argc, char** argv) {
    using namespace phasekit::cases;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PLUGIN_DIR|- OUT [OWN_LIBM_TABLE]\n", argv[0]);
        return 2;
    }
    const std::string plugin_dir = argv[1];
    std::vector<Case> own;
    if (argc == 4) {
        std::string error;
        if (!read_table(argv[3], &own, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    Table t;
    add_generator_cases(t);
    add_cc_cases(t);
    add_analysis_cases(t);
    add_small_cases(t);
    add_neighbour_cases(t);
    add_memory_cases(t);
    add_estimator_cases(t);
    add_file_cases(t);
    add_surrogate_cases(t);
    if (argc == 4 && own.size() != t.drafts().size()) {
        std::fprintf(stderr, "%s holds %zu cases, this table %zu\n", argv[3], own.size(),
                     t.drafts().size());
        return 1;
    }

    std::map<std::string, phasekit::standin::Plugin> loaded;
    std::FILE* file = std::fopen(argv[2], "w");
    if (file == nullptr) return 1;
    std::fprintf(file,
                 "# Plug-in calls and their outcomes, bit for bit (format: README.md).\n"
                 "# Written by write_table from the plain definitions; do not edit.\n");
    for (std::size_t i = 0; i < t.drafts().size(); ++i) {
        Draft& d = t.drafts()[i];
        if (d.definition) {
            d.c.expected = defined_outcome(d);
        } else if (plugin_dir != "-") {
            auto found = loaded.find(d.c.plugin);
            if (found == loaded.end()) {
                std::string error;
                phasekit::standin::Plugin p = phasekit::standin::load_plugin(
                    plugin_dir + "/" + d.c.plugin + ".mexa64", &error);
                if (p.entry == nullptr) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return 1;
                }
                found = loaded.emplace(d.c.plugin, p).first;
            }
            const Outcome o = call_plugin(found->second.entry, d.c, nullptr);
            if (!o.raised || o.identifier != d.c.expected.identifier) {
                std::fprintf(stderr, "%s: %s, expected [%s]\n", d.c.label.c_str(),
                             describe(o).c_str(), d.c.expected.identifier.c_str());
                return 1;
            }
            d.c.expected.message = lasting_message(o);
        }
        if (argc == 4) {
            if (own[i].label != d.c.label) {
                std::fprintf(stderr, "%s: case %zu is \"%s\"\n", argv[3], i, own[i].label.c_str());
                return 1;
            }
            if (d.definition && !same_outcome(own[i].expected, d.c.expected)) {
                d.c.has_win64 = true;
                d.c.win64 = own[i].expected;
            }
        }
        write_case(file, d.c);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
