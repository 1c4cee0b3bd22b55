// The checks every entry point of phasekit._core makes before it reads an
// array or obtains anything, written once for every module of the
// extension. A refusal raises one of phasekit._errors' classes by type:
// ArgumentError (a ValueError) with the identifier
// phasekit:<function>:<reason>, or InsufficientMemoryError (a MemoryError)
// for a call larger than the machine can hold; a wrong dtype or a
// non-contiguous array never reaches a check (pybind11 refuses it with a
// TypeError, every array being taken with noconvert()).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "call_domains.h"
#include "common/memory_need.h"
#include "domains.h"

namespace phasekit::binding {

namespace py = pybind11;

// C-contiguous arrays, accepted as they are, never converted or copied.
using Vector = py::array_t<double, py::array::c_style>;
using Counts = py::array_t<std::int64_t, py::array::c_style>;
using Indices = py::array_t<std::int32_t, py::array::c_style>;

inline std::int32_t length_of(const Vector& v) { return static_cast<std::int32_t>(v.size()); }

// Raises an exception object made from one of phasekit._errors' classes.
[[noreturn]] inline void raise_instance(const py::object& instance) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
    throw py::error_already_set();
}

inline py::object error_class(const char* name) {
    return py::module_::import("phasekit._errors").attr(name);
}

inline std::string identifier_of(const char* function, const char* reason) {
    return std::string("phasekit:") + function + ":" + reason;
}

[[noreturn]] inline void refuse(const char* function, const char* reason,
                                const std::string& message) {
    raise_instance(error_class("ArgumentError")(message, identifier_of(function, reason)));
}

// A count within its domain (host/domains.h), in the plug-ins' words.
inline void require(const char* function, domains::Range range, std::int32_t value,
                    const char* name) {
    char message[160];
    if (domains::outside_range_message(range, value, name, message, sizeof message)) {
        refuse(function, "outOfRange", message);
    }
}

// A count within its call's entry in call_domains.h (the entry's name and
// range, the plug-ins' words), refused as `function`'s.
inline void require(const char* function, calls::Checked argument, std::int32_t value) {
    require(function, argument.range, value, argument.name);
}

// A one-dimensional array (the Python layer flattens what it accepts).
template <class Array>
void require_vector(const char* function, const Array& array, const char* name) {
    if (array.ndim() == 1) return;
    refuse(function, "notVector",
           std::string(name) + " must be one-dimensional; got " + std::to_string(array.ndim()) +
               " dimensions.");
}

// A one-dimensional array of exactly `length` entries.
template <class Array>
void require_length(const char* function, const Array& array, std::int64_t length,
                    const char* name) {
    require_vector(function, array, name);
    if (array.size() == length) return;
    refuse(function, "wrongLength",
           std::string(name) + " must hold " + std::to_string(length) + " entries; got " +
               std::to_string(array.size()) + ".");
}

// A range first <= end within [lowest, highest] (of lags, diagonals,
// points or delays): what a part may be given.
inline void require_span(const char* function, std::int64_t first, std::int64_t end,
                         std::int64_t lowest, std::int64_t highest, const char* what) {
    if (lowest <= first && first <= end && end <= highest) return;
    refuse(function, "notARange",
           "first and end must be a range of the " + std::string(what) + " within [" +
               std::to_string(lowest) + ", " + std::to_string(highest) + "]; got [" +
               std::to_string(first) + ", " + std::to_string(end) + ").");
}

// Refuses, before anything is obtained, a call that needs more than the
// machine can give (common/memory_need.h).
inline void require_memory(const char* function, double need) {
    char message[256];
    if (!exceeds_available_memory(need, message, sizeof message)) return;
    raise_instance(error_class("InsufficientMemoryError")(
        message, identifier_of(function, "outOfMemory"), need));
}

// A list of dimensions decoded to the 32-bit integers the core reads: a
// vector whose every entry is an integer (the Python layer allows integral
// floats) within the 32-bit range and within `range`, all checked before
// the list is made.
inline std::vector<std::int32_t> dimension_list(const char* function, domains::Range range,
                                                const Vector& list, const char* name) {
    require_vector(function, list, name);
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

inline std::vector<std::int32_t> dimension_list(const char* function, calls::Checked argument,
                                                const Vector& list) {
    return dimension_list(function, argument.range, list, argument.name);
}

// Every sample finite (the nearest-neighbour calls), the first that is not
// named.
inline void require_finite(const char* function, const Vector& x, const char* name) {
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

// Entries first ... end-1 of an index array each within [lowest, highest]
// (an index the core follows into another array).
inline void require_indices(const char* function, const std::int32_t* entry, std::int64_t count,
                            std::int32_t lowest, std::int32_t highest, const char* name,
                            const char* reason) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (entry[i] >= lowest && entry[i] <= highest) continue;
        refuse(function, reason,
               std::string(name) + "[" + std::to_string(i) + "] is " + std::to_string(entry[i]) +
                   ", outside [" + std::to_string(lowest) + ", " + std::to_string(highest) +
                   "].");
    }
}

}  // namespace phasekit::binding
