// phasekit._core's estimator routines in parts that no public call has,
// which phasekit/_estimator_parts.py runs on workers for the estimators:
// the correlation dimension's reference-point counts (the far counts of a
// range of runs of reference vectors, reference_far_counts, finished by
// reference_grid_finish) and the entropy per step of a thinned series with
// the estimator's radius (the run counts of a range of diagonals,
// entropy_per_step_counts, finished by entropy_per_step_finish).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "call_bridge.h"
#include "checks.h"
#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/reference_counts.h"
#include "corrsum/reference_counts_bytes.h"
#include "entropy/ml_entropy.h"

namespace py = pybind11;
using namespace phasekit;
using namespace phasekit::binding;

namespace {

// The two split calls each come as a counting half and a finishing half. A counting half checks
// its arguments, allocates its counts as a numpy array and lets run_core drive the core over a
// range of runs or diagonals. A finishing half takes counts back from Python with the series
// length in place of the series, checks everything again because nothing is remembered between
// calls, and turns the counts into doubles. Refusals go out under the public estimators' names,
// not those of the routines registered here.
constexpr const char* kCall = "correlation_dimension";

// The dimensions, checked with the rest of the counts' domain (a series of
// N samples, the radii and the runs).
std::vector<std::int32_t> checked_dims(std::int32_t N, std::int32_t tau, const Vector& dims,
                                       const double* radii, std::int32_t k, std::int32_t w,
                                       ReferenceRuns runs) {
    require_vector(kCall, dims, "dims");
    std::vector<std::int32_t> m;
    for (py::ssize_t j = 0; j < dims.size(); ++j) {
        const double value = dims.data()[j];
        // The range is tested before the cast, since converting a double beyond int32 is
        // undefined. Negating the whole test also catches NaN, which fails every comparison. 3.0
        // passes; 2.5 casts to 2, differs from it and is refused.
        if (!(value >= 1 && value <= 2147483647.0 && value == static_cast<std::int32_t>(value))) {
            refuse(kCall, "outOfRange", "dims must be whole numbers of at least 1.");
        }
        m.push_back(static_cast<std::int32_t>(value));
    }
    // These rules tie the arguments to one another. The answer is a single bool, so the message
    // has to list all of them.
    if (!reference_counts_domain(N, tau, m.data(), static_cast<std::int32_t>(m.size()), radii, k, w,
                                 runs)) {
        refuse(kCall, "outOfRange",
               "the reference counts need tau >= 1, w >= 0, dimensions ascending from 1, radii "
               "ascending (NaN last) and runs * run_length reference vectors within the top "
               "dimension's vectors.");
    }
    return m;
}

// The far counts of runs first <= g < end, n x k, column-major as the grid's.
Counts far_counts(const Vector& x, std::int32_t tau, const Vector& dims, const Vector& radii,
                  std::int32_t w, std::int32_t runs, std::int32_t run_length, std::int32_t first,
                  std::int32_t end, const py::object& progress) {
    const ReferenceRuns set{runs, run_length};
    require_vector(kCall, x, "x");
    require_vector(kCall, radii, "radii");
    // Both vectors have passed their checks by now, so their lengths and data can be read.
    const std::vector<std::int32_t> m =
        checked_dims(length_of(x), tau, dims, radii.data(), length_of(radii), w, set);
    require_span(kCall, first, end, 0, runs, "runs");
    const auto n = static_cast<std::int32_t>(m.size());
    const auto k = length_of(radii);
    // m is ascending, so m.back() is the top dimension. The added 8 bytes per sample pay for the
    // normalised copy made below.
    require_memory(kCall, reference_far_count_bytes(m.back(), n, k, tau, run_length) +
                              bytes_of(length_of(x), 8));
    Counts far(static_cast<py::ssize_t>(n) * k);
    std::int64_t* out = far.mutable_data();
    // pybind11 leaves a new array's memory unset, so the counts are set to zero before the core
    // sees them.
    for (py::ssize_t c = 0; c < far.size(); ++c) out[c] = 0;
    run_core(progress, [&] {
        // The whole series is copied whatever first and end are, so all parts of one call work on
        // equal values.
        double* y = normalised_copy(Series{x.data(), length_of(x)});
        reference_far_counts(out, y, length_of(x), tau, m.data(), n, radii.data(), k, w, set,
                             RunRange{first, end});
        work_free(y);
    });
    return far;
}

// Needs the sizes N and k but neither samples nor radii. The result is column-major: with n = 3,
// row 1 of column 2 is element 2 * 3 + 1 = 7.
py::array_t<double, py::array::f_style> finish(const Counts& far, std::int32_t N, std::int32_t tau,
                                               const Vector& dims, std::int32_t k, std::int32_t w,
                                               std::int32_t runs, std::int32_t run_length) {
    // The domain of the counts these came from (a radius stands in for k).
    const double radius = 0.0;
    const std::vector<std::int32_t> m =
        checked_dims(N, tau, dims, &radius, 1, w, ReferenceRuns{runs, run_length});
    const auto n = static_cast<std::int32_t>(m.size());
    // The check above saw one radius, so the real k is bounded here, before it sizes anything.
    require(kCall, domains::Range{1, domains::kNoHighest}, k, "k");
    // The core reads far through a bare pointer, so its length must be exactly n * k: 3 dimensions
    // and 20 radii need 60 entries. The product is taken in 64 bits.
    require_length(kCall, far, static_cast<std::int64_t>(n) * k, "far");
    py::array_t<double, py::array::f_style> C({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(k)});
    reference_grid_from_far_counts(C.mutable_data(), far.data(), N, tau, m.data(), n, k, w,
                                   ReferenceRuns{runs, run_length});
    return C;
}

constexpr const char* kEntropyCall = "kolmogorov_entropy";

// Unlike far_counts, this passes the series on as given, so any scaling has to be in y and r
// already.
Counts entropy_counts(const Vector& y, double r, std::int32_t bmax, std::int32_t w,
                      std::int64_t first, std::int64_t end, const py::object& progress) {
    require_vector(kEntropyCall, y, "y");
    require_span(kEntropyCall, first, end, 0, length_of(y), "diagonals");
    // The length depends on the series length alone, so every range of diagonals gives an array of
    // the same size, and entropy_finish can check it from n.
    Counts counts(static_cast<py::ssize_t>(ml_entropy_per_step_count_length(length_of(y))));
    std::int64_t* out = counts.mutable_data();
    run_core(progress, [&] {
        ml_entropy_per_step_run_counts(out, y.data(), length_of(y), r, bmax, w,
                                       LagRange{first, end});
    });
    return counts;
}

// (complete, the entropy per step of each dimension).
py::tuple entropy_finish(const Counts& counts, std::int32_t n, double r, const Vector& dims,
                         std::int32_t bmax, std::int32_t w) {
    // n comes first because the allowed dimensions and the length of counts both derive from it.
    require(kEntropyCall, domains::Range{0, domains::kNoHighest}, n, "n");
    const std::vector<std::int32_t> m =
        dimension_list(kEntropyCall, domains::entropy_dimension(n), dims, "dims");
    require_length(kEntropyCall, counts, ml_entropy_per_step_count_length(n), "counts");
    // A right length does not make the contents right, so the runs themselves are tested before
    // they are turned into entropies.
    if (!ml_entropy_run_counts_readable(counts.data(), n, 1)) {
        refuse(kEntropyCall, "notRunCounts",
               "counts holds a run that does not fit the series: not the counts of its parts.");
    }
    py::array_t<double> out(static_cast<py::ssize_t>(m.size()));
    const bool complete = ml_entropy_per_step_from_run_counts(
        out.mutable_data(), counts.data(), n, r, m.data(), static_cast<std::int32_t>(m.size()),
        bmax, w);
    // An incomplete result is reported by the flag beside the values, not raised as an error.
    return py::make_tuple(complete, out);
}

}  // namespace

void register_estimator_parts(py::module_& m) {
    // noconvert makes pybind11 reject an array of another type instead of quietly passing a
    // converted copy; the plain numbers still convert.
    m.def("entropy_per_step_counts", &entropy_counts, py::arg("y").noconvert(), py::arg("r"),
          py::arg("bmax"), py::arg("w"), py::arg("first"), py::arg("end"), py::arg("progress"));
    m.def("entropy_per_step_finish", &entropy_finish, py::arg("counts").noconvert(),
          py::arg("n"), py::arg("r"), py::arg("dims").noconvert(), py::arg("bmax"),
          py::arg("w"));
    m.def("reference_far_counts", &far_counts, py::arg("x").noconvert(), py::arg("tau"),
          py::arg("dims").noconvert(), py::arg("radii").noconvert(), py::arg("w"),
          py::arg("runs"), py::arg("run_length"), py::arg("first"), py::arg("end"),
          py::arg("progress"));
    // tau, dims, w, runs and run_length must repeat what reference_far_counts was given; N and k
    // are the lengths of its x and radii.
    m.def("reference_grid_finish", &finish, py::arg("far").noconvert(), py::arg("N"),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("k"), py::arg("w"),
          py::arg("runs"), py::arg("run_length"));
}
