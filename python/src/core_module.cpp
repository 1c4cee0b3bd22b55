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

#include <algorithm>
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
#include "neighbours/nearest_neighbour.h"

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

// The calls in parts (core/README.md): integer counts over a range of lags
// (or diagonals), which the Python layer adds up and finishes, so that any
// split among threads or machines gives the whole call's bits. Each part
// checks the arguments as the whole call does and runs with the GIL
// released.
using Counts = py::array_t<std::int64_t, py::array::c_style>;

Counts counts_of(std::int64_t length) {
    Counts counts(static_cast<py::ssize_t>(length < 0 ? 0 : length));
    std::memset(counts.mutable_data(), 0, static_cast<std::size_t>(counts.size()) * 8);
    return counts;
}

LagRange lag_range(std::int64_t first, std::int64_t end) { return LagRange{first, end}; }

Counts pair_count_grid_part(const Vector& x, std::int32_t tau, const Vector& dims,
                            const Vector& radii, std::int32_t w, std::int64_t first,
                            std::int64_t end, const py::object& progress) {
    require("pair_count_grid", domains::kGridDelay, tau, "tau");
    require("pair_count_grid", domains::kGridWindow, w, "w");
    const auto m = dimension_list("pair_count_grid", domains::kGridDimension, dims, "dims");
    Counts far = counts_of(static_cast<std::int64_t>(dims.size()) * radii.size());
    std::int64_t* out = far.mutable_data();
    run_core(progress, [&] {
        correlation_grid_far_counts(out, Series{x.data(), length_of(x)}, tau, m.data(),
                                    length_of(dims), radii.data(), length_of(radii), w,
                                    lag_range(first, end));
    });
    return far;
}

py::array pair_count_grid_finish(const Counts& far, std::int32_t N, std::int32_t tau,
                                 const Vector& dims, std::int32_t k, std::int32_t w) {
    const auto m = dimension_list("pair_count_grid", domains::kGridDimension, dims, "dims");
    auto C = matrix(length_of(dims), k);
    correlation_grid_from_far_counts(C.mutable_data(), far.data(), N, tau, m.data(),
                                     length_of(dims), k, w);
    return std::move(C);
}

Counts s_stat_part(std::int32_t m, const Vector& x, double r, std::int32_t t,
                   std::int64_t first, std::int64_t end, const py::object& progress) {
    require("s_stat", domains::kSubsetCount, t, "t");
    Counts far = counts_of(cc_statistic_count_length(length_of(x), t));
    std::int64_t* out = far.mutable_data();
    run_core(progress, [&] {
        cc_statistic_far_counts(out, m, x.data(), length_of(x), r, t, lag_range(first, end));
    });
    return far;
}

Counts s_stat_lagged_part(std::int32_t m, const Vector& x, double r, std::int32_t tau,
                          std::int32_t t, std::int64_t first, std::int64_t end,
                          const py::object& progress) {
    require("s_stat_lagged", domains::kStatisticDelay, tau, "tau");
    require("s_stat_lagged", domains::kSubsetCount, t, "t");
    Counts far = counts_of(cc_statistic_count_length(length_of(x), t));
    std::int64_t* out = far.mutable_data();
    run_core(progress, [&] {
        cc_statistic_lagged_far_counts(out, x.data(), length_of(x), tau, m, r, t,
                                       lag_range(first, end));
    });
    return far;
}

Counts window_scan_part(const Vector& x, std::int32_t T, std::int32_t t, std::int64_t first,
                        std::int64_t end, const py::object& progress) {
    require("window_scan", domains::kLargestDelay, T, "T");
    Counts far = counts_of(cc_sweep_count_length(length_of(x), t));
    std::int64_t* out = far.mutable_data();
    run_core(progress,
             [&] { cc_sweep_far_counts(out, x.data(), length_of(x), t, lag_range(first, end)); });
    return far;
}

