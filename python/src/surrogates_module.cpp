// phasekit._core: the surrogate calls (phasekit/surrogates.py decodes the
// arguments; this file checks the domains as the plug-ins do, creates the
// results and calls the core with the GIL released).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "call_bridge.h"
#include "checks.h"
#include "common/workspace_libc.h"
#include "domains.h"
#include "random/counter_random.h"
#include "surrogates/discriminating_statistics.h"
#include "surrogates/rank_test.h"
#include "surrogates/surrogates.h"

namespace py = pybind11;
using namespace phasekit;
using binding::length_of;
using binding::refuse;
using binding::require;
using binding::require_finite;
using binding::require_span;
using binding::require_vector;
using binding::run_core;
using binding::Vector;

namespace {

// A series every statistic reads: one-dimensional and finite.
void require_series(const char* function, const Vector& x) {
    require_vector(function, x, "x");
    require_finite(function, x, "x");
}

// Refuses a series whose samples all equal the first one, returning at the first sample that
// differs. The test relies on require_series having run before, because a NaN compares unequal to
// everything and would pass as variation. An empty or one-sample x never enters the return branch
// and would be reported as constant, so callers check the length first to give the more fitting
// message.
void require_varying(const char* function, const Vector& x) {
    const double* v = x.data();
    for (py::ssize_t i = 1; i < x.size(); ++i) {
        if (v[i] != v[0]) return;
    }
    refuse(function, "constant",
           "x is constant (" + std::to_string(x.size()) +
               " equal samples); a constant series has nothing to randomise or test.");
}

// Callers work out the condition themselves, since each call has its own idea of enough samples.
// The message is built whether or not it is used, so its text must be valid for long series too.
void require_length(const char* function, bool enough, const std::string& message) {
    if (!enough) refuse(function, "tooShort", message);
}

// Surrogates first ... end-1 of the n of a call as rows of an
// (end - first, N) array, and their iterations.
py::tuple surrogates_part(const Vector& x, std::int32_t n, const std::string& kind,
                          std::uint64_t seed, std::int32_t first, std::int32_t end,
                          std::int32_t cap, const py::object& progress) {
    const char* function = "surrogates";
    // Scalar arguments are checked before x is scanned, so a bad kind or seed is reported without
    // reading the series. The order also decides which error a call with several faults gets.
    require(function, calls::surrogates::n, n);
    const std::int32_t k = surrogate_kind_of(kind.c_str());
    // A negative index marks a name the core doesn't know. Nothing below handles k < 0, so refuse
    // must not return here.
    if (k < 0) {
        // The core's names, in the plug-in's words: 'shuffle', 'phase', 'aaft' or 'iaaft'.
        std::string names;
        for (std::int32_t j = 0; j < kSurrogateKinds; ++j) {
            // The separator goes before each name but the first. With four kinds, j = 1 and 2 add
            // a comma and j = 3, the last, adds " or ".
            if (j > 0) names += j + 1 < kSurrogateKinds ? ", " : " or ";
            names += std::string("'") + surrogate_kind_name(static_cast<SurrogateKind>(j)) + "'";
        }
        refuse(function, "unknownKind", "kind must be " + names + "; got '" + kind + "'.");
    }
    // The seed arrives unsigned, so only the upper bound is left to test.
    if (seed > kLargestSeed) {
        refuse(function, "badSeed", "seed must be a whole number from 0 to 2^53; got " + std::to_string(seed) + ".");
    }
    // first and end must lie within 0 to n before end - first is used below to size the results.
    require_span(function, first, end, 0, n, "surrogates");
    require(function, calls::surrogates::cap.range, cap, "max_iterations");
    require_series(function, x);
    require_length(function, x.size() >= 2,
                   "x must hold at least 2 samples; it has " + std::to_string(x.size()) + ".");
    require_varying(function, x);
    const std::int32_t N = length_of(x);
    // Only the requested part is sized and allocated, not all n. With first = 10, end = 15 and
    // 1000 samples, out is 5 x 1000 and iterations has 5 entries. The memory need is checked
    // before either array is created.
    const std::int32_t count = end - first;
    binding::require_memory(function, surrogates_bytes(N, count));
    py::array_t<double> out({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(N)});
    py::array_t<std::int32_t> iterations(static_cast<py::ssize_t>(count));
    // Raw pointers are taken while the GIL is still held. The work inside run_core then touches
    // plain memory only and needs no Python objects.
    double* o = out.mutable_data();
    std::int32_t* it = iterations.mutable_data();
    // A C-ordered (count, n) array is the column-major n x count the core writes.
    run_core(progress, [&] {
        make_surrogates(o, it, x.data(), N, static_cast<SurrogateKind>(k), seed, first, end, cap);
    });
    return py::make_tuple(out, iterations);
}

// Takes no progress argument and passes none to run_core, unlike predict and correlation_at.
double asymmetry(const Vector& x, std::int32_t tau) {
    const char* function = "time_reversal_asymmetry";
    require(function, calls::time_reversal_asymmetry::tau, tau);
    require_series(function, x);
    // More than tau samples leave at least one pair that lies tau apart: tau = 3 needs 4 samples,
    // which pair sample 0 with sample 3.
    require_length(function, x.size() > tau,
                   "x must hold more than tau = " + std::to_string(tau) + " samples; it has " +
                       std::to_string(x.size()) + ".");
    require_varying(function, x);
    double A = 0.0;
    run_core(py::none(), [&] { A = time_reversal_asymmetry(x.data(), length_of(x), tau); });
    return A;
}

// Checks the four integers first, because the number of points to predict is derived from them,
// then compares that number with w.
double predict(const Vector& x, std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t h,
               const py::object& progress) {
    const char* function = "prediction_error";
    require(function, calls::prediction_error::tau, tau);
    require(function, calls::prediction_error::m, m);
    require(function, calls::prediction_error::w, w);
    require(function, calls::prediction_error::h, h);
    require_series(function, x);
    // With 100 samples, tau = 2, m = 3 and h = 1 there are 100 - 4 - 1 = 95 points, so w may be at
    // most 94. The count is kept in 64 bits and signed, so the comparison with w also works when
    // it is negative.
    const std::int64_t points = prediction_points(length_of(x), tau, m, h);
    require_length(function, points > w,
                   "x is too short: " + std::to_string(x.size()) + " samples give " +
                       std::to_string(points) +
                       " points to predict (N - (m-1)*tau - h), which must exceed w = " +
                       std::to_string(w) + ".");
    require_varying(function, x);
    binding::require_memory(function, prediction_error_bytes(length_of(x)));
    double E = 0.0;
    run_core(progress, [&] { E = prediction_error(x.data(), length_of(x), tau, m, w, h); });
    return E;
}

double correlation_at(const Vector& x, std::int32_t tau, std::int32_t m, double r, std::int32_t w,
                      const py::object& progress) {
    const char* function = "correlation_sum_at";
    require(function, calls::correlation_sum_at::tau, tau);
    require(function, calls::correlation_sum_at::m, m);
    require(function, calls::correlation_sum_at::w, w);
    // Written as a negated comparison so that NaN is refused as well: every comparison with NaN is
    // false, so r < 0.0 would let it through. Infinity passes the first test and needs the second.
    if (!(r >= 0.0) || std::isinf(r)) {
        char message[120];
        // %.17g prints enough digits to identify the double exactly, and the longest such number
        // still fits the buffer with the text around it.
        std::snprintf(message, sizeof message, "r must be finite and at least 0; got %.17g.", r);
        refuse(function, "badRadius", message);
    }
    require_series(function, x);
    // Both operands are widened before the product, since (m-1)*tau can exceed 32 bits for large
    // arguments. With 50 samples, tau = 10 and m = 4 the result is 50 - 30 = 20 vectors, so w may
    // be at most 19. A negative result fails the check below like any other short series.
    const std::int64_t vectors = static_cast<std::int64_t>(x.size()) - static_cast<std::int64_t>(m - 1) * tau;
    require_length(function, vectors > w,
                   "x is too short: " + std::to_string(x.size()) + " samples give " +
                       std::to_string(vectors) +
                       " delay vectors (N - (m-1)*tau), which must exceed w = " +
                       std::to_string(w) + ".");
    require_varying(function, x);
    binding::require_memory(function, correlation_sum_at_bytes(length_of(x), m));
    double C = 0.0;
    run_core(progress, [&] { C = correlation_sum_at(x.data(), length_of(x), tau, m, r, w); });
    return C;
}

// Ranks a statistic t already computed for x against the values T of its surrogates. The series
// itself is needed only for the caveats, which don't alter the test's figures.
py::dict rank_test_binding(const Vector& x, double t, const Vector& T) {
    const char* function = "surrogate_rank_test";
    require(function, calls::surrogate_rank_test::ts_count.range, length_of(T), "len(T)");
    require_series(function, x);
    require_length(function, x.size() >= 4,
                   "x must hold at least 4 samples; it has " + std::to_string(x.size()) + ".");
    require_varying(function, x);
    // Both core calls run directly rather than through run_core, so the GIL stays held for their
    // duration and there is no progress report.
    const RankTest test = rank_test(t, T.data(), length_of(T));
    const SurrogateCaveats c = surrogate_caveats(x.data(), length_of(x));
    py::list caveats;
    // One buffer serves both texts. Each is copied into a Python string before the next call
    // overwrites it. When neither function reports a text, caveats is an empty list, not None.
    char text[512];
    if (end_mismatch_text(c, text, sizeof text)) caveats.append(py::str(text));
    if (non_stationarity_text(c, text, sizeof text)) caveats.append(py::str(text));
    py::dict d;
    d["p"] = test.p;
    d["rejected"] = test.rejected;
    d["at_most"] = test.at_most;
    d["at_least"] = test.at_least;
    d["verdict"] = py::str(test.verdict);
    d["caveats"] = caveats;
    return d;
}

}  // namespace

