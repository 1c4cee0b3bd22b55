// phasekit._core's grid shared among workers by boxes: the block of the
// grid's boxes built once (pair_count_grid_boxes) and the far counts of a
// run of its shares (pair_count_grid_shares), which phasekit/_parts.py adds up and
// finishes with pair_count_grid_finish. The block is a read-only byte
// array: threads share it, a cluster sends it once; every share checks it
// against its arguments before it reads it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "call_bridge.h"
#include "checks.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/correlation_grid_bytes.h"
#include "pairs/counting_paths.h"

namespace py = pybind11;
using namespace phasekit;
using namespace phasekit::binding;

namespace {

constexpr const char* kCall = "pair_count_grid";

using Block = py::array_t<std::uint8_t, py::array::c_style>;

// The checks of the grid's parts: series and radii vectors, tau and w in
// their domains, the dimensions integers, and the call's memory.
std::vector<std::int32_t> grid_dims(const Vector& x, std::int32_t tau, const Vector& dims,
                                    const Vector& radii, std::int32_t w) {
    require_vector(kCall, x, "x");
    require_vector(kCall, radii, "radii");
    require(kCall, calls::pair_count_grid::tau, tau);
    require(kCall, calls::pair_count_grid::w, w);
    std::vector<std::int32_t> m = dimension_list(kCall, calls::pair_count_grid::dims, dims);
    require_memory(kCall, correlation_grid_bytes(length_of(x), m.data(), length_of(dims),
                                                 length_of(radii)));
    return m;
}

// The block of the grid's boxes, or None where the grid does not count by
// boxes (count it in parts of the lags then).
py::object pair_count_grid_boxes(const Vector& x, std::int32_t tau, const Vector& dims,
                                 const Vector& radii, std::int32_t w, const py::object& progress) {
    const std::vector<std::int32_t> m = grid_dims(x, tau, dims, radii, w);
    const Series series{x.data(), length_of(x)};
    std::int64_t bytes = 0;
    run_core(progress, [&] {
        bytes = correlation_grid_box_bytes(series, tau, m.data(), length_of(dims), radii.data(),
                                           length_of(radii), w);
    });
    if (bytes == 0) return py::none();
    Block block(static_cast<py::ssize_t>(bytes));
    std::uint8_t* out = block.mutable_data();
    run_core(progress, [&] {
        correlation_grid_build_boxes(out, series, tau, m.data(), length_of(dims), radii.data(),
                                     length_of(radii), w);
    });
    block.attr("setflags")(py::arg("write") = false);
    return std::move(block);
}

// The far counts of shares first ... end - 1 of `shares` of the grid's
// boxes at once, laid out as those of pair_count_grid_part.
Counts pair_count_grid_shares(const Vector& x, std::int32_t tau, const Vector& dims,
                              const Vector& radii, std::int32_t w, const Block& boxes,
                              std::int32_t first, std::int32_t end, std::int32_t shares,
                              const py::object& progress) {
    const std::vector<std::int32_t> m = grid_dims(x, tau, dims, radii, w);
    require_vector(kCall, boxes, "boxes");
    require(kCall, domains::Range{1, domains::kNoHighest}, shares, "shares");
    require(kCall, domains::Range{0, shares - 1}, first, "first");
    require(kCall, domains::Range{first + 1, shares}, end, "end");
    const Series series{x.data(), length_of(x)};
    const std::int32_t n = length_of(dims), k = length_of(radii);
    bool matches = false;
    run_core(progress, [&] {
        matches = correlation_grid_boxes_match(boxes.data(), static_cast<std::int64_t>(boxes.size()),
                                               series, tau, m.data(), n, radii.data(), k, w);
    });
    if (!matches)
        refuse(kCall, "notItsBoxes",
               "boxes is not the block pair_count_grid_boxes builds for these arguments.");
    Counts far(static_cast<py::ssize_t>(n) * k);
    std::int64_t* out = far.mutable_data();
    run_core(progress, [&] {
        correlation_grid_far_counts_of_shares(out, boxes.data(), series, tau, m.data(), n,
                                              radii.data(), k, w, first, end, shares);
    });
    return far;
}

}  // namespace

void register_corrsum(py::module_& m) {
    // Radii counted in one pass over the pairs: a split of the radii into
    // blocks of this many costs the counting no extra pass.
    m.attr("grid_radii_per_pass") = pairs::kChunk;
    m.def("pair_count_grid_boxes", &pair_count_grid_boxes, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("radii").noconvert(),
          py::arg("w"), py::arg("progress"));
    m.def("pair_count_grid_shares", &pair_count_grid_shares, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("dims").noconvert(), py::arg("radii").noconvert(),
          py::arg("w"), py::arg("boxes").noconvert(), py::arg("first"), py::arg("end"),
          py::arg("shares"), py::arg("progress"));
}
