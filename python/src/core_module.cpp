// phasekit._core: the numerical core for Python.
//
// The Python layer (phasekit/_calls.py) turns every argument into what the
// core reads: counts into Python ints within the 32-bit range, scalars into
// floats, series into C-contiguous float64 vectors. Every entry point here,
// public or private, still checks what it is given before it reads an
// array (checks.h: shapes, lengths, ranges, the domains of host/domains.h
// and the memory the call needs), creates the results, and calls the same
// core entry points as the gateways with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cc/cc_statistic.h"
#include "cc/cc_statistic_bytes.h"
#include "call_bridge.h"
#include "checks.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/correlation_grid_bytes.h"
#include "domains.h"
#include "entropy/ml_entropy.h"
#include "entropy/ml_entropy_bytes.h"
#include "flows/flow_fields.h"
#include "flows/rk4_integrate.h"
#include "flows/rk4_integrate_bytes.h"
#include "mutual_info/average_mutual_information.h"
#include "mutual_info/average_mutual_information_bytes.h"

namespace py = pybind11;
using namespace phasekit;
using namespace phasekit::binding;

void register_corrsum(py::module_& m);     // corrsum_module.cpp
void register_estimators(py::module_& m);  // estimate_module.cpp

namespace {

py::array_t<double> column(std::int32_t length) {
    return py::array_t<double>(static_cast<py::ssize_t>(length));
}

// An n x k result stored column-major, as the core writes it.
py::array_t<double, py::array::f_style> matrix(std::int32_t rows, std::int32_t columns) {
    return py::array_t<double, py::array::f_style>(
        {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
}

template <class FlowField>
py::array trajectory(const char* function, calls::Checked rows, const Vector& x0, double h,
                     std::int32_t N, const FlowField& field, const py::object& progress) {
    if (x0.size() != kFlowDimension) {
        refuse(function, x0.size() < kFlowDimension ? "tooFewElements" : "tooManyElements",
               "x0 must hold the three coordinates of the state.");
    }
    require_vector(function, x0, "x0");
    require(function, rows, N);
    require_memory(function, rk4_trajectory_bytes(kFlowDimension, N));
    double state[kFlowDimension];
    std::memcpy(state, x0.data(), sizeof state);  // the caller's x0 stays as it is
    auto T = matrix(N, kFlowDimension);
    double* out = T.mutable_data();
    run_core(progress, [&] { rk4_integrate(state, kFlowDimension, h, N, out, field); });
    return std::move(T);
}

template <class FlowField>
void define_flow(py::module_& m, const char* function, calls::Checked rows) {
    m.def(
        function,
        [function, rows](const Vector& x0, double h, std::int32_t N, double p1, double p2,
                         double p3, const py::object& progress) {
            return trajectory(function, rows, x0, h, N, FlowField{p1, p2, p3}, progress);
        },
        py::arg("x0").noconvert(), py::arg("h"), py::arg("N"), py::arg("p1"), py::arg("p2"),
        py::arg("p3"), py::arg("progress"));
}

template <class FlowField>
void define_forced_flow(py::module_& m, const char* function, calls::Checked rows) {
    m.def(
        function,
        [function, rows](const Vector& x0, double h, std::int32_t N, double p1, double p2,
                         double p3, double p4, const py::object& progress) {
            return trajectory(function, rows, x0, h, N, FlowField{p1, p2, p3, p4}, progress);
        },
        py::arg("x0").noconvert(), py::arg("h"), py::arg("N"), py::arg("p1"), py::arg("p2"),
        py::arg("p3"), py::arg("p4"), py::arg("progress"));
}

// The checks of each whole call, made by the call and by its parts, and by
// the Python planner before it plans a split (`<call>_check`).
void s_stat_check(std::int32_t m, const Vector& x, std::int32_t t) {
    require_vector("s_stat", x, "x");
    require("s_stat", calls::s_stat::t, t);
    require_memory("s_stat", cc_statistic_bytes(m, length_of(x), t));
}

void s_stat_lagged_check(std::int32_t m, const Vector& x, std::int32_t tau, std::int32_t t) {
    require_vector("s_stat_lagged", x, "x");
    require("s_stat_lagged", calls::s_stat_lagged::tau, tau);
    require("s_stat_lagged", calls::s_stat_lagged::t, t);
    require_memory("s_stat_lagged", cc_statistic_lagged_bytes(length_of(x), tau, m, t));
}

void window_scan_check(const Vector& x, std::int32_t T) {
    require_vector("window_scan", x, "x");
    require("window_scan", calls::window_scan::T, T);
    require_memory("window_scan", cc_sweep_bytes(length_of(x), T));
}

void lag_information_check(const Vector& x, std::int32_t L, std::int32_t B) {
    require_vector("lag_information", x, "x");
    require("lag_information", calls::lag_information::L, L);
    require("lag_information", calls::lag_information::B, B);
    require_memory("lag_information", average_mutual_information_bytes(length_of(x), L, B));
}

std::vector<std::int32_t> pair_count_grid_dims(const Vector& x, std::int32_t tau,
                                               const Vector& dims, const Vector& radii,
                                               std::int32_t w) {
    const char* function = "pair_count_grid";
    require_vector(function, x, "x");
    require_vector(function, radii, "radii");
    require(function, calls::pair_count_grid::tau, tau);
    require(function, calls::pair_count_grid::w, w);
    auto m = dimension_list(function, calls::pair_count_grid::dims, dims);
    require_memory(function, correlation_grid_bytes(length_of(x), m.data(), length_of(dims),
                                                    length_of(radii)));
    return m;
}

void pair_count_grid_check(const Vector& x, std::int32_t tau, const Vector& dims,
                           const Vector& radii, std::int32_t w) {
    pair_count_grid_dims(x, tau, dims, radii, w);
}

std::vector<std::int32_t> divergence_entropy_dims(const char* function, const Vector& x,
                                                  std::int32_t tau, const Vector& dims,
                                                  std::int32_t bmax, std::int32_t w) {
    require_vector(function, x, "x");
    require(function, calls::divergence_entropy::tau, tau);
    require(function, calls::divergence_entropy::bmax, bmax);
    require(function, calls::divergence_entropy::w, w);
    auto m = dimension_list(
        function, calls::divergence_entropy::dims(thinned_length(length_of(x), tau)), dims);
    require_memory(function, ml_entropy_bytes(length_of(x), tau, length_of(dims)));
    return m;
}

void divergence_entropy_check(const Vector& x, std::int32_t tau, const Vector& dims,
                              std::int32_t bmax, std::int32_t w) {
    divergence_entropy_dims("divergence_entropy", x, tau, dims, bmax, w);
}

double s_stat(std::int32_t m, const Vector& x, double r, std::int32_t t,
              const py::object& progress) {
    s_stat_check(m, x, t);
    double S = 0.0;
    run_core(progress, [&] { S = cc_statistic(m, x.data(), length_of(x), r, t); });
    return S;
}

double s_stat_lagged(std::int32_t m, const Vector& x, double r, std::int32_t tau,
                     std::int32_t t, const py::object& progress) {
    s_stat_lagged_check(m, x, tau, t);
    double S = 0.0;
    run_core(progress,
             [&] { S = cc_statistic_lagged(x.data(), length_of(x), tau, m, r, t); });
    return S;
}

py::tuple window_scan(const Vector& x, std::int32_t T, const py::object& progress) {
    window_scan_check(x, T);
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
    lag_information_check(x, L, B);
    auto I = column(L + 1);
    double* out = I.mutable_data();
    run_core(progress, [&] {
        average_mutual_information(out, Series{x.data(), length_of(x)}, L, B);
    });
    return std::move(I);
}

py::array pair_count_grid(const Vector& x, std::int32_t tau, const Vector& dims,
                          const Vector& radii, std::int32_t w, const py::object& progress) {
    const auto m = pair_count_grid_dims(x, tau, dims, radii, w);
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
    const auto m = divergence_entropy_dims("divergence_entropy", x, tau, dims, bmax, w);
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
// checks its arguments as the whole call does, and its range; each finish
// the length of the counts it is given (what a worker is sent may be
// anything). Parts run with the GIL released.
Counts counts_of(std::int64_t length) {
    Counts counts(static_cast<py::ssize_t>(length < 0 ? 0 : length));
    std::memset(counts.mutable_data(), 0, static_cast<std::size_t>(counts.size()) * 8);
    return counts;
}

LagRange lag_range(std::int64_t first, std::int64_t end) { return LagRange{first, end}; }

// The lags (or diagonals) a part may be given: any range of non-negative
// lags (those the call does not count are left out).
void require_lags(const char* function, std::int64_t first, std::int64_t end) {
    require_span(function, first, end, 0, kEveryLag, "lags");
}

Counts pair_count_grid_part(const Vector& x, std::int32_t tau, const Vector& dims,
                            const Vector& radii, std::int32_t w, std::int64_t first,
                            std::int64_t end, const py::object& progress) {
    const auto m = pair_count_grid_dims(x, tau, dims, radii, w);
    require_lags("pair_count_grid_part", first, end);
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
    const char* function = "pair_count_grid_finish";
    require(function, domains::kTrajectoryRows, N, "N");
    require(function, calls::pair_count_grid::tau, tau);
    require(function, calls::pair_count_grid::w, w);
    require(function, domains::Range{0, domains::kNoHighest}, k, "k");
    const auto m = dimension_list(function, calls::pair_count_grid::dims, dims);
    require_length(function, far, static_cast<std::int64_t>(dims.size()) * k, "far");
    auto C = matrix(length_of(dims), k);
    correlation_grid_from_far_counts(C.mutable_data(), far.data(), N, tau, m.data(),
                                     length_of(dims), k, w);
    return std::move(C);
}

Counts s_stat_part(std::int32_t m, const Vector& x, double r, std::int32_t t,
                   std::int64_t first, std::int64_t end, const py::object& progress) {
    s_stat_check(m, x, t);
    require_lags("s_stat_part", first, end);
    Counts far = counts_of(cc_statistic_count_length(length_of(x), t));
    std::int64_t* out = far.mutable_data();
    run_core(progress, [&] {
        cc_statistic_far_counts(out, m, x.data(), length_of(x), r, t, lag_range(first, end));
    });
    return far;
}

// The counts of a C-C statistic for N samples in t subsets, N >= 0, t >= 1.
void require_statistic_counts(const char* function, const Counts& far, std::int32_t N,
                              std::int32_t t) {
    require(function, domains::kTrajectoryRows, N, "N");
    require(function, domains::kSubsetCount, t, "t");
    require_length(function, far, cc_statistic_count_length(N, t), "far");
}

double s_stat_finish(const Counts& far, std::int32_t m, std::int32_t N, std::int32_t t) {
    require_statistic_counts("s_stat_finish", far, N, t);
    return cc_statistic_from_far_counts(far.data(), m, N, t);
}

Counts s_stat_lagged_part(std::int32_t m, const Vector& x, double r, std::int32_t tau,
                          std::int32_t t, std::int64_t first, std::int64_t end,
                          const py::object& progress) {
    s_stat_lagged_check(m, x, tau, t);
    require_lags("s_stat_lagged_part", first, end);
    Counts far = counts_of(cc_statistic_count_length(length_of(x), t));
    std::int64_t* out = far.mutable_data();
    run_core(progress, [&] {
        cc_statistic_lagged_far_counts(out, x.data(), length_of(x), tau, m, r, t,
                                       lag_range(first, end));
    });
    return far;
}

double s_stat_lagged_finish(const Counts& far, std::int32_t m, std::int32_t N, std::int32_t tau,
                            std::int32_t t) {
    require_statistic_counts("s_stat_lagged_finish", far, N, t);
    require("s_stat_lagged_finish", calls::s_stat_lagged::tau, tau);
    return cc_statistic_lagged_from_far_counts(far.data(), N, tau, m, t);
}

// A delay of the sweep: 1 <= t, and for a sweep of T >= 1 delays t <= T.
void require_sweep_delay(const char* function, std::int32_t T, std::int32_t t) {
    require(function, domains::Range{1, T < 1 ? 1 : T}, t, "t");
}

Counts window_scan_part(const Vector& x, std::int32_t T, std::int32_t t, std::int64_t first,
                        std::int64_t end, const py::object& progress) {
    const char* function = "window_scan_part";
    window_scan_check(x, T);
    require_sweep_delay(function, T, t);
    require_lags(function, first, end);
    const std::int64_t length = cc_sweep_count_length(length_of(x), t);
    require_memory(function, bytes_of(static_cast<double>(length), 8));
    Counts far = counts_of(length);
    std::int64_t* out = far.mutable_data();
    run_core(progress,
             [&] { cc_sweep_far_counts(out, x.data(), length_of(x), t, lag_range(first, end)); });
    return far;
}

py::tuple window_scan_row(const Counts& far, std::int32_t N, std::int32_t t) {
    const char* function = "window_scan_row";
    require(function, domains::kTrajectoryRows, N, "N");
    require(function, domains::kSubsetCount, t, "t");
    require_length(function, far, cc_sweep_count_length(N, t), "far");
    double row[3];
    cc_sweep_row_from_far_counts(row, far.data(), N, t);
    return py::make_tuple(row[0], row[1], row[2]);
}

py::array lag_information_part(const Vector& x, std::int32_t L, std::int32_t first,
                               std::int32_t end, std::int32_t B, const py::object& progress) {
    lag_information_check(x, L, B);
    require_span("lag_information_part", first, end, 0, static_cast<std::int64_t>(L) + 1,
                 "lags 0 ... L");
    auto I = column(end - first);
    double* out = I.mutable_data();
    run_core(progress, [&] {
        average_mutual_information_lags(out, Series{x.data(), length_of(x)}, first, end, B);
    });
    return std::move(I);
}

Counts divergence_entropy_part(const Vector& x, std::int32_t tau, const Vector& dims,
                               std::int32_t bmax, std::int32_t w, std::int64_t first,
                               std::int64_t end, const py::object& progress) {
    // Refused before any work, as by the whole call.
    divergence_entropy_dims("divergence_entropy", x, tau, dims, bmax, w);
    require_lags("divergence_entropy_part", first, end);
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
    const char* function = "divergence_entropy_finish";
    const auto m = divergence_entropy_dims(function, x, tau, dims, bmax, w);
    require_length(function, counts, ml_entropy_count_length(length_of(x), tau), "counts");
    if (!ml_entropy_run_counts_readable(counts.data(), length_of(x), tau)) {
        refuse(function, "notRunCounts",
               "counts holds a run that does not fit the series: not the counts of its parts.");
    }
    auto K = column(length_of(dims));
    double* out = K.mutable_data();
    run_core(py::none(), [&] {
        ml_entropy_from_run_counts(out, counts.data(), x.data(), length_of(x), fs, tau, m.data(),
                                   length_of(dims), bmax, w);
    });
    return std::move(K);
}

// The lengths the plans size their parts by: the core's own rules, for
// counts within their domains.
std::int64_t window_scan_count_length_binding(std::int32_t N, std::int32_t t) {
    require("window_scan_count_length", domains::kTrajectoryRows, N, "N");
    return cc_sweep_count_length(N, t);
}

}  // namespace

void register_surrogate_calls(py::module_& m);  // surrogates_module.cpp
void register_io(py::module_& m);  // io_module.cpp
void register_neighbours(py::module_& m);  // neighbours_module.cpp
void register_estimator_parts(py::module_& m);  // estimator_parts_module.cpp

PYBIND11_MODULE(_core, m) {
    register_io(m);
    m.doc() = "The numerical core of phasekit; call it through the phasekit package.";
    m.attr("entropy_default_window") = calls::divergence_entropy::w_default;
    register_corrsum(m);
    register_estimators(m);
    register_estimator_parts(m);
    register_surrogate_calls(m);
    register_neighbours(m);
    define_flow<LorenzField>(m, "convection_flow", calls::convection_flow::N);
    define_flow<ChenField>(m, "dual_convection_flow", calls::dual_convection_flow::N);
    define_flow<RosslerField>(m, "spiral_flow", calls::spiral_flow::N);
    define_forced_flow<DoubleWellDuffingField>(m, "double_well_flow",
                                               calls::double_well_flow::N);
    define_forced_flow<HardeningDuffingField>(m, "hard_spring_flow",
                                              calls::hard_spring_flow::N);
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
    // The calls in parts; see phasekit/_parts.py.
    m.def("pair_count_grid_part", &pair_count_grid_part, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("radii").noconvert(),
          py::arg("w"), py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("pair_count_grid_finish", &pair_count_grid_finish, py::arg("far").noconvert(),
          py::arg("N"), py::arg("tau"), py::arg("dims").noconvert(), py::arg("k"), py::arg("w"));
    m.def("s_stat_part", &s_stat_part, py::arg("m"), py::arg("x").noconvert(), py::arg("r"),
          py::arg("t"), py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("s_stat_finish", &s_stat_finish, py::arg("far").noconvert(), py::arg("m"),
          py::arg("N"), py::arg("t"));
    m.def("s_stat_lagged_part", &s_stat_lagged_part, py::arg("m"), py::arg("x").noconvert(),
          py::arg("r"), py::arg("tau"), py::arg("t"), py::arg("first"), py::arg("end"),
          py::arg("progress"));
    m.def("s_stat_lagged_finish", &s_stat_lagged_finish, py::arg("far").noconvert(),
          py::arg("m"), py::arg("N"), py::arg("tau"), py::arg("t"));
    m.def("window_scan_part", &window_scan_part, py::arg("x").noconvert(), py::arg("T"),
          py::arg("t"),
          py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("window_scan_row", &window_scan_row, py::arg("far").noconvert(), py::arg("N"),
          py::arg("t"));
    m.def("window_scan_count_length", &window_scan_count_length_binding, py::arg("N"), py::arg("t"));
    m.def("lag_information_part", &lag_information_part, py::arg("x").noconvert(),
          py::arg("L"), py::arg("first"), py::arg("end"), py::arg("B"), py::arg("progress"));
    m.def("divergence_entropy_part", &divergence_entropy_part, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("bmax"), py::arg("w"), py::arg("first"), py::arg("end"),
          py::arg("progress"));
    m.def("divergence_entropy_finish", &divergence_entropy_finish, py::arg("counts").noconvert(),
          py::arg("x").noconvert(), py::arg("fs"), py::arg("tau"), py::arg("dims").noconvert(),
          py::arg("bmax"), py::arg("w"));
    // The checks of the whole calls, with the whole calls' arguments, which
    // the planner of workers= makes before it plans a split.
    m.def("s_stat_check",
          [](std::int32_t m, const Vector& x, double, std::int32_t t) { s_stat_check(m, x, t); },
          py::arg("m"), py::arg("x").noconvert(), py::arg("r"), py::arg("t"));
    m.def("s_stat_lagged_check",
          [](std::int32_t m, const Vector& x, double, std::int32_t tau, std::int32_t t) {
              s_stat_lagged_check(m, x, tau, t);
          },
          py::arg("m"), py::arg("x").noconvert(), py::arg("r"), py::arg("tau"), py::arg("t"));
    m.def("window_scan_check", &window_scan_check, py::arg("x").noconvert(), py::arg("T"));
    m.def("lag_information_check", &lag_information_check, py::arg("x").noconvert(),
          py::arg("L"), py::arg("B"));
    m.def("pair_count_grid_check", &pair_count_grid_check, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("radii").noconvert(),
          py::arg("w"));
    m.def("divergence_entropy_check",
          [](const Vector& x, std::int32_t, std::int32_t tau, const Vector& dims,
             std::int32_t bmax, std::int32_t w) { divergence_entropy_check(x, tau, dims, bmax, w); },
          py::arg("x").noconvert(), py::arg("fs"), py::arg("tau"), py::arg("dims").noconvert(),
          py::arg("bmax"), py::arg("w"));
    // The address the core is given for an array: the caller's own buffer
    // when it already is C-contiguous float64.
    m.def("data_address", [](const Vector& v) {
        return reinterpret_cast<std::uintptr_t>(v.data());
    }, py::arg("array").noconvert());
    // Working-memory blocks the calling thread still holds: 0 between calls,
    // also after a call that failed or was interrupted.
    m.def("blocks_outstanding", [] { return work_blocks_outstanding(); });
}
