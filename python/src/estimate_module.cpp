// phasekit._core's estimators: the Python layer (phasekit/estimators.py)
// passes the series as a C-contiguous float64 vector and the options it was
// given by their Python names; the rules run in the core (core/estimate)
// and their result record comes back as a list of (name, kind, value).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/workspace_libc.h"
#include "estimate/estimate.h"

namespace py = pybind11;
using namespace phasekit;

namespace {

using Vector = py::array_t<double, py::array::c_style>;

struct EstimatePoll {
    PyObject* progress;
    std::chrono::steady_clock::time_point next;
};

// At most every 50 ms: Python's signal handlers (Ctrl-C) and the progress.
bool poll_estimate(void* context, double progress) {
    auto* poll = static_cast<EstimatePoll*>(context);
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

const char* kind_name(estimate::FieldKind kind, bool whole) {
    switch (kind) {
        case estimate::FieldKind::matrix: return whole ? "counts" : "matrix";
        case estimate::FieldKind::indices: return "indices";
        case estimate::FieldKind::text: return "text";
        case estimate::FieldKind::texts: return "texts";
    }
    return "";
}

// options: {python name: float, sequence of floats, str or None (a bound of none)}.
py::list run_estimate(const std::string& name, const Vector& x, const py::object& positional,
                      const py::dict& options, const py::object& progress) {
    const estimate::EstimatorSpec* spec = estimate::estimator_named(name.c_str());
    if (spec == nullptr) throw py::value_error("no estimator " + name);
    estimate::EstimateCall call;
    call.spec = spec;
    call.host = estimate::Host::python;
    call.x = Series{x.data(), static_cast<std::int32_t>(x.size())};
    if (!positional.is_none()) {
        call.positional_given = true;
        call.positional = positional.cast<double>();
    }
    std::vector<Vector> lists;  // kept alive for the call
    std::vector<std::string> texts;
    lists.reserve(options.size());
    texts.reserve(options.size());
    for (const auto& item : options) {
        const std::string option = py::str(item.first);
        const std::int32_t index = estimate::option_index(*spec, estimate::Host::python,
                                                          option.c_str());
        if (index < 0) throw py::value_error("no option " + option);
        estimate::OptionSlot& slot = call.options[index];
        slot.given = true;
        const py::handle value = item.second;
        switch (spec->options[index].kind) {
            case estimate::OptionKind::text:
                texts.push_back(py::str(value));
                slot.text = texts.back().c_str();
                break;
            case estimate::OptionKind::list:
                lists.push_back(Vector::ensure(value));
                slot.list = lists.back().data();
                slot.length = static_cast<std::int32_t>(lists.back().size());
                break;
            case estimate::OptionKind::bound:
                if (value.is_none()) {
                    slot.empty = true;
                    break;
                }
                slot.number = value.cast<double>();
                break;
            case estimate::OptionKind::number:
                slot.number = value.cast<double>();
                break;
        }
    }
    estimate::Record record;
    estimate::Refusal refusal;
    bool done = false;
    bool interrupted = false;
    std::string failure;
    bool failed = false;
    EstimatePoll poll{progress.ptr(), std::chrono::steady_clock::now() +
                                          std::chrono::milliseconds(50)};
    set_poll_handler(poll_estimate, &poll);
    {
        py::gil_scoped_release released;
        try {
            done = estimate::run_estimator(call, record, refusal);
        } catch (CallFailed& e) {
            failed = true;
            failure = std::move(e.message);
        } catch (CallInterrupted&) {
            interrupted = true;
        }
    }
    set_poll_handler(nullptr, nullptr);
    if (interrupted) throw py::error_already_set();
    if (failed) {
        if (failure == "out of memory") throw std::bad_alloc();
        throw std::runtime_error(failure);
    }
    if (!done) {
        const std::string identifier = "phasekit:" + name + ":" + refusal.reason;
        const py::object error = py::module_::import("phasekit._errors").attr("ArgumentError");
        const py::object instance = error(name + ": " + refusal.message, identifier);
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
        throw py::error_already_set();
    }
    py::list fields;
    for (std::int32_t k = 0; k < record.count; ++k) {
        const estimate::RecordField& field = record.fields[k];
        fields.append(py::make_tuple(field.name, kind_name(field.kind, field.whole),
                                     field_value(field)));
    }
    estimate::record_release(record);
    return fields;
}

}  // namespace

void register_estimators(py::module_& m) {
    m.def("estimate", &run_estimate, py::arg("name"), py::arg("x").noconvert(),
          py::arg("positional"), py::arg("options"), py::arg("progress"));
}