py::tuple window_scan_row(const Counts& far, std::int32_t N, std::int32_t t) {
    double row[3];
    cc_sweep_row_from_far_counts(row, far.data(), N, t);
    return py::make_tuple(row[0], row[1], row[2]);
}

py::array lag_information_part(const Vector& x, std::int32_t L, std::int32_t first,
                               std::int32_t end, std::int32_t B, const py::object& progress) {
    require("lag_information", domains::kLargestLag, L, "L");
    require("lag_information", domains::kBins, B, "B");
    auto I = column(end > first ? end - first : 0);
    double* out = I.mutable_data();
    run_core(progress, [&] {
        average_mutual_information_lags(out, Series{x.data(), length_of(x)}, first, end, B);
    });
    return std::move(I);
}

Counts divergence_entropy_part(const Vector& x, std::int32_t tau, const Vector& dims,
                               std::int32_t bmax, std::int32_t w, std::int64_t first,
                               std::int64_t end, const py::object& progress) {
    const char* function = "divergence_entropy";
    require(function, domains::kThinning, tau, "tau");
    require(function, domains::kReserve, bmax, "bmax");
    require(function, domains::kEntropyWindow, w, "w");
    dimension_list(function, domains::entropy_dimension(thinned_length(length_of(x), tau)), dims,
                   "dims");  // refused before any work, as by the whole call
    Counts counts = counts_of(ml_entropy_count_length(length_of(x), tau));
    std::int64_t* out = counts.mutable_data();
    run_core(progress, [&] {
        ml_entropy_run_counts(out, x.data(), length_of(x), tau, bmax, w, lag_range(first, end));
    });
    return counts;
}

