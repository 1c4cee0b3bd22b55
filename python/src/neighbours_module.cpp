// phasekit._core's nearest-neighbour calls: false_neighbour_scan and
// lyapunov_divergence whole, their checks, and their split
// (neighbours/neighbour_split.h), which phasekit/_parts.py only schedules:
//
//   <call>_split(arguments, parts)   the stages' part counts and progress
//                                    spans, and a zeroed state: the trees
//                                    (order, axis, split), the neighbour
//                                    lists and the call's two results
//   <call>_part(arguments, parts, stage, part, order, axis, split,
//               neighbours, progress)
//                                    the part's share, a tuple of arrays
//   <call>_merge(arguments, parts, stage, part, share, state...)
//                                    the share laid into the state (in place)
//
// After every stage's parts are merged, the state's last two arrays hold
// the whole call's results, bit for bit. A part or merge checks its
// arguments as the whole call does, its stage and part, the state's
// lengths and every index of it the part follows.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "call_bridge.h"
#include "checks.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "domains.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/neighbour_bytes.h"
#include "neighbours/neighbour_split.h"

namespace py = pybind11;
using namespace phasekit;
using namespace phasekit::binding;

namespace {

// Both calls, whole or split, check their arguments first, allocate numpy arrays next and then
// hand bare pointers to the core. A split call describes itself in a NeighbourSplit, after which
// split_binding, part_binding and merge_binding serve either call, with mmax or m carried as one
// dimension. Control goes from the split through the stages in order, and a stage's merges must be
// done before the next stage's parts read the state. Parts write only to fresh arrays of their own
// and merges write the shared state in place, so the parts of one stage can run side by side.
py::array_t<double> column(std::int64_t length) {
    // A negative length gives an empty array, where numpy would raise an error. The memory is
    // unset, so the caller or the core must fill it.
    return py::array_t<double>(static_cast<py::ssize_t>(length < 0 ? 0 : length));
}

// The int32 counterpart of column, with the same treatment of negative lengths and the same unset
// memory.
Indices indices(std::int64_t length) {
    return Indices(static_cast<py::ssize_t>(length < 0 ? 0 : length));
}

// Also registered by itself, so that arguments can be checked without starting any work. Its cost
// grows with the series, because the finiteness test has to look at the samples.
void false_neighbour_scan_check(const Vector& x, std::int32_t tau, std::int32_t mmax,
                                std::int32_t w) {
    // Fixed to the whole call's name, so a bad argument is reported alike from the whole call, its
    // split and its parts.
    const char* function = "false_neighbour_scan";
    require_vector(function, x, "x");
    require_finite(function, x, "x");
    require(function, calls::false_neighbour_scan::tau, tau);
    require(function, calls::false_neighbour_scan::mmax, mmax);
    require(function, calls::false_neighbour_scan::w, w);
    // Comes last because the estimate is computed from a length and an mmax that have already
    // passed.
    require_memory(function, false_neighbour_scan_bytes(length_of(x), mmax));
}

// Follows the order of false_neighbour_scan_check. Here the memory estimate depends on the series
// length and K, not on m.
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

py::tuple false_neighbour_scan_binding(const Vector& x, std::int32_t tau, std::int32_t mmax,
                                       std::int32_t w, const py::object& progress) {
    false_neighbour_scan_check(x, tau, mmax, w);
    auto E1 = column(mmax), E2 = column(mmax);
    // The pointers are taken before run_core, whose body runs without the GIL.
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
    // K + 1 entries each, so K = 20 gives 21. K is widened first, since adding 1 to the largest
    // int32 would overflow.
    auto y = column(static_cast<std::int64_t>(K) + 1), count = column(static_cast<std::int64_t>(K) + 1);
    double* y_out = y.mutable_data();
    double* count_out = count.mutable_data();
    run_core(progress, [&] {
        phasekit::lyapunov_divergence(y_out, count_out, x.data(), length_of(x), tau, m, w, K);
    });
    return py::make_tuple(y, count);
}

// The split of a call whose arguments are checked, for `parts` parts. A
// merge reads no sample: its series is checked for its length only, so
// that the merges, one after another on the caller's thread, stay short.
NeighbourSplit checked_split(const char* function, NeighbourCall call, const Vector& x,
                             std::int32_t tau, std::int32_t dimension, std::int32_t w,
                             std::int32_t K, std::int32_t parts, bool reads_samples = true) {
    const bool scans = call == NeighbourCall::false_neighbour_scan;
    // The ranges are repeated here one by one because the check functions would also scan the
    // samples and estimate the memory. A range changed in either of those functions must be
    // changed here too if it is not taken from the shared constants.
    if (!reads_samples) {
        require_vector(function, x, "x");
        require(function, scans ? calls::false_neighbour_scan::tau : calls::lyapunov_divergence::tau,
                tau);
        require(function, scans ? calls::false_neighbour_scan::mmax : calls::lyapunov_divergence::m,
                dimension);
        require(function, scans ? calls::false_neighbour_scan::w : calls::lyapunov_divergence::w,
                w);
        // K belongs to the divergence alone. The scan's callers pass 0, which is not held against
        // any range.
        if (!scans) require(function, calls::lyapunov_divergence::K, K);
    } else if (scans) {
        // dimension is mmax for the scan and m for the divergence.
        false_neighbour_scan_check(x, tau, dimension, w);
    } else {
        lyapunov_divergence_check(x, tau, dimension, w, K);
    }
    // This is the number of parts asked for. How many a stage really has comes from
    // neighbour_split_parts.
    require(function, domains::Range{1, domains::kNoHighest}, parts, "parts");
    // Filled by position. Five of these fields are passed as int32 values in a row, so two swapped
    // by mistake would still compile.
    return {call, length_of(x), tau, dimension, w, K, parts};
}

// Plans the stages and makes the empty state without reading a sample. The checks that needed the
// series were made when the split was built.
py::tuple split_binding(const char* function, const NeighbourSplit& split) {
    const std::int64_t list = neighbour_split_list_length(split);
    const std::int64_t results = neighbour_split_result_length(split);
    // The arrays made below take 20 bytes per list entry (three int32 and a double) and 16 per
    // result. A list of 1000 with 21 results comes to 20000 + 336 = 20336 bytes.
    require_memory(function, neighbour_split_bytes(static_cast<double>(list),
                                                   static_cast<double>(results)));
    py::list stages;
    // A tuple's position in this list is the stage number that the part and merge calls expect.
    for (std::int32_t stage = 0; stage < neighbour_split_stages(split); ++stage) {
        const ProgressSpan span = neighbour_split_span(split, stage);
        stages.append(py::make_tuple(neighbour_split_parts(split, stage), span.from, span.width));
    }
    Indices order = indices(list), axis = indices(list), neighbours = indices(list);
    Vector split_values(static_cast<py::ssize_t>(list));
    auto first = column(results), second = column(results);
    // Zeroed, so that equal states are equal arrays.
    std::fill_n(order.mutable_data(), list, 0);
    std::fill_n(axis.mutable_data(), list, 0);
    std::fill_n(neighbours.mutable_data(), list, 0);
    std::fill_n(split_values.mutable_data(), list, 0.0);
    std::fill_n(first.mutable_data(), results, 0.0);
    std::fill_n(second.mutable_data(), results, 0.0);
    // The state is in the order of the merge's trailing arguments, and its first four arrays are
    // in the order the part takes them, so a caller can unpack it straight into either.
    return py::make_tuple(stages,
                          py::make_tuple(order, axis, split_values, neighbours, first, second));
}

// The part `part` of `stage`, both checked against the split.
NeighbourPart checked_part(const char* function, const NeighbourSplit& split, std::int32_t stage,
                           std::int64_t part) {
    const std::int32_t stages = neighbour_split_stages(split);
    // The stage must be settled first, since the number of parts is looked up by stage. With 4
    // stages, stage 4 is refused and the message gives [0, 3].
    if (stage < 0 || stage >= stages) {
        refuse(function, "outOfRange",
               "stage must be within [0, " + std::to_string(stages - 1) + "]; got " +
                   std::to_string(stage) + ".");
    }
    // Asked for each stage, because stages need not have the same number of parts.
    const std::int64_t parts = neighbour_split_parts(split, stage);
    if (part < 0 || part >= parts) {
        refuse(function, "outOfRange",
               "part must be within [0, " + std::to_string(parts - 1) + "] in stage " +
                   std::to_string(stage) + "; got " + std::to_string(part) + ".");
    }
    return neighbour_split_part(split, stage, part);
}

// Checks lengths only, then wraps the four arrays as bare pointers. The two result pointers stay
// null, as a part returns its results in its share. merge_binding calls this for the checks and
// drops the view.
NeighbourState checked_state(const char* function, const NeighbourSplit& split,
                             const Indices& order, const Indices& axis, const Vector& split_values,
                             const Indices& neighbours) {
    const std::int64_t list = neighbour_split_list_length(split);
    // The core indexes all four arrays through pointers that carry no length, so each must have
    // exactly the length the split implies.
    require_length(function, order, list, "order");
    require_length(function, axis, list, "axis");
    require_length(function, split_values, list, "split");
    require_length(function, neighbours, list, "neighbours");
    // The part only reads the state.
    return {const_cast<std::int32_t*>(order.data()), const_cast<std::int32_t*>(axis.data()),
            const_cast<double*>(split_values.data()), const_cast<std::int32_t*>(neighbours.data()),
            nullptr, nullptr};
}

// Computes one part in two passes through run_core: the first tests the indices the part will
// follow, the second does the work. Between them the arrays for the share are made, as creating
// numpy arrays needs the GIL.
py::tuple part_binding(const char* function, const Vector& x, const NeighbourSplit& split,
                       std::int32_t stage, std::int64_t part_index, const Indices& order,
                       const Indices& axis, const Vector& split_values,
                       const Indices& neighbours, const py::object& progress) {
    // Stage and part are settled before the state, and the state's lengths before its contents, as
    // each check relies on the one before it.
    const NeighbourPart part = checked_part(function, split, stage, part_index);
    const NeighbourState state =
        checked_state(function, split, order, axis, split_values, neighbours);
    // The check reads whole searches: without the GIL, so that the parts
    // of a stage check at once.
    bool readable = false;
    run_core(progress, [&] { readable = neighbour_split_readable(split, part, state); });
    // Right lengths say nothing about the values: an index outside its search would lead the core
    // out of the arrays. The answer leaves the lambda as a flag, and the refusal is made here,
    // with the GIL held again.
    if (!readable) {
        refuse(function, "notItsState",
               "the state holds an index outside its search: not the state its stages merged.");
    }
    // The range is half open, so a part from 200 to 300 has 100 entries. The share's arrays hold
    // just those, with entry 0 standing for position 200.
    const std::int64_t length = part.end - part.first;
    // All pointers start null, and each stage sets only those of the arrays it produces.
    NeighbourState share{};
    py::tuple result;
    switch (part.stage) {
        case NeighbourStage::tree: {
            // 16 bytes per entry: int32 order and axis, and a double split. A part of 1000 entries
            // asks for 16000 bytes.
            require_memory(function, bytes_of(static_cast<double>(length), 4 + 4 + 8));
            Indices order_share = indices(length), axis_share = indices(length);
            Vector split_share(static_cast<py::ssize_t>(length));
            share.order = order_share.mutable_data();
            share.axis = axis_share.mutable_data();
            share.split = split_share.mutable_data();
            // The tuple keeps the arrays alive once the local handles go out of scope at the end
            // of this case. share holds bare pointers into them and owns nothing.
            result = py::make_tuple(order_share, axis_share, split_share);
            break;
        }
        case NeighbourStage::queries: {
            require_memory(function, bytes_of(static_cast<double>(length), 4));
            Indices found = indices(length);
            share.neighbours = found.mutable_data();
            // One array still travels as a tuple, so that a merge can treat the shares of all
            // stages alike.
            result = py::make_tuple(found);
            break;
        }
        case NeighbourStage::finish: {
            auto first = column(length), second = column(length);
            share.first_result = first.mutable_data();
            share.second_result = second.mutable_data();
            // The pair is in the order of the call's own results: E1 and E2 for the scan, y and
            // count for the divergence.
            result = py::make_tuple(first, second);
            break;
        }
    }
    // state is for reading and share for writing, so parts running at the same time share no
    // output.
    run_core(progress, [&] { neighbour_split_compute(x.data(), split, part, state, share); });
    return result;
}

// An array of the share, checked to be of its kind and length.
template <class Array>
Array share_entry(const char* function, const py::tuple& share, std::size_t index,
                  std::int64_t length) {
    // check_ tests the element type and layout without converting. An int64 array is therefore
    // refused, not copied into int32.
    if (!Array::check_(share[index])) {
        throw py::type_error(std::string(function) +
                             ": share must be the part's own arrays (int32 and float64, "
                             "C-contiguous)");
    }
    // Takes a new reference to the same array without copying or testing it, which is valid only
    // because check_ has just passed.
    auto array = py::reinterpret_borrow<Array>(share[index]);
    require_length(function, array, length, "share");
    return array;
}

// Lays one share into the caller's arrays with the GIL held, so no run_core and no progress here.
// Every check made in this function comes before the core's merge, so a share refused by them
// leaves the state as it was.
void merge_binding(const char* function, const NeighbourSplit& split, std::int32_t stage,
                   std::int64_t part_index, const py::tuple& share, Indices& order,
                   Indices& axis, Vector& split_values, Indices& neighbours,
                   py::array_t<double, py::array::c_style>& first_result,
                   py::array_t<double, py::array::c_style>& second_result) {
    const NeighbourPart part = checked_part(function, split, stage, part_index);
    // Called for its length checks. The view it returns lacks the result arrays, so a full one is
    // built below.
    checked_state(function, split, order, axis, split_values, neighbours);
    const std::int64_t results = neighbour_split_result_length(split);
    require_length(function, first_result, results, "first_result");
    require_length(function, second_result, results, "second_result");
    const std::int64_t length = part.end - part.first;
    // The counts match the tuples part_binding returns: order, axis and split for a tree, the
    // found neighbours for queries, two results for a finish.
    const std::size_t entries = part.stage == NeighbourStage::tree      ? 3
                                : part.stage == NeighbourStage::queries ? 1
                                                                        : 2;
    // Tested before any entry is taken, so the indexing below stays within the tuple.
    if (share.size() != entries) {
        refuse(function, "wrongLength",
               "share must hold the part's " + std::to_string(entries) + " arrays; got " +
                   std::to_string(share.size()) + ".");
    }
    // mutable_data throws on a read-only array, which stops the merge before anything is written.
    const NeighbourState state{order.mutable_data(), axis.mutable_data(),
                               split_values.mutable_data(), neighbours.mutable_data(),
                               first_result.mutable_data(), second_result.mutable_data()};
    NeighbourState given{};
    // These handles outlive the switch and hold references to the share's arrays, so the pointers
    // in given stay valid until the merge has run.
    Indices kept_indices[2];
    Vector kept_values[2];
    switch (part.stage) {
        // The positions 0, 1 and 2 must stay in step with the tuple built for this stage in
        // part_binding.
        case NeighbourStage::tree:
            kept_indices[0] = share_entry<Indices>(function, share, 0, length);
            kept_indices[1] = share_entry<Indices>(function, share, 1, length);
            kept_values[0] = share_entry<Vector>(function, share, 2, length);
            given.order = const_cast<std::int32_t*>(kept_indices[0].data());
            given.axis = const_cast<std::int32_t*>(kept_indices[1].data());
            given.split = const_cast<double*>(kept_values[0].data());
            break;
        case NeighbourStage::queries:
            kept_indices[0] = share_entry<Indices>(function, share, 0, length);
            given.neighbours = const_cast<std::int32_t*>(kept_indices[0].data());
            break;
        // The same two slots serve both calls; which results they are depends on the arrays the
        // caller passed as first_result and second_result.
        case NeighbourStage::finish:
            kept_values[0] = share_entry<Vector>(function, share, 0, length);
            kept_values[1] = share_entry<Vector>(function, share, 1, length);
            given.first_result = const_cast<double*>(kept_values[0].data());
            given.second_result = const_cast<double*>(kept_values[1].data());
            break;
    }
    // part says where in the state the share belongs. Index values are tested when a later part
    // follows them, by neighbour_split_readable.
    neighbour_split_merge(part, given, state);
}

using Results = py::array_t<double, py::array::c_style>;

}  // namespace

