// phasekit._core: the numerical core for Python.
//
// The Python layer (phasekit/_calls.py) has already turned every argument
// into what the core reads: counts into Python ints within the 32-bit
// range, scalars into floats, series into C-contiguous float64 vectors.
// This module checks the domains (host/domains.h, the bounds the plug-ins
// apply), creates the results, and calls the same core entry points as the
// gateways with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cc/cc_statistic.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "domains.h"
#include "entropy/ml_entropy.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "mutual_info/average_mutual_information.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"

namespace py = pybind11;
using namespace phasekit;

namespace {

// Arrays the Python layer has made C-contiguous float64: accepted as they
// are, never converted or copied.
using Vector = py::array_t<double, py::array::c_style>;

std::int32_t length_of(const Vector& v) { return static_cast<std::int32_t>(v.size()); }

// Raises an exception object made from one of phasekit._errors' classes.
[[noreturn]] void raise_instance(const py::object& instance) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
    throw py::error_already_set();
}

py::object error_class(const char* name) {
    return py::module_::import("phasekit._errors").attr(name);
}

[[noreturn]] void refuse(const char* function, const char* reason, const std::string& message) {
    const std::string identifier = std::string("phasekit:") + function + ":" + reason;
    raise_instance(error_class("ArgumentError")(message, identifier));
}

void require(const char* function, domains::Range range, std::int32_t value, const char* name) {
    char message[160];
    if (domains::outside_range_message(range, value, name, message, sizeof message)) {
        refuse(function, "outOfRange", message);
    }
}

// A list of dimensions decoded to the 32-bit integers the core reads: every
// entry an integer (the Python layer allows integral floats) within the
// 32-bit range and within `range`, all checked before the list is made.
std::vector<std::int32_t> dimension_list(const char* function, domains::Range range,
                                         const Vector& list, const char* name) {
    const double* entry = list.data();
    for (py::ssize_t j = 0; j < list.size(); ++j) {
        const double value = entry[j];
        // NaN fails the comparisons; infinities fail the range.
        const bool integral = value >= -2147483648.0 && value <= 2147483647.0 &&
                              value == std::trunc(value);
        if (integral && value >= range.lowest && value <= range.highest) continue;
        const std::string entry_name = std::string(name) + "[" + std::to_string(j) + "]";
        if (!integral) {
            char message[160];
            std::snprintf(message, sizeof message,
                          "%s must be an integer within the 32-bit range; got %.17g.",
                          entry_name.c_str(), value);
            refuse(function, "notInteger", message);
        }
        require(function, range, static_cast<std::int32_t>(value), entry_name.c_str());
    }
    return std::vector<std::int32_t>(entry, entry + list.size());
}

// Between blocks of work the core polls; at most every 50 ms the handler
// takes the GIL, runs Python's signal handlers (Ctrl-C raises
// KeyboardInterrupt there) and reports progress. A pending Python error
// ends the call: the core releases its blocks and throws CallInterrupted.
struct PollContext {
    PyObject* progress;  // callable(fraction) or None, borrowed
    std::chrono::steady_clock::time_point next;
};

bool poll_from_python(void* context, double progress) {
    auto* poll = static_cast<PollContext*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now < poll->next) return false;
    poll->next = now + std::chrono::milliseconds(50);
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) return true;
    if (poll->progress != Py_None) {
        PyObject* answer = PyObject_CallFunction(poll->progress, "d", progress);
        if (answer == nullptr) return true;
        Py_DECREF(answer);
    }
    return false;
}

// Runs one core call with the GIL released and turns its error exits into
// Python exceptions: the entropy's end-reserve failure into
// ReserveTooSmallError, an allocation failure into MemoryError.
template <class Compute>
void run_core(const py::object& progress, Compute&& compute) {
    std::string failure;
    bool failed = false;
    bool interrupted = false;
    PollContext poll{progress.ptr(), std::chrono::steady_clock::now() +
                                         std::chrono::milliseconds(50)};
    set_poll_handler(poll_from_python, &poll);
    {
        py::gil_scoped_release released;
        try {
            compute();
        } catch (CallFailed& e) {
            failed = true;
            failure = std::move(e.message);
        } catch (CallInterrupted&) {
            interrupted = true;
        }
    }
    set_poll_handler(nullptr, nullptr);
    if (interrupted) throw py::error_already_set();  // the error the handler left pending
    if (!failed) return;
    if (failure == ml_entropy_reserve_message) {
        raise_instance(error_class("ReserveTooSmallError")(py::bytes(failure)));
    }
    if (failure == "out of memory") throw std::bad_alloc();
    throw std::runtime_error(failure);
}

py::array_t<double> column(std::int32_t length) {
    return py::array_t<double>(static_cast<py::ssize_t>(length));
}

