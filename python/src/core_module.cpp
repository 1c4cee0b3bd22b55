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
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/nearest_neighbour.h"
#include "neighbours/neighbour_bytes.h"

namespace py = pybind11;
using namespace phasekit;
using namespace phasekit::binding;

// These are declared at global scope, outside the unnamed namespace below, so that they link to
// the definitions in the files named beside them. PYBIND11_MODULE at the end hands each of them
// the module object.
void register_corrsum(py::module_& m);     // corrsum_module.cpp
void register_estimators(py::module_& m);  // estimate_module.cpp

namespace {

// The array comes back with its entries unset. A caller must have the core write each entry before
// returning it, or Python would see leftover memory. Lengths are checked by the callers before
// they get here.
py::array_t<double> column(std::int32_t length) {
    return py::array_t<double>(static_cast<py::ssize_t>(length));
}

// An n x k result stored column-major, as the core writes it.
py::array_t<double, py::array::f_style> matrix(std::int32_t rows, std::int32_t columns) {
    // With the column-major layout, entry (i, j) lies at offset i + j * rows: in a 3 x 2 matrix,
    // entry (1, 1) is at offset 4. The entries are unset until the core fills them. The layout
    // belongs to the type, so Python reads the rows and columns the right way round without a
    // transpose.
    return py::array_t<double, py::array::f_style>(
        {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
}

// The body shared by all the flows. The field is a template argument, so each flow gets its own
// instance of rk4_integrate, while the checks, the allocation and the copy of the start state are
// written once.
template <class FlowField>
py::array trajectory(const char* function, calls::Checked rows, const Vector& x0, double h,
                     std::int32_t N, const FlowField& field, const py::object& progress) {
    // The copy into `state` below reads kFlowDimension doubles whatever the length of x0, so a
    // wrong length has to be refused before it. The two error names tell the caller which way the
    // length is off.
    if (x0.size() != kFlowDimension) {
        refuse(function, x0.size() < kFlowDimension ? "tooFewElements" : "tooManyElements",
               "x0 must hold the three coordinates of the state.");
    }
    require_vector(function, x0, "x0");
    require(function, rows, N);
    // The estimate is made before matrix() allocates the N rows, so a trajectory that is too large
    // is refused rather than begun.
    require_memory(function, rk4_trajectory_bytes(kFlowDimension, N));
    double state[kFlowDimension];
    std::memcpy(state, x0.data(), sizeof state);  // the caller's x0 stays as it is
    auto T = matrix(N, kFlowDimension);
    // The raw pointer is taken while the GIL is still held. The lambda then touches plain memory
    // and no Python object, which is what lets run_core release the GIL around it. The other entry
    // points follow the same pattern.
    double* out = T.mutable_data();
    run_core(progress, [&] { rk4_integrate(state, kFlowDimension, h, N, out, field); });
    // T is of a class derived from the return type, so a plain return could copy the handle. The
    // move passes on the one reference instead of taking a second and dropping the first.
    return std::move(T);
}

// Binds one flow with three parameters. The lambda keeps `function` as a bare pointer for as long
// as the module lives, so the name must be a string literal or something else that lasts as long.
template <class FlowField>
void define_flow(py::module_& m, const char* function, calls::Checked rows) {
    m.def(
        function,
        [function, rows](const Vector& x0, double h, std::int32_t N, double p1, double p2,
                         double p3, const py::object& progress) {
            // The field is built anew from the parameters on each call, so calls share no state,
            // and two threads may integrate with different parameters at once.
            return trajectory(function, rows, x0, h, N, FlowField{p1, p2, p3}, progress);
        },
        py::arg("x0").noconvert(), py::arg("h"), py::arg("N"), py::arg("p1"), py::arg("p2"),
        py::arg("p3"), py::arg("progress"));
}

// The same binding for fields that take four parameters. It is a separate template because
// pybind11 wants exactly one py::arg for each parameter of the lambda, so the parameter count has
// to be fixed at compile time.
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
    // The vector check comes first, since the estimate below uses the length of x. The threshold r
    // is not among the arguments, as nothing here depends on it.
    require_vector("s_stat", x, "x");
    require("s_stat", calls::s_stat::t, t);
    require_memory("s_stat", cc_statistic_bytes(m, length_of(x), t));
}

// As s_stat_check, with the delay tau as well. Both tau and t have passed their ranges when they
// reach the size estimate. The order of checks also decides which error a call with several bad
// arguments reports.
void s_stat_lagged_check(std::int32_t m, const Vector& x, std::int32_t tau, std::int32_t t) {
    require_vector("s_stat_lagged", x, "x");
    require("s_stat_lagged", calls::s_stat_lagged::tau, tau);
    require("s_stat_lagged", calls::s_stat_lagged::t, t);
    require_memory("s_stat_lagged", cc_statistic_lagged_bytes(length_of(x), tau, m, t));
}

// Shared by window_scan, by each window_scan_part and by the Python planner. A part thus refuses a
// bad x or T just as the whole sweep would, even though it works on a single delay.
void window_scan_check(const Vector& x, std::int32_t T) {
    require_vector("window_scan", x, "x");
    require("window_scan", calls::window_scan::T, T);
    require_memory("window_scan", cc_sweep_bytes(length_of(x), T));
}

// L and B are checked before the estimate, which depends on both. The part call makes the same
// check with the full L, not with the few lags it was given.
void lag_information_check(const Vector& x, std::int32_t L, std::int32_t B) {
    require_vector("lag_information", x, "x");
    require("lag_information", calls::lag_information::L, L);
    require("lag_information", calls::lag_information::B, B);
    require_memory("lag_information", average_mutual_information_bytes(length_of(x), L, B));
}

// Checks the call and returns the dimensions as 32-bit integers. They arrive from Python as
// doubles, while the core reads integers, so the converted list is handed back for the caller to
// use and the conversion is made once.
std::vector<std::int32_t> pair_count_grid_dims(const Vector& x, std::int32_t tau,
                                               const Vector& dims, const Vector& radii,
                                               std::int32_t w) {
    // The name is fixed, so a refusal made here speaks of pair_count_grid also when
    // pair_count_grid_part asked for the check.
    const char* function = "pair_count_grid";
    require_vector(function, x, "x");
    require_vector(function, radii, "radii");
    require(function, calls::pair_count_grid::tau, tau);
    require(function, calls::pair_count_grid::w, w);
    // This has to come before the memory estimate, which reads the converted list through
    // m.data().
    auto m = dimension_list(function, calls::pair_count_grid::dims, dims);
    require_memory(function, correlation_grid_bytes(length_of(x), m.data(), length_of(dims),
                                                    length_of(radii)));
    return m;
}

// Runs the same checks for the planner and drops the list, since a planner needs to know just
// whether the call would be refused.
void pair_count_grid_check(const Vector& x, std::int32_t tau, const Vector& dims,
                           const Vector& radii, std::int32_t w) {
    pair_count_grid_dims(x, tau, dims, radii, w);
}

// The caller passes the name to report: the whole call, its part and its check use
// "divergence_entropy", and the finish uses its own name. The converted dimensions are returned as
// in pair_count_grid_dims.
std::vector<std::int32_t> divergence_entropy_dims(const char* function, const Vector& x,
                                                  std::int32_t tau, const Vector& dims,
                                                  std::int32_t bmax, std::int32_t w) {
    require_vector(function, x, "x");
    require(function, calls::divergence_entropy::tau, tau);
    require(function, calls::divergence_entropy::bmax, bmax);
    require(function, calls::divergence_entropy::w, w);
    // The allowed dimensions depend on the series: their range is worked out from its length after
    // thinning by tau. Both x and tau must therefore have been checked already, and the same dims
    // may pass for a long series and be refused for a short one.
    auto m = dimension_list(
        function, calls::divergence_entropy::dims(thinned_length(length_of(x), tau)), dims);
    require_memory(function, ml_entropy_bytes(length_of(x), tau, length_of(dims)));
    return m;
}

void divergence_entropy_check(const Vector& x, std::int32_t tau, const Vector& dims,
                              std::int32_t bmax, std::int32_t w) {
    divergence_entropy_dims("divergence_entropy", x, tau, dims, bmax, w);
}

// Of the whole-call checks here, this one and lyapunov_divergence_check ask for finite samples.
// Both calls search for nearest neighbours, and a distance that comes out as NaN compares false
// with everything, so there would be no nearest one to find.
void false_neighbour_scan_check(const Vector& x, std::int32_t tau, std::int32_t mmax,
                                std::int32_t w) {
    const char* function = "false_neighbour_scan";
    require_vector(function, x, "x");
    require_finite(function, x, "x");
    require(function, calls::false_neighbour_scan::tau, tau);
    require(function, calls::false_neighbour_scan::mmax, mmax);
    require(function, calls::false_neighbour_scan::w, w);
    require_memory(function, false_neighbour_scan_bytes(length_of(x), mmax));
}

// Each count is held to its own range, then the memory is estimated from the length of x and K
// alone. The embedding dimension m does not enter the estimate.
void lyapunov_divergence_check(const Vector& x, std::int32_t tau, std::int32_t m, std::int32_t w,
                               std::int32_t K) {
    const char* function = "lyapunov_divergence";
    require_vector(function, x, "x");
    require_finite(function, x, "x");
    require(function, calls::lyapunov_divergence::tau, tau);
    require(function, calls::lyapunov_divergence::m, m);
    require(function, calls::lyapunov_divergence::w, w);
    require(function, calls::lyapunov_divergence::K, K);
    require_memory(function, lyapunov_divergence_bytes(length_of(x), K));
}

// The pattern of the whole calls: check, make room for the result, run the core without the GIL,
// return. The result leaves the lambda through a captured local, and an exception from run_core
// passes straight out, so no partial value is returned.
double s_stat(std::int32_t m, const Vector& x, double r, std::int32_t t,
              const py::object& progress) {
    s_stat_check(m, x, t);
    double S = 0.0;
    run_core(progress, [&] { S = cc_statistic(m, x.data(), length_of(x), r, t); });
    return S;
}

// The core function takes its arguments in another order than s_stat's does: tau, m, r here
// against m first there. The numeric types convert into each other silently, so a swapped pair
// would compile; check the order when editing either call.
double s_stat_lagged(std::int32_t m, const Vector& x, double r, std::int32_t tau,
                     std::int32_t t, const py::object& progress) {
    s_stat_lagged_check(m, x, tau, t);
    double S = 0.0;
    run_core(progress,
             [&] { S = cc_statistic_lagged(x.data(), length_of(x), tau, m, r, t); });
    return S;
}

// Returns three arrays of T entries, one entry for each delay from 1 to T. All three are allocated
// before the GIL is released, as the core cannot create Python objects while it runs.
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

// The lags run from 0 to L with both ends included, hence L + 1 entries: L = 20 gives 21 values,
// and entry i belongs to lag i.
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

// The result has a row for each dimension and a column for each radius. With 2 dimensions and 3
// radii, the value for dimension 1 and radius 2, counted from 0, lies at offset 1 + 2 * 2 = 5.
py::array pair_count_grid(const Vector& x, std::int32_t tau, const Vector& dims,
                          const Vector& radii, std::int32_t w, const py::object& progress) {
    // The list is a local of this function, so the pointer m.data() used in the lambda stays valid
    // until run_core has returned.
    const auto m = pair_count_grid_dims(x, tau, dims, radii, w);
    auto C = matrix(length_of(dims), length_of(radii));
    double* out = C.mutable_data();
    run_core(progress, [&] {
        correlation_grid(out, Series{x.data(), length_of(x)}, tau, m.data(), length_of(dims),
                         radii.data(), length_of(radii), w);
    });
    return std::move(C);
}

// One value for each entry of dims, in the order given. fs goes straight to the core and takes no
// part in the checks, which is why divergence_entropy_dims does not ask for it.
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

// The suffix keeps this wrapper apart from the core function of the same name, which `using
// namespace phasekit` makes visible here. The core function is called by its qualified name for
// the same reason.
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

// Both results have K + 1 entries, for the steps 0 to K. The counts are returned as doubles too,
// unlike the int64 counts that lyapunov_divergence_terms hands out.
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

// The calls in parts (core/README.md): integer counts over a range of lags
// (or diagonals), which the Python layer adds up and finishes, so that any
// split among threads or machines gives the whole call's bits. Each part
// checks its arguments as the whole call does, and its range; each finish
// the length of the counts it is given (what a worker is sent may be
// anything). Parts run with the GIL released.
Counts counts_of(std::int64_t length) {
    // A negative length gives an empty array instead of an error from numpy. The counts start at
    // zero, so an entry the core does not touch adds nothing when the parts are summed. The factor
    // 8 below is the size of one int64 count in bytes.
    Counts counts(static_cast<py::ssize_t>(length < 0 ? 0 : length));
    std::memset(counts.mutable_data(), 0, static_cast<std::size_t>(counts.size()) * 8);
    return counts;
}

// Names the conversion from the two Python integers to the range type of the core, so that the
// part calls read alike.
LagRange lag_range(std::int64_t first, std::int64_t end) { return LagRange{first, end}; }

// The lags (or diagonals) a part may be given: any range of non-negative
// lags (those the call does not count are left out).
void require_lags(const char* function, std::int64_t first, std::int64_t end) {
    // Each part is checked by itself, and nothing here can see what the other parts cover. The
    // planner must give ranges that do not overlap and that together cover the lags: an overlap
    // would count pairs twice, and a gap would lose them.
    require_span(function, first, end, 0, kEveryLag, "lags");
}

// Counts the pairs of a range of lags for all dimensions and radii at once. Since the counts are
// integers, the sum over the parts is exact and does not depend on the order in which they arrive.
Counts pair_count_grid_part(const Vector& x, std::int32_t tau, const Vector& dims,
                            const Vector& radii, std::int32_t w, std::int64_t first,
                            std::int64_t end, const py::object& progress) {
    const auto m = pair_count_grid_dims(x, tau, dims, radii, w);
    require_lags("pair_count_grid_part", first, end);
    // One counter for each pair of dimension and radius: 3 dimensions and 10 radii give 30. The
    // cast makes the product a 64-bit one. pair_count_grid_finish expects this same length, with k
    // as the number of radii.
    Counts far = counts_of(static_cast<std::int64_t>(dims.size()) * radii.size());
    std::int64_t* out = far.mutable_data();
    run_core(progress, [&] {
        correlation_grid_far_counts(out, Series{x.data(), length_of(x)}, tau, m.data(),
                                    length_of(dims), radii.data(), length_of(radii), w,
                                    lag_range(first, end));
    });
    return far;
}

// Turns the summed counts into the values of the whole call. No series is passed, just the length
// N, so N, tau, dims and w must be the ones the parts were run with: the checks can tell a wrong
// length of `far` but not a mismatched argument.
py::array pair_count_grid_finish(const Counts& far, std::int32_t N, std::int32_t tau,
                                 const Vector& dims, std::int32_t k, std::int32_t w) {
    const char* function = "pair_count_grid_finish";
    require(function, domains::kTrajectoryRows, N, "N");
    require(function, calls::pair_count_grid::tau, tau);
    require(function, calls::pair_count_grid::w, w);
    // k = 0 is accepted and gives a matrix without columns; `far` must then be empty.
    require(function, domains::Range{0, domains::kNoHighest}, k, "k");
    const auto m = dimension_list(function, calls::pair_count_grid::dims, dims);
    // The core reads this many counts without knowing the size of the array, so the length is
    // settled here: 3 dimensions with k = 10 need exactly 30 entries.
    require_length(function, far, static_cast<std::int64_t>(dims.size()) * k, "far");
    auto C = matrix(length_of(dims), k);
    // Called directly, not through run_core, so this short step keeps the GIL and reports no
    // progress.
    correlation_grid_from_far_counts(C.mutable_data(), far.data(), N, tau, m.data(),
                                     length_of(dims), k, w);
    return std::move(C);
}

// The threshold r is applied while counting. That is why the part takes it and s_stat_finish does
// not: parts made with different r must not be added together.
Counts s_stat_part(std::int32_t m, const Vector& x, double r, std::int32_t t,
                   std::int64_t first, std::int64_t end, const py::object& progress) {
    s_stat_check(m, x, t);
    require_lags("s_stat_part", first, end);
    // The number of counts follows from the length of x and t alone, not from the lag range, so
    // each part returns an array of the same shape and the arrays can be added entry by entry.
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
    // N and t come from the caller, with no series to compare them with, so both are held to their
    // ranges before the expected length is computed from them.
    require(function, domains::kTrajectoryRows, N, "N");
    require(function, domains::kSubsetCount, t, "t");
    require_length(function, far, cc_statistic_count_length(N, t), "far");
}

// `far` must be the sum over all the parts. N is the number of samples they were given, and m and
// t are theirs as well.
double s_stat_finish(const Counts& far, std::int32_t m, std::int32_t N, std::int32_t t) {
    require_statistic_counts("s_stat_finish", far, N, t);
    return cc_statistic_from_far_counts(far.data(), m, N, t);
}

// The counts have the same length rule as those of s_stat_part, and tau does not enter it. A
// length check can therefore not tell the two kinds apart, and the caller has to keep them
// separate.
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

// Besides the shared checks this one checks tau, which the last step needs again because the
// counts do not carry it.
double s_stat_lagged_finish(const Counts& far, std::int32_t m, std::int32_t N, std::int32_t tau,
                            std::int32_t t) {
    require_statistic_counts("s_stat_lagged_finish", far, N, t);
    require("s_stat_lagged_finish", calls::s_stat_lagged::tau, tau);
    return cc_statistic_lagged_from_far_counts(far.data(), N, tau, m, t);
}

// A delay of the sweep: 1 <= t, and for a sweep of T >= 1 delays t <= T.
void require_sweep_delay(const char* function, std::int32_t T, std::int32_t t) {
    // The upper limit is T, but at least 1, so the range is never empty: T = 200 allows t from 1
    // to 200, and T = 0 allows just t = 1.
    require(function, domains::Range{1, T < 1 ? 1 : T}, t, "t");
}

// One part covers a range of lags for a single delay t of the sweep. The sweep can thus be split
// twice, by delay and then by lag, and the counts may be added only among parts with the same t.
Counts window_scan_part(const Vector& x, std::int32_t T, std::int32_t t, std::int64_t first,
                        std::int64_t end, const py::object& progress) {
    const char* function = "window_scan_part";
    window_scan_check(x, T);
    require_sweep_delay(function, T, t);
    require_lags(function, first, end);
    const std::int64_t length = cc_sweep_count_length(length_of(x), t);
    // window_scan_check estimates the working memory of the sweep; this adds a check of the array
    // of counts returned here, before it is allocated. The length is passed as a double, so the
    // product with 8 cannot wrap around.
    require_memory(function, bytes_of(static_cast<double>(length), 8));
    Counts far = counts_of(length);
    std::int64_t* out = far.mutable_data();
    run_core(progress,
             [&] { cc_sweep_far_counts(out, x.data(), length_of(x), t, lag_range(first, end)); });
    return far;
}

// Finishes one delay from its summed counts and returns three plain numbers, not arrays. The
// caller gathers the rows of t = 1 to T to rebuild what window_scan returns.
py::tuple window_scan_row(const Counts& far, std::int32_t N, std::int32_t t) {
    const char* function = "window_scan_row";
    require(function, domains::kTrajectoryRows, N, "N");
    require(function, domains::kSubsetCount, t, "t");
    // The expected length is worked out from N and t, so it comes after their range checks. It is
    // the same rule by which window_scan_part sized the counts.
    require_length(function, far, cc_sweep_count_length(N, t), "far");
    double row[3];
    cc_sweep_row_from_far_counts(row, far.data(), N, t);
    return py::make_tuple(row[0], row[1], row[2]);
}

// A part here returns finished values, one for each lag, and so there is no finish call: the parts
// are joined in order of lag. With L = 10, the ranges 0 to 6 and 6 to 11, ends excluded, give 6
// and 5 values, together the 11 of the whole call.
py::array lag_information_part(const Vector& x, std::int32_t L, std::int32_t first,
                               std::int32_t end, std::int32_t B, const py::object& progress) {
    lag_information_check(x, L, B);
    // L is widened before 1 is added, so the largest 32-bit L cannot overflow. Once this has
    // passed, end - first lies between 0 and L + 1 and can be used as a length.
    require_span("lag_information_part", first, end, 0, static_cast<std::int64_t>(L) + 1,
                 "lags 0 ... L");
    auto I = column(end - first);
    double* out = I.mutable_data();
    run_core(progress, [&] {
        average_mutual_information_lags(out, Series{x.data(), length_of(x)}, first, end, B);
    });
    return std::move(I);
}

// The counts do not depend on dims: the core call below does not take them. They are accepted and
// checked so that a bad list is refused before the long counting starts and not at the finish.
Counts divergence_entropy_part(const Vector& x, std::int32_t tau, const Vector& dims,
                               std::int32_t bmax, std::int32_t w, std::int64_t first,
                               std::int64_t end, const py::object& progress) {
    // Refused before any work, as by the whole call.
    divergence_entropy_dims("divergence_entropy", x, tau, dims, bmax, w);
    require_lags("divergence_entropy_part", first, end);
    // The length depends on the length of x and tau alone, so all the parts of one call return
    // arrays that can be added.
    Counts counts = counts_of(ml_entropy_count_length(length_of(x), tau));
    std::int64_t* out = counts.mutable_data();
    run_core(progress, [&] {
        ml_entropy_run_counts(out, x.data(), length_of(x), tau, bmax, w, lag_range(first, end));
    });
    return counts;
}

// Unlike the other finishes of counts, this one needs the series again, since the core reads it
// together with the counts. It must be the same x that the parts were given.
py::array divergence_entropy_finish(const Counts& counts, const Vector& x, std::int32_t fs,
                                    std::int32_t tau, const Vector& dims, std::int32_t bmax,
                                    std::int32_t w) {
    const char* function = "divergence_entropy_finish";
    const auto m = divergence_entropy_dims(function, x, tau, dims, bmax, w);
    require_length(function, counts, ml_entropy_count_length(length_of(x), tau), "counts");
    // A right length is not enough, because the counts are followed as runs within the series. One
    // that does not fit could lead the core past the end of x, so the contents are tested too,
    // before anything is computed from them.
    if (!ml_entropy_run_counts_readable(counts.data(), length_of(x), tau)) {
        refuse(function, "notRunCounts",
               "counts holds a run that does not fit the series: not the counts of its parts.");
    }
    auto K = column(length_of(dims));
    double* out = K.mutable_data();
    // There is no progress argument to pass on, hence none. The work still goes through run_core,
    // as it may take long enough for other threads to want the GIL.
    run_core(py::none(), [&] {
        ml_entropy_from_run_counts(out, counts.data(), x.data(), length_of(x), fs, tau, m.data(),
                                   length_of(dims), bmax, w);
    });
    return std::move(K);
}

// The nearest neighbours in parts (phasekit/_parts.py): the search tree of
// `points` delay vectors of dimension d built in parts and queried in
// parts, then the calls finished from the neighbour lists. These checks
// keep every access within the arrays given, whatever they hold.

// Zeroed, or left for the core to fill whole (without the GIL).
Indices indices(std::int64_t length, bool zeroed = true) {
    // As counts_of, for 32-bit entries of 4 bytes. Pass false for `zeroed` only where the lambda
    // that follows writes each entry, since numpy does not clear the memory.
    Indices list(static_cast<py::ssize_t>(length < 0 ? 0 : length));
    if (zeroed) std::memset(list.mutable_data(), 0, static_cast<std::size_t>(list.size()) * 4);
    return list;
}

// Shared by the calls that build or search the tree. Each of them gets the series afresh, so each
// repeats the check.
void require_tree_shape(const char* function, const Vector& x, std::int32_t points,
                        std::int32_t tau, std::int32_t d) {
    require_vector(function, x, "x");
    require(function, domains::Range{0, domains::kNoHighest}, points, "points");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, d, "d");
    // The last point starts at points - 1 and its last coordinate lies (d - 1) * tau further on,
    // which must stay below the length of x. With 1000 samples, tau = 10 and d = 3, at most 980
    // points fit: point 979 ends at sample 999. The sum is taken in 64 bits, where it cannot
    // overflow.
    if (points + static_cast<std::int64_t>(d - 1) * tau > x.size()) {
        refuse(function, "notATree", "the tree's points do not fit the series.");
    }
    require_memory(function, nearest_neighbours_bytes(points));
}

// A tree's arrays, one entry a point: every order entry a point and every
// axis entry a coordinate (the search follows both into the series).
void require_tree(const char* function, const Indices& order, const Indices& axis,
                  const Vector& split, std::int32_t points, std::int32_t d) {
    // The lengths come first, because the checks of the contents below read `points` entries from
    // each array. The values of `split` are not looked at: they are coordinates and not indices.
    require_length(function, order, points, "order");
    require_length(function, axis, points, "axis");
    require_length(function, split, points, "split");
    require_indices(function, order.data(), points, 0, points - 1, "order", "notATree");
    require_indices(function, axis.data(), points, 0, d - 1, "axis", "notATree");
}

// Starts the tree over all the points. The arrays it returns are the input of
// neighbour_tree_below, which needs the same x, points, tau, d and levels.
py::tuple neighbour_tree_top_binding(const Vector& x, std::int32_t points, std::int32_t tau,
                                     std::int32_t d, std::int32_t levels,
                                     const py::object& progress) {
    require_tree_shape("neighbour_tree_top", x, points, tau, d);
    // These are left unset here, because axis and split are cleared inside the lambda and order is
    // filled by the core. The clearing must stay ahead of the core call, which would otherwise
    // lose its nodes.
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

// Gives the bounds of the subtrees that the top levels leave, from points and levels alone,
// without the series. The planner can therefore lay out the parts before any tree exists.
Indices neighbour_subtree_cuts_binding(std::int32_t points, std::int32_t levels) {
    require("neighbour_subtree_cuts", domains::Range{0, domains::kNoHighest}, points, "points");
    // The number of subtrees is known only after the core has run, so the array is first made as
    // long as it may have to be and then shortened.
    Indices cuts = indices(neighbour_subtree_cuts_length(points, levels));
    const std::int32_t subtrees = neighbour_subtree_cuts(cuts.mutable_data(), points, levels);
    // S subtrees have S + 1 cuts, so 4 subtrees leave an array of 5. Resizing may move the buffer,
    // so no pointer from mutable_data may be used after this line.
    cuts.resize({static_cast<py::ssize_t>(subtrees) + 1});
    return cuts;
}

// Builds the part of the tree between `first` and `end`. The arrays passed in are read and not
// changed, so several workers can start from the same top; each returns just its own stretch,
// which the caller puts back at `first`.
py::tuple neighbour_tree_below_binding(const Vector& x, std::int32_t points, std::int32_t tau,
                                       std::int32_t d, std::int32_t levels, const Indices& order,
                                       const Indices& axis, const Vector& split,
                                       std::int32_t first, std::int32_t end,
                                       std::int32_t depth, const py::object& progress) {
    const char* function = "neighbour_tree_below";
    require_tree_shape(function, x, points, tau, d);
    require_tree(function, order, axis, split, points, d);
    require_span(function, first, end, 0, points, "tree's points");
    // The cast to an unsigned type relies on the span check above: with end below first, the
    // length would become a huge number and the copies would run far past the arrays.
    const std::size_t length = static_cast<std::size_t>(end - first);
    Indices order_part = indices(end - first, false), axis_part = indices(end - first, false);
    Vector split_part(static_cast<py::ssize_t>(length));
    std::int32_t* order_out = order_part.mutable_data();
    std::int32_t* axis_out = axis_part.mutable_data();
    double* split_out = split_part.mutable_data();
    run_core(progress, [&] {  // the copies too without the GIL
        std::memcpy(order_out, order.data() + first, length * sizeof(std::int32_t));
        std::memcpy(axis_out, axis.data() + first, length * sizeof(std::int32_t));
        std::memcpy(split_out, split.data() + first, length * sizeof(double));
        // The three output pointers address the stretch alone, with entry 0 standing for position
        // `first`, while x and points still describe the whole series. The copies above must come
        // first, as the core goes on from what the top of the tree left there.
        neighbour_tree_below(order_out, axis_out, split_out, x.data(), points, tau, d, levels,
                             first, end, depth);
    });
    return py::make_tuple(order_part, axis_part, split_part);
}

// Looks up the neighbours of the points from `first` up to `end` in a finished tree. The tree is
// checked again in full, since it was built by other calls and its order and axis entries lead the
// search into the series.
Indices nearest_neighbours_part(const Vector& x, std::int32_t points, std::int32_t tau,
                                std::int32_t d, std::int32_t w, const Indices& order,
                                const Indices& axis, const Vector& split, std::int32_t first,
                                std::int32_t end, const py::object& progress) {
    const char* function = "nearest_neighbours_part";
    require_tree_shape(function, x, points, tau, d);
    require_tree(function, order, axis, split, points, d);
    require(function, domains::kNeighbourWindow, w, "w");
    require_span(function, first, end, 0, points, "points");
    // One entry for each point of the range, filled by the core. Joined in order, the parts form
    // the lists that the finishing calls read, where -1 is allowed in place of an index.
    Indices neighbour = indices(end - first, false);
    std::int32_t* out = neighbour.mutable_data();
    run_core(progress, [&] {
        nearest_neighbours_in_tree(out, order.data(), axis.data(), split.data(), x.data(), points,
                                   tau, d, w, first, end);
    });
    return neighbour;
}

// Takes the neighbour lists of all the dimensions in one array, laid end to end from d = 1 on, and
// computes the two results from them. x and tau must be the ones used in the search.
py::tuple false_neighbour_scan_finish(const Indices& neighbours, const Vector& x,
                                      std::int32_t tau, std::int32_t mmax) {
    const char* function = "false_neighbour_scan_finish";
    require_vector(function, x, "x");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, mmax, "mmax");
    require_memory(function, false_neighbour_scan_bytes(length_of(x), mmax));
    const std::int32_t n = length_of(x);
    // The loop below moves through the array by the lengths it derives itself, so the total has to
    // be confirmed before the first entry is read.
    require_length(function, neighbours, false_neighbour_list_length(n, tau, mmax),
                   "neighbours");
    // Each list d: -1 or a candidate of its own M_d points.
    std::int64_t start = 0;
    // List d has n - d * tau points, and the lists go up to mmax + 1. For n = 100, tau = 10 and
    // mmax = 3 they hold 90, 80, 70 and 60 entries, starting at 0, 90, 170 and 240. The loop ends
    // early when no points are left: n = 25 with tau = 10 has lists of 15 and 5 only. d is 64-bit,
    // so d * tau does not overflow.
    for (std::int64_t d = 1; d <= static_cast<std::int64_t>(mmax) + 1 && n - d * tau > 0; ++d) {
        const std::int32_t points = static_cast<std::int32_t>(n - d * tau);
        // The upper limit shrinks with each list. An index that is valid for d = 1 may lie beyond
        // the points of d = 2, so one check over the whole array would not do.
        require_indices(function, neighbours.data() + start, points, -1, points - 1,
                        "neighbours", "notNeighbours");
        start += points;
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

// The steps k = 0 ... K of the divergence: K within its domain.
void require_steps(const char* function, std::int32_t K) {
    // This has to run before K + 1 is used as a length or, in lyapunov_divergence_add, as a
    // divisor.
    require(function, domains::kDivergenceSteps, K, "K");
}

// The divergence's finish in parts: the terms of a range of the list's
// points, each part's own, then their addition in index order.
py::tuple lyapunov_divergence_terms_binding(const Indices& neighbour, const Vector& x,
                                            std::int32_t tau, std::int32_t m, std::int32_t K,
                                            std::int32_t first, std::int32_t end,
                                            const py::object& progress) {
    const char* function = "lyapunov_divergence_terms";
    require_vector(function, x, "x");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, m, "m");
    require_steps(function, K);
    // P is the length of the whole neighbour list, worked out from the series and not taken from
    // the caller. The range and the indices below are both held against it.
    const std::int32_t P = lyapunov_divergence_list_length(length_of(x), tau, m, K);
    require_span(function, first, end, 0, P, "list's points");
    // `neighbour` holds the entries of this part alone, but their values may point anywhere in the
    // whole list. For first = 100 and end = 150 it has 50 entries, each from -1 to P - 1.
    require_length(function, neighbour, end - first, "neighbour");
    require_indices(function, neighbour.data(), end - first, -1, P - 1, "neighbour",
                    "notNeighbours");
    const std::int64_t steps = static_cast<std::int64_t>(K) + 1;
    // The result holds K + 1 doubles for each point, which grows quickly: 50000 points with K =
    // 500 need 50000 * 501 * 8 = 200400000 bytes. The product is formed in floating point, so it
    // cannot wrap around and pass as small.
    require_memory(function, bytes_of(static_cast<double>(end - first) * steps, 8));
    // Row by row, so the K + 1 terms of one point lie side by side. lyapunov_divergence_add relies
    // on this when it takes a block as a run of points.
    py::array_t<double, py::array::c_style> terms(
        {static_cast<py::ssize_t>(end - first), static_cast<py::ssize_t>(steps)});
    // The number of terms counted at each step, for this part only. They are integers, so the
    // caller may add those of the parts in any order before asking for the mean.
    Counts counted = counts_of(steps);
    double* terms_out = terms.mutable_data();
    std::int64_t* counted_out = counted.mutable_data();
    const std::int32_t* entry = neighbour.data();
    run_core(progress, [&] {
        lyapunov_divergence_terms(terms_out, counted_out, entry, x.data(), tau, m, K, first, end);
    });
    return py::make_tuple(terms, counted);
}

// `sums` with the terms of each block in `blocks` added, in order.
py::array_t<double> lyapunov_divergence_add_binding(const Vector& sums, const py::list& blocks,
                                                    std::int32_t K,
                                                    const py::object& progress) {
    const char* function = "lyapunov_divergence_add";
    require_steps(function, K);
    require_length(function, sums, static_cast<std::int64_t>(K) + 1, "sums");
    std::vector<Vector> terms;
    for (const py::handle block : blocks) {
        // The list is not converted by pybind11, and the borrow below does not test the type, so
        // the test has to be made here. Otherwise an array of another type would be read as
        // doubles.
        if (!Vector::check_(block)) {
            throw py::type_error(std::string(function) +
                                 ": terms must be C-contiguous float64 arrays");
        }
        // The borrow takes a reference of its own, so the arrays stay alive while the GIL is
        // released, even if another thread changes the list meanwhile.
        terms.push_back(py::reinterpret_borrow<Vector>(block));
        // size() counts all the entries, so a two-dimensional block from lyapunov_divergence_terms
        // fits as it is. With K = 4, a block of 15 values is 3 points, and one of 16 is refused.
        if (terms.back().size() % sums.size() != 0) {
            refuse(function, "wrongLength", "terms must hold K + 1 values for each point.");
        }
    }
    auto added = column(K + 1);
    double* out = added.mutable_data();
    run_core(progress, [&] {
        // The sums are copied first and the terms added to the copy, so the caller's array is
        // unchanged and the result can be passed back in with the next blocks.
        std::memcpy(out, sums.data(), static_cast<std::size_t>(K + 1) * sizeof(double));
        // The order of the blocks matters, because floating-point addition is not associative:
        // 1e16 + 1 + 1 from the left gives 1e16, while 1e16 + 2 gives 10000000000000002. To get
        // the bits of the whole call, the blocks must come in index order; this is also why parts
        // return terms and not subtotals.
        for (const Vector& block : terms) {
            lyapunov_divergence_add_terms(out, block.data(), block.size() / (K + 1), K);
        }
    });
    return added;
}

// The last step of the divergence, once the terms of all parts are in `sums` and their counts are
// added up in `counted`. Both must cover the same parts, which their lengths cannot show.
py::tuple lyapunov_divergence_mean_binding(const Vector& sums, const Counts& counted,
                                           std::int32_t K) {
    const char* function = "lyapunov_divergence_mean";
    require_steps(function, K);
    require_length(function, sums, static_cast<std::int64_t>(K) + 1, "sums");
    require_length(function, counted, static_cast<std::int64_t>(K) + 1, "counted");
    auto y = column(K + 1), count = column(K + 1);
    // Runs directly with the GIL held: the work is one pass over K + 1 steps. The counts come out
    // as doubles, like those of the whole call.
    lyapunov_divergence_mean(y.mutable_data(), count.mutable_data(), sums.data(), counted.data(),
                             K);
    return py::make_tuple(y, count);
}

// The lengths the plans size their parts by: the core's own rules, for
// counts within their domains.
std::int64_t window_scan_count_length_binding(std::int32_t N, std::int32_t t) {
    // The same length that window_scan_part allocates and window_scan_row demands, so a planner
    // that sizes its arrays by it agrees with both.
    require("window_scan_count_length", domains::kTrajectoryRows, N, "N");
    return cc_sweep_count_length(N, t);
}

// The total length of the joined neighbour lists, by the rule that false_neighbour_scan_finish
// checks its input against.
std::int64_t false_neighbour_list_length_binding(std::int32_t n, std::int32_t tau,
                                                 std::int32_t mmax) {
    const char* function = "false_neighbour_list_length";
    require(function, domains::kTrajectoryRows, n, "n");
    require(function, domains::kNeighbourDelay, tau, "tau");
    return false_neighbour_list_length(n, tau, mmax);
}

// The number P of points that lyapunov_divergence_terms accepts ranges within. The same n, tau, m
// and K have to be used for the search, the terms and this length.
std::int32_t lyapunov_divergence_list_length_binding(std::int32_t n, std::int32_t tau,
                                                     std::int32_t m, std::int32_t K) {
    const char* function = "lyapunov_divergence_list_length";
    require(function, domains::kTrajectoryRows, n, "n");
    require(function, domains::kNeighbourDelay, tau, "tau");
    require(function, domains::kNeighbourDimension, m, "m");
    require_steps(function, K);
    return lyapunov_divergence_list_length(n, tau, m, K);
}

}  // namespace

// Like the declarations at the top, these stand after the unnamed namespace has closed. Inside it
// they would name other functions, local to this file, that have no definition.
void register_surrogate_calls(py::module_& m);  // surrogates_module.cpp
void register_io(py::module_& m);  // io_module.cpp
void register_estimator_parts(py::module_& m);  // estimator_parts_module.cpp

PYBIND11_MODULE(_core, m) {
    register_io(m);
    m.doc() = "The numerical core of phasekit; call it through the phasekit package.";
    // The default window is read from the core, so Python callers need no copy of the number that
    // could fall out of step.
    m.attr("entropy_default_window") = calls::divergence_entropy::w_default;
    register_corrsum(m);
    register_estimators(m);
    register_estimator_parts(m);
    register_surrogate_calls(m);
    // The string serves both as the name in Python and as the name in refusals, and the third
    // argument is the range that N is held to for this flow.
    define_flow<LorenzField>(m, "convection_flow", calls::convection_flow::N);
    define_flow<ChenField>(m, "dual_convection_flow", calls::dual_convection_flow::N);
    define_flow<RosslerField>(m, "spiral_flow", calls::spiral_flow::N);
    define_forced_flow<DoubleWellDuffingField>(m, "double_well_flow",
                                               calls::double_well_flow::N);
    define_forced_flow<HardeningDuffingField>(m, "hard_spring_flow",
                                              calls::hard_spring_flow::N);
    // With noconvert, an array of another type or layout raises a TypeError instead of being
    // copied silently. Scalars may still be converted, so an integer r is accepted. progress has
    // no default and must be passed each time.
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
    // noconvert matters for the counts as well: an array of floats is refused rather than cast to
    // integers. The last step takes no progress argument.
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
    // T is the whole sweep and t the one delay of this part. Both are plain integers, so swapping
    // them is caught only if the resulting t falls outside 1 to T.
    m.def("window_scan_part", &window_scan_part, py::arg("x").noconvert(), py::arg("T"),
          py::arg("t"),
          py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("window_scan_row", &window_scan_row, py::arg("far").noconvert(), py::arg("N"),
          py::arg("t"));
    m.def("window_scan_count_length", &window_scan_count_length_binding, py::arg("N"), py::arg("t"));
    // pybind11 matches these names to the C++ parameters by position. B stands last here, after
    // the range, but directly after L in lag_information; a wrong order would compile and silently
    // swap the values.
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
    // The unnamed double is r. It is accepted so that the planner can pass the arguments of the
    // whole call unchanged, and it is then ignored. s_stat_check does the same.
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
    // The first unnamed integer is fs, accepted for the same reason and not checked. The lambda is
    // needed because divergence_entropy_check itself has no such parameter.
    m.def("divergence_entropy_check",
          [](const Vector& x, std::int32_t, std::int32_t tau, const Vector& dims,
             std::int32_t bmax, std::int32_t w) { divergence_entropy_check(x, tau, dims, bmax, w); },
          py::arg("x").noconvert(), py::arg("fs"), py::arg("tau"), py::arg("dims").noconvert(),
          py::arg("bmax"), py::arg("w"));
    m.def("false_neighbour_scan_check", &false_neighbour_scan_check, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("mmax"), py::arg("w"));
    m.def("lyapunov_divergence_check", &lyapunov_divergence_check, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"));
    m.def("false_neighbour_list_length", &false_neighbour_list_length_binding, py::arg("n"),
          py::arg("tau"), py::arg("mmax"));
    m.def("lyapunov_divergence_list_length", &lyapunov_divergence_list_length_binding, py::arg("n"),
          py::arg("tau"), py::arg("m"), py::arg("K"));
    // The search in parts runs in this order: the top of the tree, the cuts, neighbour_tree_below
    // for the ranges between the cuts, then nearest_neighbours_part on the assembled arrays, and
    // last the finishing calls. Each step relies on arrays that the one before has completed.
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
    // Called between lyapunov_divergence_terms and lyapunov_divergence_mean, once or several
    // times. `sums` must start out as K + 1 zeros and then be the result of the previous call.
    m.def("lyapunov_divergence_add", &lyapunov_divergence_add_binding,
          py::arg("sums").noconvert(), py::arg("blocks"), py::arg("K"), py::arg("progress"));
    m.def("lyapunov_divergence_mean", &lyapunov_divergence_mean_binding,
          py::arg("sums").noconvert(), py::arg("counted").noconvert(), py::arg("K"));
    // The address the core is given for an array: the caller's own buffer
    // when it already is C-contiguous float64.
    m.def("data_address", [](const Vector& v) {
        // The address goes to Python as an integer, to be compared and not followed. It says
        // something about the caller's buffer only because noconvert rules out a converted copy,
        // whose address would be a different one.
        return reinterpret_cast<std::uintptr_t>(v.data());
    }, py::arg("array").noconvert());
    // Working-memory blocks the calling thread still holds: 0 between calls,
    // also after a call that failed or was interrupted.
    m.def("blocks_outstanding", [] { return work_blocks_outstanding(); });
}