void register_neighbours(py::module_& m) {
    // constexpr lets the lambdas below use these two names without capturing them. As ordinary
    // variables they would need a capture.
    constexpr auto scan = NeighbourCall::false_neighbour_scan;
    constexpr auto divergence = NeighbourCall::lyapunov_divergence;
    m.def("false_neighbour_scan", &false_neighbour_scan_binding, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("mmax"), py::arg("w"), py::arg("progress"));
    m.def("lyapunov_divergence", &lyapunov_divergence_binding, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"), py::arg("progress"));
    // The checks are offered alone and take no progress, since they never enter run_core.
    m.def("false_neighbour_scan_check", &false_neighbour_scan_check, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("mmax"), py::arg("w"));
    m.def("lyapunov_divergence_check", &lyapunov_divergence_check, py::arg("x").noconvert(),
          py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"));

    m.def("false_neighbour_scan_split",
          [](const Vector& x, std::int32_t tau, std::int32_t mmax, std::int32_t w,
             std::int32_t parts) {
              // This name appears in refusals about parts or memory for the state. Those about the
              // samples and ranges carry the whole call's name.
              const char* function = "false_neighbour_scan_split";
              // The 0 fills the place of K, which the scan does not have.
              return split_binding(function,
                                   checked_split(function, scan, x, tau, mmax, w, 0, parts));
          },
          py::arg("x").noconvert(), py::arg("tau"), py::arg("mmax"), py::arg("w"),
          py::arg("parts"));
    // A part gets the whole series and state, not a slice, and the same tau, mmax, w and parts as
    // the split. Other values could describe another division of the work.
    m.def("false_neighbour_scan_part",
          [](const Vector& x, std::int32_t tau, std::int32_t mmax, std::int32_t w,
             std::int32_t parts, std::int32_t stage, std::int64_t part, const Indices& order,
             const Indices& axis, const Vector& split, const Indices& neighbours,
             const py::object& progress) {
              const char* function = "false_neighbour_scan_part";
              return part_binding(function, x,
                                  checked_split(function, scan, x, tau, mmax, w, 0, parts),
                                  stage, part, order, axis, split, neighbours, progress);
          },
          py::arg("x").noconvert(), py::arg("tau"), py::arg("mmax"), py::arg("w"),
          py::arg("parts"), py::arg("stage"), py::arg("part"), py::arg("order").noconvert(),
          py::arg("axis").noconvert(), py::arg("split").noconvert(),
          py::arg("neighbours").noconvert(), py::arg("progress"));
    // The state arrays are changed in place, so noconvert matters more here than elsewhere: a
    // converted copy would take the writes and then be lost. It does not reach inside the share
    // tuple, whose entries share_entry checks instead.
    m.def("false_neighbour_scan_merge",
          [](const Vector& x, std::int32_t tau, std::int32_t mmax, std::int32_t w,
             std::int32_t parts, std::int32_t stage, std::int64_t part, const py::tuple& share,
             Indices& order, Indices& axis, Vector& split, Indices& neighbours, Results& E1,
             Results& E2) {
              const char* function = "false_neighbour_scan_merge";
              merge_binding(function,
                            checked_split(function, scan, x, tau, mmax, w, 0, parts, false),
                            stage, part, share, order, axis, split, neighbours, E1, E2);
          },
          py::arg("x").noconvert(), py::arg("tau"), py::arg("mmax"), py::arg("w"),
          py::arg("parts"), py::arg("stage"), py::arg("part"), py::arg("share"),
          py::arg("order").noconvert(), py::arg("axis").noconvert(),
          py::arg("split").noconvert(), py::arg("neighbours").noconvert(),
          py::arg("E1").noconvert(), py::arg("E2").noconvert());

    // The py::arg names are matched to the lambda's parameters by position. tau, m, w, K and parts
    // are all int32, so names listed in another order would compile and bind the wrong values.
    m.def("lyapunov_divergence_split",
          [](const Vector& x, std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t K,
             std::int32_t parts) {
              const char* function = "lyapunov_divergence_split";
              return split_binding(function,
                                   checked_split(function, divergence, x, tau, m, w, K, parts));
          },
          py::arg("x").noconvert(), py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"),
          py::arg("parts"));
    // As for the scan, with K as a real argument. It must be the split's own K, as must the other
    // arguments.
    m.def("lyapunov_divergence_part",
          [](const Vector& x, std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t K,
             std::int32_t parts, std::int32_t stage, std::int64_t part, const Indices& order,
             const Indices& axis, const Vector& split, const Indices& neighbours,
             const py::object& progress) {
              const char* function = "lyapunov_divergence_part";
              return part_binding(function, x,
                                  checked_split(function, divergence, x, tau, m, w, K, parts),
                                  stage, part, order, axis, split, neighbours, progress);
          },
          py::arg("x").noconvert(), py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"),
          py::arg("parts"), py::arg("stage"), py::arg("part"), py::arg("order").noconvert(),
          py::arg("axis").noconvert(), py::arg("split").noconvert(),
          py::arg("neighbours").noconvert(), py::arg("progress"));
    m.def("lyapunov_divergence_merge",
          [](const Vector& x, std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t K,
             std::int32_t parts, std::int32_t stage, std::int64_t part, const py::tuple& share,
             Indices& order, Indices& axis, Vector& split, Indices& neighbours, Results& y,
             Results& count) {
              const char* function = "lyapunov_divergence_merge";
              // y and count go in as the first and second results, the order in which the finish
              // stage returns them.
              merge_binding(function,
                            checked_split(function, divergence, x, tau, m, w, K, parts, false),
                            stage, part, share, order, axis, split, neighbours, y, count);
          },
          py::arg("x").noconvert(), py::arg("tau"), py::arg("m"), py::arg("w"), py::arg("K"),
          py::arg("parts"), py::arg("stage"), py::arg("part"), py::arg("share"),
          py::arg("order").noconvert(), py::arg("axis").noconvert(),
          py::arg("split").noconvert(), py::arg("neighbours").noconvert(),
          py::arg("y").noconvert(), py::arg("count").noconvert());
}