py::array divergence_entropy_finish(const Counts& counts, const Vector& x, std::int32_t fs,
                                    std::int32_t tau, const Vector& dims, std::int32_t bmax,
                                    std::int32_t w) {
    const char* function = "divergence_entropy";
    const auto m = dimension_list(
        function, domains::entropy_dimension(thinned_length(length_of(x), tau)), dims, "dims");
    auto K = column(length_of(dims));
    double* out = K.mutable_data();
    run_core(py::none(), [&] {
        ml_entropy_from_run_counts(out, counts.data(), x.data(), length_of(x), fs, tau, m.data(),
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

// The checks of the whole calls, also made before a call is split.
void false_neighbour_scan_check(const Vector& x, std::int32_t tau, std::int32_t mmax,
                                std::int32_t w) {
    const char* function = "false_neighbour_scan";
    require_finite(function, x, "x");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, mmax, "mmax");
    require(function, domains::kNeighbourWindow, w, "w");
}

void lyapunov_divergence_check(const Vector& x, std::int32_t tau, std::int32_t m, std::int32_t w,
                               std::int32_t K) {
    const char* function = "lyapunov_divergence";
    require_finite(function, x, "x");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, m, "m");
    require(function, domains::kNeighbourWindow, w, "w");
    require(function, domains::kDivergenceSteps, K, "K");
}

py::tuple false_neighbour_scan_binding(const Vector& x, std::int32_t tau, std::int32_t mmax,
                                       std::int32_t w, const py::object& progress) {
    false_neighbour_scan_check(x, tau, mmax, w);
    auto E1 = column(mmax), E2 = column(mmax);
    double* E1_out = E1.mutable_data();
    double* E2_out = E2.mutable_data();
    run_core(progress, [&] {
        phasekit::false_neighbour_scan(E1_out, E2_out, x.data(), length_of(x), tau, mmax, w);
    });
    return py::make_tuple(E1, E2);
}

py::tuple lyapunov_divergence_binding(const Vector& x, std::int32_t tau, std::int32_t m,
                                      std::int32_t w, std::int32_t K,
                                      const py::object& progress) {
    lyapunov_divergence_check(x, tau, m, w, K);
    auto y = column(K + 1), count = column(K + 1);
    double* y_out = y.mutable_data();
    double* count_out = count.mutable_data();
    run_core(progress, [&] {
        phasekit::lyapunov_divergence(y_out, count_out, x.data(), length_of(x), tau, m, w, K);
    });
    return py::make_tuple(y, count);
}

// The nearest neighbours in parts (phasekit/_parts.py): the search tree of
// `points` delay vectors of dimension d built in parts and queried in
// parts, then the calls finished from the neighbour lists. The arguments
// are those the plans pass; these checks keep every access within the
// arrays given.
using Indices = py::array_t<std::int32_t, py::array::c_style>;

// Zeroed, or left for the core to fill whole (without the GIL).
Indices indices(std::int64_t length, bool zeroed = true) {
    Indices list(static_cast<py::ssize_t>(length < 0 ? 0 : length));
    if (zeroed) std::memset(list.mutable_data(), 0, static_cast<std::size_t>(list.size()) * 4);
    return list;
}

void require_tree_shape(const Vector& x, std::int32_t points, std::int32_t tau, std::int32_t d) {
    if (points < 0 || tau < 1 || d < 1 ||
        points + static_cast<std::int64_t>(d - 1) * tau > x.size()) {
        throw py::value_error("the tree's points do not fit the series");
    }
}

void require_tree(const Indices& order, const Indices& axis, const Vector& split,
                  std::int32_t points) {
    if (order.size() != points || axis.size() != points || split.size() != points) {
        throw py::value_error("the tree's arrays must hold one entry for each point");
    }
}

py::tuple neighbour_tree_top_binding(const Vector& x, std::int32_t points, std::int32_t tau,
                                     std::int32_t d, std::int32_t levels,
                                     const py::object& progress) {
    require_tree_shape(x, points, tau, d);
    Indices order = indices(points, false), axis = indices(points, false);
    Vector split(static_cast<py::ssize_t>(points));
    std::int32_t* order_out = order.mutable_data();
    std::int32_t* axis_out = axis.mutable_data();
    double* split_out = split.mutable_data();
    run_core(progress, [&] {
        // The entries no node sets are zero, so that equal trees are equal arrays.
        std::memset(axis_out, 0, static_cast<std::size_t>(points) * sizeof(std::int32_t));
        std::memset(split_out, 0, static_cast<std::size_t>(points) * sizeof(double));
        neighbour_tree_top(order_out, axis_out, split_out, x.data(), points, tau, d, levels);
    });
    return py::make_tuple(order, axis, split);
}

Indices neighbour_subtree_cuts_binding(std::int32_t points, std::int32_t levels) {
    if (points < 0) throw py::value_error("points must be at least 0");
    const std::int32_t most = levels >= 30 ? points : std::min<std::int32_t>(points, 1 << std::max(levels, 0));
    Indices cuts = indices(static_cast<std::int64_t>(most) + 1);
    const std::int32_t subtrees = neighbour_subtree_cuts(cuts.mutable_data(), points, levels);
    cuts.resize({static_cast<py::ssize_t>(subtrees) + 1});
    return cuts;
}

py::tuple neighbour_tree_below_binding(const Vector& x, std::int32_t points, std::int32_t tau,
                                       std::int32_t d, std::int32_t levels, const Indices& order,
                                       const Indices& axis, const Vector& split,
                                       std::int32_t first, std::int32_t end,
                                       std::int32_t depth, const py::object& progress) {
    require_tree_shape(x, points, tau, d);
    require_tree(order, axis, split, points);
    if (first < 0 || end < first || end > points) throw py::value_error("not a range of the tree");
    const std::size_t length = static_cast<std::size_t>(end - first);
    Indices order_part = indices(end - first, false), axis_part = indices(end - first, false);
    Vector split_part(static_cast<py::ssize_t>(length));
    std::int32_t* order_out = order_part.mutable_data();
    std::int32_t* axis_out = axis_part.mutable_data();
    double* split_out = split_part.mutable_data();
    bool is_order = true;
    run_core(progress, [&] {  // the copies too without the GIL
        std::memcpy(order_out, order.data() + first, length * sizeof(std::int32_t));
        std::memcpy(axis_out, axis.data() + first, length * sizeof(std::int32_t));
        std::memcpy(split_out, split.data() + first, length * sizeof(double));
        for (std::size_t p = 0; p < length; ++p) {
            if (order_out[p] < 0 || order_out[p] >= points) is_order = false;
        }
        if (is_order) {
            neighbour_tree_below(order_out, axis_out, split_out, x.data(), points, tau, d,
                                 levels, first, end, depth);
        }
    });
    if (!is_order) throw py::value_error("not a tree's order");
    return py::make_tuple(order_part, axis_part, split_part);
}

Indices nearest_neighbours_part(const Vector& x, std::int32_t points, std::int32_t tau,
                                std::int32_t d, std::int32_t w, const Indices& order,
                                const Indices& axis, const Vector& split, std::int32_t first,
                                std::int32_t end, const py::object& progress) {
    require_tree_shape(x, points, tau, d);
    require_tree(order, axis, split, points);
    if (w < 1) throw py::value_error("w must be at least 1");
    if (first < 0 || end < first || end > points) throw py::value_error("not a range of points");
    Indices neighbour = indices(end - first, false);
    std::int32_t* out = neighbour.mutable_data();
    run_core(progress, [&] {
        nearest_neighbours_in_tree(out, order.data(), axis.data(), split.data(), x.data(), points,
                                   tau, d, w, first, end);
    });
    return neighbour;
}

// Entries start ... start+points-1 of a neighbour list: -1 or a candidate.
void require_neighbours(const Indices& list, std::int64_t start, std::int32_t points) {
    const std::int32_t* entry = list.data() + start;
    for (std::int32_t i = 0; i < points; ++i) {
        if (entry[i] < -1 || entry[i] >= points) throw py::value_error("not a neighbour list");
    }
}

py::tuple false_neighbour_scan_finish(const Indices& neighbours, const Vector& x,
                                      std::int32_t tau, std::int32_t mmax) {
    if (tau < 1 || mmax < 1) throw py::value_error("tau and mmax must be at least 1");
    const std::int32_t n = length_of(x);
    if (neighbours.size() != false_neighbour_list_length(n, tau, mmax)) {
        throw py::value_error("the neighbour lists have the wrong length");
    }
    std::int64_t start = 0;
    for (std::int64_t d = 1; d <= static_cast<std::int64_t>(mmax) + 1 && n - d * tau > 0; ++d) {
        require_neighbours(neighbours, start, static_cast<std::int32_t>(n - d * tau));
        start += n - d * tau;
    }
    auto E1 = column(mmax), E2 = column(mmax);
    double* E1_out = E1.mutable_data();
    double* E2_out = E2.mutable_data();
    run_core(py::none(), [&] {
        false_neighbour_scan_from_neighbours(E1_out, E2_out, neighbours.data(), x.data(), n, tau,
                                             mmax);
    });
    return py::make_tuple(E1, E2);
}

// The divergence's finish in parts: the terms of a range of the list's
// points, each part's own, then their addition in index order.
py::tuple lyapunov_divergence_terms_binding(const Indices& neighbour, const Vector& x,
                                            std::int32_t tau, std::int32_t m, std::int32_t K,
                                            std::int32_t first, std::int32_t end,
                                            const py::object& progress) {
    if (tau < 1 || m < 1 || K < 0) throw py::value_error("tau, m or K out of range");
    const std::int32_t P = lyapunov_divergence_list_length(length_of(x), tau, m, K);
    if (first < 0 || end < first || end > P) throw py::value_error("not a range of the list");
    if (neighbour.size() != end - first) {
        throw py::value_error("the neighbour list has the wrong length");
    }
    const std::int32_t* entry = neighbour.data();
    for (std::int32_t p = 0; p < end - first; ++p) {
        if (entry[p] < -1 || entry[p] >= P) throw py::value_error("not a neighbour list");
    }
    const std::int64_t steps = static_cast<std::int64_t>(K) + 1;
    py::array_t<double, py::array::c_style> terms(
        {static_cast<py::ssize_t>(end - first), static_cast<py::ssize_t>(steps)});
    Counts counted = counts_of(steps);
    double* terms_out = terms.mutable_data();
    std::int64_t* counted_out = counted.mutable_data();
    run_core(progress, [&] {
        lyapunov_divergence_terms(terms_out, counted_out, entry, x.data(), tau, m, K, first, end);
    });
    return py::make_tuple(terms, counted);
}

// `sums` with the terms of each block in `blocks` added, in order.
py::array_t<double> lyapunov_divergence_add_binding(const Vector& sums, const py::list& blocks,
                                                    std::int32_t K,
                                                    const py::object& progress) {
    if (K < 0 || sums.size() != static_cast<std::int64_t>(K) + 1) {
        throw py::value_error("the sums must hold K + 1 values");
    }
    std::vector<Vector> terms;
    for (const py::handle block : blocks) {
        if (!Vector::check_(block)) throw py::type_error("terms must be C-contiguous float64");
        terms.push_back(py::reinterpret_borrow<Vector>(block));
        if (terms.back().size() % sums.size() != 0) {
            throw py::value_error("terms must hold K + 1 values for each point");
        }
    }
    auto added = column(K + 1);
    double* out = added.mutable_data();
    run_core(progress, [&] {
        std::memcpy(out, sums.data(), static_cast<std::size_t>(K + 1) * sizeof(double));
        for (const Vector& block : terms) {
            lyapunov_divergence_add_terms(out, block.data(), block.size() / (K + 1), K);
        }
    });
    return added;
}

py::tuple lyapunov_divergence_mean_binding(const Vector& sums, const Counts& counted,
                                           std::int32_t K) {
    if (K < 0 || sums.size() != static_cast<std::int64_t>(K) + 1 ||
        counted.size() != sums.size()) {
        throw py::value_error("the sums and counts must hold K + 1 values");
    }
    auto y = column(K + 1), count = column(K + 1);
    lyapunov_divergence_mean(y.mutable_data(), count.mutable_data(), sums.data(), counted.data(),
                             K);
    return py::make_tuple(y, count);
}

}  // namespace

void register_io(py::module_& m);  // io_module.cpp

PYBIND11_MODULE(_core, m) {
    register_io(m);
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
    // The calls in parts; see phasekit/_parts.py.
    m.def("pair_count_grid_part", &pair_count_grid_part, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("radii").noconvert(),
          py::arg("w"), py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("pair_count_grid_finish", &pair_count_grid_finish, py::arg("far").noconvert(),
          py::arg("N"), py::arg("tau"), py::arg("dims").noconvert(), py::arg("k"), py::arg("w"));
    m.def("s_stat_part", &s_stat_part, py::arg("m"), py::arg("x").noconvert(), py::arg("r"),
          py::arg("t"), py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("s_stat_finish", [](const Counts& far, std::int32_t m, std::int32_t N,
                              std::int32_t t) { return cc_statistic_from_far_counts(far.data(), m, N, t); },
          py::arg("far").noconvert(), py::arg("m"), py::arg("N"), py::arg("t"));
    m.def("s_stat_lagged_part", &s_stat_lagged_part, py::arg("m"), py::arg("x").noconvert(),
          py::arg("r"), py::arg("tau"), py::arg("t"), py::arg("first"), py::arg("end"),
          py::arg("progress"));
    m.def("s_stat_lagged_finish",
          [](const Counts& far, std::int32_t m, std::int32_t N, std::int32_t tau, std::int32_t t) {
              return cc_statistic_lagged_from_far_counts(far.data(), N, tau, m, t);
          },
          py::arg("far").noconvert(), py::arg("m"), py::arg("N"), py::arg("tau"), py::arg("t"));
    m.def("window_scan_part", &window_scan_part, py::arg("x").noconvert(), py::arg("T"),
          py::arg("t"),
          py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("window_scan_row", &window_scan_row, py::arg("far").noconvert(), py::arg("N"),
          py::arg("t"));
    m.def("window_scan_count_length", &cc_sweep_count_length, py::arg("N"), py::arg("t"));
    m.def("lag_information_part", &lag_information_part, py::arg("x").noconvert(),
          py::arg("L"), py::arg("first"), py::arg("end"), py::arg("B"), py::arg("progress"));
    m.def("divergence_entropy_part", &divergence_entropy_part, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("bmax"), py::arg("w"), py::arg("first"), py::arg("end"),
          py::arg("progress"));
    m.def("divergence_entropy_finish", &divergence_entropy_finish, py::arg("counts").noconvert(),
          py::arg("x").noconvert(), py::arg("fs"), py::arg("tau"), py::arg("dims").noconvert(),
          py::arg("bmax"), py::arg("w"));
    m.def("false_neighbour_scan_check", &false_neighbour_scan_check, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("mmax"), py::arg("w"));
    m.def("lyapunov_divergence_check", &lyapunov_divergence_check, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"));
    m.def("false_neighbour_list_length", &false_neighbour_list_length, py::arg("n"),
          py::arg("tau"), py::arg("mmax"));
    m.def("lyapunov_divergence_list_length", &lyapunov_divergence_list_length, py::arg("n"),
          py::arg("tau"), py::arg("m"), py::arg("K"));
    m.def("neighbour_tree_top", &neighbour_tree_top_binding, py::arg("x").noconvert(),
          py::arg("points"), py::arg("tau"), py::arg("d"), py::arg("levels"),
          py::arg("progress"));
    m.def("neighbour_subtree_cuts", &neighbour_subtree_cuts_binding, py::arg("points"),
          py::arg("levels"));
    m.def("neighbour_tree_below", &neighbour_tree_below_binding, py::arg("x").noconvert(),
          py::arg("points"), py::arg("tau"), py::arg("d"), py::arg("levels"),
          py::arg("order").noconvert(), py::arg("axis").noconvert(),
          py::arg("split").noconvert(), py::arg("first"), py::arg("end"), py::arg("depth"),
          py::arg("progress"));
    m.def("nearest_neighbours_part", &nearest_neighbours_part, py::arg("x").noconvert(),
          py::arg("points"), py::arg("tau"), py::arg("d"), py::arg("w"),
          py::arg("order").noconvert(), py::arg("axis").noconvert(),
          py::arg("split").noconvert(), py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("false_neighbour_scan_finish", &false_neighbour_scan_finish,
          py::arg("neighbours").noconvert(), py::arg("x").noconvert(), py::arg("tau"),
          py::arg("mmax"));
    m.def("lyapunov_divergence_terms", &lyapunov_divergence_terms_binding,
          py::arg("neighbour").noconvert(), py::arg("x").noconvert(), py::arg("tau"),
          py::arg("m"), py::arg("K"), py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("lyapunov_divergence_add", &lyapunov_divergence_add_binding,
          py::arg("sums").noconvert(), py::arg("blocks"), py::arg("K"), py::arg("progress"));
    m.def("lyapunov_divergence_mean", &lyapunov_divergence_mean_binding,
          py::arg("sums").noconvert(), py::arg("counted").noconvert(), py::arg("K"));
    // The address the core is given for an array: the caller's own buffer
    // when it already is C-contiguous float64.
    m.def("data_address", [](const Vector& v) {
        return reinterpret_cast<std::uintptr_t>(v.data());
    }, py::arg("array").noconvert());
    // Working-memory blocks the calling thread still holds: 0 between calls,
    // also after a call that failed or was interrupted.
    m.def("blocks_outstanding", [] { return work_blocks_outstanding(); });
}