void register_surrogate_calls(py::module_& m) {
    m.attr("surrogate_default_iteration_cap") = kDefaultIterationCap;
    m.attr("fewest_surrogates_at_five_percent") = kFewestSurrogatesAtFivePercent;
    m.attr("largest_seed") = kLargestSeed;
    // The names are stored in the order of the enum, so a name's position in the tuple is its
    // SurrogateKind value.
    py::tuple kinds(kSurrogateKinds);
    for (std::int32_t k = 0; k < kSurrogateKinds; ++k) {
        kinds[k] = py::str(surrogate_kind_name(static_cast<SurrogateKind>(k)));
    }
    m.attr("surrogate_kinds") = kinds;
    // noconvert makes pybind11 reject an x that would need conversion instead of quietly passing a
    // converted copy. The caller has to supply the right array type.
    m.def("surrogates_part", &surrogates_part, py::arg("x").noconvert(), py::arg("n"),
          py::arg("kind"), py::arg("seed"), py::arg("first"), py::arg("end"), py::arg("cap"),
          py::arg("progress"));
    m.def("time_reversal_asymmetry", &asymmetry, py::arg("x").noconvert(), py::arg("tau"));
    m.def("prediction_error", &predict, py::arg("x").noconvert(), py::arg("tau"), py::arg("m"),
          py::arg("w"), py::arg("h"), py::arg("progress"));
    m.def("correlation_sum_at", &correlation_at, py::arg("x").noconvert(), py::arg("tau"),
          py::arg("m"), py::arg("r"), py::arg("w"), py::arg("progress"));
    m.def("surrogate_rank_test", &rank_test_binding, py::arg("x").noconvert(), py::arg("t"),
          py::arg("T").noconvert());
}