// An n x k result stored column-major, as the core writes it.
py::array_t<double, py::array::f_style> matrix(std::int32_t rows, std::int32_t columns) {
    return py::array_t<double, py::array::f_style>(
        {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
}

template <class FlowField>
py::array trajectory(const char* function, const Vector& x0, double h, std::int32_t N,
                     const FlowField& field, const py::object& progress) {
    if (x0.size() != kFlowDimension) {
        refuse(function, x0.size() < kFlowDimension ? "tooFewElements" : "tooManyElements",
               "x0 must hold the three coordinates of the state.");
    }
    require(function, domains::kTrajectoryRows, N, "N");
    double state[kFlowDimension];
    std::memcpy(state, x0.data(), sizeof state);  // the caller's x0 stays as it is
    auto T = matrix(N, kFlowDimension);
    double* out = T.mutable_data();
    run_core(progress, [&] { rk4_integrate(state, kFlowDimension, h, N, out, field); });
    return std::move(T);
}

template <class FlowField>
void define_flow(py::module_& m, const char* function) {
    m.def(
        function,
        [function](const Vector& x0, double h, std::int32_t N, double p1, double p2, double p3,
                   const py::object& progress) {
            return trajectory(function, x0, h, N, FlowField{p1, p2, p3}, progress);
        },
        py::arg("x0").noconvert(), py::arg("h"), py::arg("N"), py::arg("p1"), py::arg("p2"),
        py::arg("p3"), py::arg("progress"));
}

template <class FlowField>
void define_forced_flow(py::module_& m, const char* function) {
    m.def(
        function,
        [function](const Vector& x0, double h, std::int32_t N, double p1, double p2, double p3,
                   double p4, const py::object& progress) {
            return trajectory(function, x0, h, N, FlowField{p1, p2, p3, p4}, progress);
        },
        py::arg("x0").noconvert(), py::arg("h"), py::arg("N"), py::arg("p1"), py::arg("p2"),
        py::arg("p3"), py::arg("p4"), py::arg("progress"));
}

double s_stat(std::int32_t m, const Vector& x, double r, std::int32_t t,
              const py::object& progress) {
    require("s_stat", domains::kSubsetCount, t, "t");
    double S = 0.0;
    run_core(progress, [&] { S = cc_statistic(m, x.data(), length_of(x), r, t); });
    return S;
}

double s_stat_lagged(std::int32_t m, const Vector& x, double r, std::int32_t tau,
                     std::int32_t t, const py::object& progress) {
    require("s_stat_lagged", domains::kStatisticDelay, tau, "tau");
    require("s_stat_lagged", domains::kSubsetCount, t, "t");
    double S = 0.0;
    run_core(progress,
             [&] { S = cc_statistic_lagged(x.data(), length_of(x), tau, m, r, t); });
    return S;
}

py::tuple window_scan(const Vector& x, std::int32_t T, const py::object& progress) {
    require("window_scan", domains::kLargestDelay, T, "T");
    auto mean = column(T), spread = column(T), corrected = column(T);
    double* mean_out = mean.mutable_data();
    double* spread_out = spread.mutable_data();
    double* corrected_out = corrected.mutable_data();
    run_core(progress, [&] {
        cc_sweep(mean_out, spread_out, corrected_out, x.data(), length_of(x), T);
    });
    return py::make_tuple(mean, spread, corrected);
}

py::array lag_information(const Vector& x, std::int32_t L, std::int32_t B,
                          const py::object& progress) {
    require("lag_information", domains::kLargestLag, L, "L");
    require("lag_information", domains::kBins, B, "B");
    auto I = column(L + 1);
    double* out = I.mutable_data();
    run_core(progress, [&] {
        average_mutual_information(out, Series{x.data(), length_of(x)}, L, B);
    });
    return std::move(I);
}

py::array pair_count_grid(const Vector& x, std::int32_t tau, const Vector& dims,
                          const Vector& radii, std::int32_t w, const py::object& progress) {
    require("pair_count_grid", domains::kGridDelay, tau, "tau");
    require("pair_count_grid", domains::kGridWindow, w, "w");
    const auto m = dimension_list("pair_count_grid", domains::kGridDimension, dims, "dims");
    auto C = matrix(length_of(dims), length_of(radii));
    double* out = C.mutable_data();
    run_core(progress, [&] {
        correlation_grid(out, Series{x.data(), length_of(x)}, tau, m.data(), length_of(dims),
                         radii.data(), length_of(radii), w);
    });
    return std::move(C);
}

py::array divergence_entropy(const Vector& x, std::int32_t fs, std::int32_t tau,
                             const Vector& dims, std::int32_t bmax, std::int32_t w,
                             const py::object& progress) {
    const char* function = "divergence_entropy";
    require(function, domains::kThinning, tau, "tau");
    require(function, domains::kReserve, bmax, "bmax");
    require(function, domains::kEntropyWindow, w, "w");
    const auto m = dimension_list(
        function, domains::entropy_dimension(thinned_length(length_of(x), tau)), dims, "dims");
    auto K = column(length_of(dims));
    double* out = K.mutable_data();
    run_core(progress, [&] {
        ml_entropy_over_dimensions(out, x.data(), length_of(x), fs, tau, m.data(),
                                   length_of(dims), bmax, w);
    });
    return std::move(K);
}

// The nearest-neighbour calls take finite series only.
void require_finite(const char* function, const Vector& x, const char* name) {
    const double* value = x.data();
    for (py::ssize_t i = 0; i < x.size(); ++i) {
        if (std::isfinite(value[i])) continue;
        char message[160];
        std::snprintf(message, sizeof message, "%s must be finite; %s[%lld] is %s.", name, name,
                      static_cast<long long>(i),
                      std::isnan(value[i]) ? "NaN" : (value[i] > 0 ? "inf" : "-inf"));
        refuse(function, "notFinite", message);
    }
}

py::tuple false_neighbour_scan_binding(const Vector& x, std::int32_t tau, std::int32_t mmax,
                               std::int32_t w, const py::object& progress) {
    const char* function = "false_neighbour_scan";
    require_finite(function, x, "x");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, mmax, "mmax");
    require(function, domains::kNeighbourWindow, w, "w");
    auto E1 = column(mmax), E2 = column(mmax);
    double* E1_out = E1.mutable_data();
    double* E2_out = E2.mutable_data();
    run_core(progress, [&] {
        phasekit::false_neighbour_scan(E1_out, E2_out, x.data(), length_of(x), tau, mmax, w);
    });
    return py::make_tuple(E1, E2);
}

py::tuple lyapunov_divergence_binding(const Vector& x, std::int32_t tau, std::int32_t m,
                              std::int32_t w, std::int32_t K, const py::object& progress) {
    const char* function = "lyapunov_divergence";
    require_finite(function, x, "x");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, m, "m");
    require(function, domains::kNeighbourWindow, w, "w");
    require(function, domains::kDivergenceSteps, K, "K");
    auto y = column(K + 1), count = column(K + 1);
    double* y_out = y.mutable_data();
    double* count_out = count.mutable_data();
    run_core(progress, [&] {
        phasekit::lyapunov_divergence(y_out, count_out, x.data(), length_of(x), tau, m, w, K);
    });
    return py::make_tuple(y, count);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The numerical core of phasekit; call it through the phasekit package.";
    m.attr("entropy_default_window") = domains::kEntropyDefaultWindow;
    define_flow<LorenzField>(m, "convection_flow");
    define_flow<ChenField>(m, "dual_convection_flow");
    define_flow<RosslerField>(m, "spiral_flow");
    define_forced_flow<DoubleWellDuffingField>(m, "double_well_flow");
    define_forced_flow<HardeningDuffingField>(m, "hard_spring_flow");
    m.def("s_stat", &s_stat, py::arg("m"), py::arg("x").noconvert(), py::arg("r"),
          py::arg("t"), py::arg("progress"));
    m.def("s_stat_lagged", &s_stat_lagged, py::arg("m"), py::arg("x").noconvert(),
          py::arg("r"), py::arg("tau"), py::arg("t"), py::arg("progress"));
    m.def("window_scan", &window_scan, py::arg("x").noconvert(), py::arg("T"),
          py::arg("progress"));
    m.def("lag_information", &lag_information, py::arg("x").noconvert(), py::arg("L"),
          py::arg("B"), py::arg("progress"));
    m.def("pair_count_grid", &pair_count_grid, py::arg("x").noconvert(), py::arg("tau"),
          py::arg("dims").noconvert(), py::arg("radii").noconvert(), py::arg("w"),
          py::arg("progress"));
    m.def("divergence_entropy", &divergence_entropy, py::arg("x").noconvert(), py::arg("fs"),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("bmax"), py::arg("w"),
          py::arg("progress"));
    m.def("false_neighbour_scan", &false_neighbour_scan_binding, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("mmax"), py::arg("w"), py::arg("progress"));
    m.def("lyapunov_divergence", &lyapunov_divergence_binding, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"), py::arg("progress"));
    // The address the core is given for an array: the caller's own buffer
    // when it already is C-contiguous float64.
    m.def("data_address", [](const Vector& v) {
        return reinterpret_cast<std::uintptr_t>(v.data());
    }, py::arg("array").noconvert());
    // Working-memory blocks the calling thread still holds: 0 between calls,
    // also after a call that failed or was interrupted.
    m.def("blocks_outstanding", [] { return work_blocks_outstanding(); });
}
