// phasekit._core's estimators: the Python layer (phasekit/estimators.py)
// passes the series as a C-contiguous float64 vector and the options it was
// given by their Python names; the rules run in the core (core/estimate)
// and their result record comes back as a list of (name, kind, value).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "call_bridge.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "estimate/estimate.h"
#include "estimate/surrogate_comparison.h"

namespace py = pybind11;
using namespace phasekit;

namespace {

using Vector = py::array_t<double, py::array::c_style>;

// --- The routines on several workers -------------------------------------
// With workers other than 1 the estimators' routines run through the
// package's calls in parts (phasekit._calls, workers=...), which give the
// whole calls' bits. A Python error there ends the estimator's call; it is
// kept here and raised when the call has ended.
struct WorkerRoutines {
    // Handed on unchanged as the workers keyword of each call in parts, so its meaning is settled
    // in Python; run_estimate itself just tests it for the integer 1.
    py::object workers;
    // Points at the PollContext in run_estimate's frame. It restores the poll handler after a call
    // in parts and gives access to the progress object.
    binding::PollContext* poll;
    // These three are owned references taken by PyErr_Fetch. A null type means no Python error was
    // kept; run_estimate gives them back to the interpreter with PyErr_Restore.
    PyObject* error_type = nullptr;
    PyObject* error_value = nullptr;
    PyObject* error_trace = nullptr;
};

// Makes a new NumPy array, so Python code gets its own values and not a view of the core's buffer.
// It creates a Python object and therefore needs the GIL; the callers use it inside the arguments
// callback for that reason. A count of 0 gives an empty array and skips the copy.
py::array_t<double> copy_of(const double* values, std::int64_t count) {
    py::array_t<double> array(static_cast<py::ssize_t>(count));
    if (count > 0) std::memcpy(array.mutable_data(), values, sizeof(double) * count);
    return array;
}

// Calls phasekit._calls.NAME(*arguments, workers=...) with the GIL held and
// the estimator's poll handler set again afterwards.
template <class Arguments, class Store>
void call_in_parts(void* context, const char* name, Arguments&& arguments, Store&& store,
                   const char* module = "phasekit._calls") {
    auto* routines = static_cast<WorkerRoutines*>(context);
    bool failed = false;
    {
        // The GIL is held for this block alone. Its closing brace destroys the Python objects made
        // here and releases the GIL before the handler is set and work_fail is called.
        py::gil_scoped_acquire gil;
        try {
            // A null name selects the surrogates' function, and module is then ignored.
            const py::object call =
                name == nullptr ? py::module_::import("phasekit.estimators").attr("_surrogate_parts")
                                : py::module_::import(module).attr(name);
            py::dict keywords;
            keywords["workers"] = routines->workers;
            // The test for a null name comes first because the surrogates' call takes the progress
            // object as its third positional argument and must not get it again as a keyword.
            if (name != nullptr && std::strcmp(module, "phasekit._calls") != 0) {
                // The package's own calls show no bar of the estimator's;
                // the reference counts report to it.
                keywords["progress"] = py::reinterpret_borrow<py::object>(routines->poll->progress);
            }
            // arguments() runs here, and not in the caller, because it builds Python objects and
            // needs the GIL. store copies the answer into the core's arrays while the returned
            // object is still alive; a Python error raised in either callback is kept just like
            // one from the call itself.
            store(call(*arguments(), **keywords));
        } catch (py::error_already_set& error) {
            // restore makes the caught error the interpreter's current one, and PyErr_Fetch takes
            // it out again as plain pointers. No error is then left pending while the core winds
            // up, and the pointers outlive the exception object.
            error.restore();
            PyErr_Fetch(&routines->error_type, &routines->error_value, &routines->error_trace);
            failed = true;
        }
    }
    set_poll_handler(binding::poll_from_python, routines->poll);
    // This text is not what the user sees: run_estimate looks at error_type before it looks at the
    // core's failure, and raises the kept Python error.
    if (failed) work_fail("phasekit: a call in parts failed");
}

// The dimensions go to Python as doubles, the type in which pair_count_grid's own entry points
// take them, so they are widened first.
void grid_in_parts(void* context, double* out, Series x, std::int32_t tau,
                   const std::int32_t* dims, std::int32_t n, const double* radii, std::int32_t k,
                   std::int32_t w) {
    std::vector<double> dimensions(dims, dims + n);
    call_in_parts(context, "pair_count_grid",
                  [&] {
                      return py::make_tuple(copy_of(x.data, x.length), tau,
                                            copy_of(dimensions.data(), n), copy_of(radii, k), w);
                  },
                  [&](const py::object& C) {
                      // The core's grid is column-major, so the answer is brought to that order
                      // before the flat copy. In a 2 by 3 grid, element [1, 0] lands in out[1] and
                      // element [0, 1] in out[2]; a row-major copy would put them in each other's
                      // neighbours' places.
                      const auto grid = py::array_t<double, py::array::f_style>::ensure(C);
                      std::memcpy(out, grid.data(), sizeof(double) * n * k);
                  });
}

// Works as grid_in_parts does, with the runs and their length added to the arguments. Its module
// is not phasekit._calls, so call_in_parts passes the progress object along.
void reference_grid_in_parts(void* context, double* out, Series x, std::int32_t tau,
                             const std::int32_t* dims, std::int32_t n, const double* radii,
                             std::int32_t k, std::int32_t w, std::int32_t runs,
                             std::int32_t run_length) {
    std::vector<double> dimensions(dims, dims + n);
    call_in_parts(
        context, "reference_grid",
        [&] {
            return py::make_tuple(copy_of(x.data, x.length), tau, copy_of(dimensions.data(), n),
                                  copy_of(radii, k), w, runs, run_length);
        },
        [&](const py::object& C) {
            const auto grid = py::array_t<double, py::array::f_style>::ensure(C);
            std::memcpy(out, grid.data(), sizeof(double) * n * k);
        },
        "phasekit._estimator_parts");
}

// The Python function answers with a pair: a flag, which becomes the return value, and n_m values,
// which are copied to out whatever the flag says.
bool entropy_in_parts(void* context, double* out, const double* y, std::int32_t n, double r,
                      const std::int32_t* dims, std::int32_t n_m, std::int32_t bmax,
                      std::int32_t w) {
    std::vector<double> dimensions(dims, dims + n_m);
    bool complete = false;
    call_in_parts(
        context, "entropy_per_step",
        [&] { return py::make_tuple(copy_of(y, n), r, copy_of(dimensions.data(), n_m), bmax, w); },
        [&](const py::object& found) {
            const py::tuple pair = found.cast<py::tuple>();
            complete = pair[0].cast<bool>();
            const auto values = py::array_t<double>::ensure(pair[1]);
            std::memcpy(out, values.data(), sizeof(double) * n_m);
        },
        "phasekit._estimator_parts");
    return complete;
}

// Both curves must hold at least mmax values, since that many are copied from each.
void scan_in_parts(void* context, double* E1, double* E2, const double* x, std::int32_t n,
                   std::int32_t tau, std::int32_t mmax, std::int32_t w) {
    call_in_parts(context, "false_neighbour_scan", [&] { return py::make_tuple(copy_of(x, n), tau, mmax, w); },
                  [&](const py::object& curves) {
                      const auto first = py::array_t<double>::ensure(curves.attr("E1"));
                      const auto second = py::array_t<double>::ensure(curves.attr("E2"));
                      std::memcpy(E1, first.data(), sizeof(double) * mmax);
                      std::memcpy(E2, second.data(), sizeof(double) * mmax);
                  });
}

// Each curve has K + 1 entries, one more than the argument K: for K = 20, 21 doubles are copied
// into y and 21 into count, and both buffers must have that room.
void divergence_in_parts(void* context, double* y, double* count, const double* x,
                         std::int32_t n, std::int32_t tau, std::int32_t m, std::int32_t w,
                         std::int32_t K) {
    call_in_parts(context, "lyapunov_divergence", [&] { return py::make_tuple(copy_of(x, n), tau, m, w, K); },
                  [&](const py::object& curves) {
                      const auto mean = py::array_t<double>::ensure(curves.attr("y"));
                      const auto pairs = py::array_t<double>::ensure(curves.attr("count"));
                      std::memcpy(y, mean.data(), sizeof(double) * (K + 1));
                      std::memcpy(count, pairs.data(), sizeof(double) * (K + 1));
                  });
}

// The three curves are copied by attribute name, T values each: Smean to mean, dSmean to spread
// and Scor to corrected.
void sweep_in_parts(void* context, double* mean, double* spread, double* corrected,
                    const double* x, std::int32_t N, std::int32_t T) {
    call_in_parts(context, "window_scan", [&] { return py::make_tuple(copy_of(x, N), T); },
                  [&](const py::object& curves) {
                      const auto a = py::array_t<double>::ensure(curves.attr("Smean"));
                      const auto b = py::array_t<double>::ensure(curves.attr("dSmean"));
                      const auto c = py::array_t<double>::ensure(curves.attr("Scor"));
                      std::memcpy(mean, a.data(), sizeof(double) * T);
                      std::memcpy(spread, b.data(), sizeof(double) * T);
                      std::memcpy(corrected, c.data(), sizeof(double) * T);
                  });
}

// The text of the estimator's stages ("NAME: STAGE ..." as one begins, its
// time as it ends) for the progress bar's stage(text), where it has one; a
// failure of the display is not the call's.
void stage_to_python(void* context, const char* text) {
    // The context here is the PollContext given to set_print_handler, not the WorkerRoutines that
    // the routines above receive.
    auto* poll = static_cast<binding::PollContext*>(context);
    py::gil_scoped_acquire gil;
    if (!PyObject_HasAttrString(poll->progress, "stage")) return;
    PyObject* answer = PyObject_CallMethod(poll->progress, "stage", "s", text);
    if (answer == nullptr) {
        // The error is dropped here, as one left pending would surface later in some unrelated
        // Python call.
        PyErr_Clear();
    } else {
        // PyObject_CallMethod returns a new reference, which has to be given up even though the
        // answer is not used.
        Py_DECREF(answer);
    }
}

// The surrogates of a comparison shared among the workers: each part
// estimates a range of surrogates on its own thread with the core's own
// routines (phasekit.estimators._surrogate_parts runs them), and every
// estimate is that of surrogate k of the seed alone, so any split gives the
// same bits.
void surrogates_in_parts(void* context, const estimate::EstimateCall& call,
                         const estimate::Record& data, const estimate::SurrogateRequest& request,
                         double* estimates) {
    auto* routines = static_cast<WorkerRoutines*>(context);
    estimate::EstimateCall own = call;
    // Empty routines make each part compute within its own thread. With the caller's routines
    // kept, a part would hand its work to the workers again and share this call's WorkerRoutines
    // with the other parts.
    own.routines = estimate::Routines{};
    // The callable below captures these pointers to the caller's objects and to the local copy, so
    // it must not be called once this function has returned.
    const estimate::EstimateCall* shared = &own;
    const estimate::Record* record = &data;
    const estimate::SurrogateRequest* asked = &request;
    call_in_parts(
        context, nullptr,
        [&] {
            // A part covers surrogates first to end - 1 and returns end - first estimates: first =
            // 10 and end = 15 give five values, for surrogates 10 to 14.
            const py::cpp_function part([shared, record, asked](std::int32_t first,
                                                                std::int32_t end) {
                py::array_t<double> out(static_cast<py::ssize_t>(end - first));
                double* values = out.mutable_data();
                // No progress object is given to a single part; the estimator's own goes to
                // _surrogate_parts below, which sees all the parts.
                binding::run_core(py::none(), [&] {
                    estimate::estimate_surrogates(*shared, *record, *asked, first, end, values,
                                                  ProgressSpan{});
                });
                return out;
            });
            return py::make_tuple(part, request.count,
                                  py::reinterpret_borrow<py::object>(routines->poll->progress));
        },
        [&](const py::object& values) {
            // The joined answer must hold request.count estimates in surrogate order, as they are
            // copied in one piece.
            const auto all = py::array_t<double>::ensure(values);
            std::memcpy(estimates, all.data(), sizeof(double) * request.count);
        });
}

// Every kind is copied into new Python objects, which lets run_estimate release the record
// afterwards. Matrices keep the record's column-major order.
py::object field_value(const estimate::RecordField& field) {
    switch (field.kind) {
        case estimate::FieldKind::matrix: {
            py::array_t<double, py::array::f_style> values(
                {static_cast<py::ssize_t>(field.rows), static_cast<py::ssize_t>(field.columns)});
            std::memcpy(values.mutable_data(), field.values,
                        sizeof(double) * static_cast<std::size_t>(field.rows) *
                            static_cast<std::size_t>(field.columns));
            return std::move(values);
        }
        case estimate::FieldKind::indices: {
            py::list indices;
            // Indices are stored as doubles in a single row, so their number is columns, whereas
            // texts are counted by rows.
            for (std::int32_t k = 0; k < field.columns; ++k) {
                indices.append(static_cast<std::int64_t>(field.values[k]));
            }
            return std::move(indices);
        }
        case estimate::FieldKind::text:
            return py::str(field.text);
        case estimate::FieldKind::texts: {
            py::list texts;
            for (std::int32_t k = 0; k < field.rows; ++k) texts.append(py::str(field.texts[k]));
            return std::move(texts);
        }
    }
    return py::none();
}

// A matrix marked whole has the same value as any other and differs just in the name "counts", by
// which the Python layer can tell it apart.
const char* kind_name(estimate::FieldKind kind, bool whole) {
    switch (kind) {
        case estimate::FieldKind::matrix: return whole ? "counts" : "matrix";
        case estimate::FieldKind::indices: return "indices";
        case estimate::FieldKind::text: return "text";
        case estimate::FieldKind::texts: return "texts";
    }
    return "";
}

// A number the Python layer passed, or a TypeError naming it.
double number_of(const py::handle& value, const std::string& name) {
    try {
        return value.cast<double>();
    } catch (const py::cast_error&) {
        throw py::type_error(name + " must be a number");
    }
}

// options: {python name: float, sequence of floats, str or None (a bound of none)}.
py::list run_estimate(const std::string& name, const Vector& x, const py::object& positional,
                      const py::dict& options, const py::object& progress,
                      const py::object& workers) {
    const estimate::EstimatorEntry* entry = estimate::estimator_named(name.c_str());
    if (entry == nullptr) throw py::value_error("no estimator " + name);
    estimate::EstimateCall call;
    call.entry = entry;
    call.host = estimate::Host::python;
    // The series is borrowed from x, whose reference lasts until this function returns.
    call.x = Series{x.data(), static_cast<std::int32_t>(x.size())};
    if (!positional.is_none()) {
        call.positional_given = true;
        call.positional = number_of(positional, "the argument after the series");
    }
    std::vector<Vector> lists;  // kept alive for the call
    std::vector<std::string> texts;
    lists.reserve(options.size());
    // The slots keep pointers into these strings, and a short string may store its characters
    // inside the object itself. Growth of the vector would move the strings and leave earlier
    // slots dangling. Each option adds at most one entry, so this reserve rules growth out.
    texts.reserve(options.size());
    for (const auto& item : options) {
        const std::string option = py::str(item.first);
        // The index serves both entry->options, which tells the kind, and call.options, which
        // receives the value.
        const std::int32_t index = estimate::option_index(*entry, estimate::Host::python,
                                                          option.c_str());
        if (index < 0) throw py::value_error("no option " + option);
        estimate::OptionSlot& slot = call.options[index];
        slot.given = true;
        const py::handle value = item.second;
        switch (entry->options[index].kind) {
            case estimate::OptionKind::text:
                texts.push_back(py::str(value));
                slot.text = texts.back().c_str();
                break;
            case estimate::OptionKind::list:
                // ensure may convert the value into a new contiguous float64 array. The slot takes
                // a bare pointer to its data, so the array has to stay in lists until the core is
                // done.
                lists.push_back(Vector::ensure(value));
                if (!lists.back()) {
                    PyErr_Clear();
                    throw py::type_error(option + " must be numbers");
                }
                slot.list = lists.back().data();
                slot.length = static_cast<std::int32_t>(lists.back().size());
                break;
            case estimate::OptionKind::bound:
                if (value.is_none()) {
                    // None for a bound is still an option given: given and empty are both set, and
                    // number is left alone.
                    slot.empty = true;
                    break;
                }
                slot.number = number_of(value, option);
                break;
            case estimate::OptionKind::number:
                slot.number = number_of(value, option);
                break;
        }
    }
    estimate::Record record;
    estimate::Refusal refusal;
    bool done = false;
    binding::PollContext poll = binding::poll_context(progress);
    WorkerRoutines routines{workers, &poll};
    // With the integer 1 the routines stay at their default and the core uses its own. Any other
    // value, None included, goes through Python. The type is tested first because the cast would
    // throw for a value that is not an integer.
    if (!(py::isinstance<py::int_>(workers) && workers.cast<long long>() == 1)) {
        // The functions are matched to the fields of Routines by position, so their order here has
        // to follow that type's declaration.
        call.routines = estimate::Routines{&routines,
                                           grid_in_parts,
                                           scan_in_parts,
                                           divergence_in_parts,
                                           sweep_in_parts,
                                           reference_grid_in_parts,
                                           entropy_in_parts,
                                           surrogates_in_parts};
    }
    call.show_progress = !progress.is_none();
    if (call.show_progress) set_print_handler(stage_to_python, &poll);
    const binding::CoreOutcome outcome =
        binding::run_released(poll, [&] { done = estimate::run_estimator(call, record, refusal); });
    // The handler holds the address of the local poll, so it is removed before any of the exits
    // below can end this frame.
    set_print_handler(nullptr, nullptr);
    // The order of these checks decides which error the user gets: an interruption first, then an
    // error kept from a call in parts, then a failure of the core, and last a refusal by the
    // estimator's rules.
    if (outcome.interrupted) throw py::error_already_set();
    if (routines.error_type != nullptr) {
        // PyErr_Restore takes over the three references, and error_already_set then picks up the
        // error with its original type and traceback.
        PyErr_Restore(routines.error_type, routines.error_value, routines.error_trace);
        throw py::error_already_set();
    }
    if (outcome.failed) binding::raise_failure(outcome);
    // The core ran to its end but refused the call. The identifier joins package, estimator and
    // reason, so estimator NAME refused for memory gives "phasekit:NAME:outOfMemory"; that reason
    // has its own exception class, which also carries the bytes in refusal.need.
    if (!done) {
        const std::string identifier = "phasekit:" + name + ":" + refusal.reason;
        const py::module_ errors = py::module_::import("phasekit._errors");
        const bool memory = std::strcmp(refusal.reason, "outOfMemory") == 0;
        const py::object instance =
            memory ? errors.attr("InsufficientMemoryError")(refusal.message, identifier, refusal.need)
                   : errors.attr("ArgumentError")(name + ": " + refusal.message, identifier);
        binding::raise_instance(instance);
    }
    py::list fields;
    for (std::int32_t k = 0; k < record.count; ++k) {
        const estimate::RecordField& field = record.fields[k];
        fields.append(py::make_tuple(field.name, kind_name(field.kind, field.whole),
                                     field_value(field)));
    }
    // Safe to release at this point because the list holds copies of the fields, not pointers into
    // the record.
    estimate::record_release(record);
    return fields;
}

}  // namespace

void register_estimators(py::module_& m) {
    // With noconvert, x has to arrive as a C-contiguous float64 array; a list or a float32 array
    // is turned down with a TypeError and not silently copied. The options are converted one by
    // one in run_estimate.
    m.def("estimate", &run_estimate, py::arg("name"), py::arg("x").noconvert(),
          py::arg("positional"), py::arg("options"), py::arg("progress"),
          py::arg("workers") = 1);
}
