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
#include "surrogates/discriminating_statistics.h"
#include "surrogates/rank_test.h"
#include "surrogates/surrogates.h"

namespace py = pybind11;
using namespace phasekit;
using binding::run_core;

namespace {

using Vector = py::array_t<double, py::array::c_style>;

std::int32_t length_of(const Vector& v) { return static_cast<std::int32_t>(v.size()); }

[[noreturn]] void refuse(const char* function, const char* reason, const std::string& message) {
    const std::string identifier = std::string("phasekit:") + function + ":" + reason;
    py::object error = py::module_::import("phasekit._errors").attr("ArgumentError")(message, identifier);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

void require(const char* function, domains::Range range, std::int32_t value, const char* name) {
    char message[160];
    if (domains::outside_range_message(range, value, name, message, sizeof message)) {
        refuse(function, "outOfRange", message);
    }
}

void require(const char* function, calls::Checked argument, std::int32_t value) {
    require(function, argument.range, value, argument.name);
}

void require_finite(const char* function, const Vector& x) {
    const double* v = x.data();
    for (py::ssize_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(v[i])) {
            refuse(function, "notFinite",
                   "x must be finite; element " + std::to_string(i) + " is " +
                       (std::isnan(v[i]) ? "nan" : (v[i] > 0 ? "inf" : "-inf")) + ".");
        }
    }
}

void require_varying(const char* function, const Vector& x) {
    const double* v = x.data();
    for (py::ssize_t i = 1; i < x.size(); ++i) {
        if (v[i] != v[0]) return;
    }
    refuse(function, "constant",
           "x is constant (" + std::to_string(x.size()) +
               " equal samples); a constant series has nothing to randomise or test.");
}

void require_length(const char* function, bool enough, const std::string& message) {
    if (!enough) refuse(function, "tooShort", message);
}

// Surrogates first ... end-1 as rows of an (end - first, n) array, and
// their iterations.
py::tuple surrogates_part(const Vector& x, const std::string& kind, std::uint64_t seed,
                          std::int32_t first, std::int32_t end, std::int32_t cap,
                          const py::object& progress) {
    const char* function = "surrogates";
    const std::int32_t k = surrogate_kind_of(kind.c_str());
    if (k < 0) {
        refuse(function, "unknownKind",
               "kind must be 'shuffle', 'phase', 'aaft' or 'iaaft'; got '" + kind + "'.");
    }
    if (seed > (std::uint64_t{1} << 53)) {
        refuse(function, "badSeed", "seed must be a whole number from 0 to 2^53; got " + std::to_string(seed) + ".");
    }
    require(function, domains::Range{0, domains::kNoHighest}, first, "first");
    require(function, domains::Range{first + 1, domains::kNoHighest}, end, "n");
    require(function, calls::surrogates::cap.range, cap, "max_iterations");
    require_finite(function, x);
    require_length(function, x.size() >= 2,
                   "x must hold at least 2 samples; it has " + std::to_string(x.size()) + ".");
    require_varying(function, x);
    const std::int32_t n = length_of(x);
    const std::int32_t count = end - first;
    binding::require_memory(function, surrogates_bytes(n, count));
    py::array_t<double> out({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(n)});
    py::array_t<std::int32_t> iterations(static_cast<py::ssize_t>(count));
    double* o = out.mutable_data();
    std::int32_t* it = iterations.mutable_data();
    // A C-ordered (count, n) array is the column-major n x count the core writes.
    run_core(progress, [&] {
        make_surrogates(o, it, x.data(), n, static_cast<SurrogateKind>(k), seed, first, end, cap);
    });
    return py::make_tuple(out, iterations);
}

double asymmetry(const Vector& x, std::int32_t tau) {
    const char* function = "time_reversal_asymmetry";
    require(function, calls::time_reversal_asymmetry::tau, tau);
    require_finite(function, x);
    require_length(function, x.size() > tau,
                   "x must hold more than tau = " + std::to_string(tau) + " samples; it has " +
                       std::to_string(x.size()) + ".");
    require_varying(function, x);
    double A = 0.0;
    run_core(py::none(), [&] { A = time_reversal_asymmetry(x.data(), length_of(x), tau); });
    return A;
}

double predict(const Vector& x, std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t h,
               const py::object& progress) {
    const char* function = "prediction_error";
    require(function, calls::prediction_error::tau, tau);
    require(function, calls::prediction_error::m, m);
    require(function, calls::prediction_error::w, w);
    require(function, calls::prediction_error::h, h);
    require_finite(function, x);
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
    if (!(r >= 0.0) || std::isinf(r)) {
        char message[120];
        std::snprintf(message, sizeof message, "r must be finite and at least 0; got %.17g.", r);
        refuse(function, "badRadius", message);
    }
    require_finite(function, x);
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

py::dict rank_test_binding(const Vector& x, double t, const Vector& T) {
    const char* function = "surrogate_rank_test";
    require(function, calls::surrogate_rank_test::ts_count.range, length_of(T), "len(T)");
    require_finite(function, x);
    require_length(function, x.size() >= 4,
                   "x must hold at least 4 samples; it has " + std::to_string(x.size()) + ".");
    require_varying(function, x);
    const RankTest test = rank_test(t, T.data(), length_of(T));
    const SurrogateCaveats c = surrogate_caveats(x.data(), length_of(x));
    py::list caveats;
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

// The text of the progress line of surrogates first ... end-1 of n samples.
std::string surrogates_line(const std::string& kind, std::int32_t first, std::int32_t end,
                            std::int32_t n) {
    const std::int32_t k = surrogate_kind_of(kind.c_str());
    if (k < 0) {
        refuse("surrogates", "unknownKind",
               "kind must be 'shuffle', 'phase', 'aaft' or 'iaaft'; got '" + kind + "'.");
    }
    char text[160];
    surrogates_line_text(text, sizeof text, "", static_cast<SurrogateKind>(k), first, end, n);
    return text;
}

}  // namespace

void register_surrogate_calls(py::module_& m) {
    m.attr("surrogate_default_iteration_cap") = kDefaultIterationCap;
    m.attr("fewest_surrogates_at_five_percent") = kFewestSurrogatesAtFivePercent;
    m.def("surrogates_part", &surrogates_part, py::arg("x").noconvert(), py::arg("kind"),
          py::arg("seed"), py::arg("first"), py::arg("end"), py::arg("cap"), py::arg("progress"));
    m.def("surrogates_line", &surrogates_line, py::arg("kind"), py::arg("first"), py::arg("end"),
          py::arg("n"));
    m.def("time_reversal_asymmetry", &asymmetry, py::arg("x").noconvert(), py::arg("tau"));
    m.def("prediction_error", &predict, py::arg("x").noconvert(), py::arg("tau"), py::arg("m"),
          py::arg("w"), py::arg("h"), py::arg("progress"));
    m.def("correlation_sum_at", &correlation_at, py::arg("x").noconvert(), py::arg("tau"),
          py::arg("m"), py::arg("r"), py::arg("w"), py::arg("progress"));
    m.def("surrogate_rank_test", &rank_test_binding, py::arg("x").noconvert(), py::arg("t"),
          py::arg("T").noconvert());
}
