// phasekit._core's series reader: the core's reading of delimited text,
// for phasekit.read_series (phasekit/series_file.py).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "call_bridge.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "io/series_text.h"

namespace py = pybind11;
using namespace phasekit;

namespace {

// (values, dropped lines, column read, refusal reason or "", message, line,
// the bytes an outOfMemory refusal needed).
py::tuple read_series_text(const std::string& path, const py::object& column_name,
                           std::int32_t column_index, bool drop_missing, const std::string& delimiter,
                           std::int64_t max_bytes) {
    if (path.find('\0') != std::string::npos) throw py::value_error("the path holds a NUL byte");
    SeriesRequest request;
    std::string name;
    if (!column_name.is_none()) {
        name = column_name.cast<std::string>();
        request.column_name = name.c_str();
    }
    request.column_index = column_index;
    request.index_base = 0;
    request.drop_missing = drop_missing;
    request.delimiter = delimiter.empty() ? 0 : delimiter[0];
    request.column_option = "column=";
    request.drop_option = "missing=\"drop\"";
    SeriesText out;
    // Ctrl-C ends a long read; the reader reports no progress.
    binding::PollContext poll = binding::poll_context(py::none());
    const binding::CoreOutcome outcome = binding::run_released(
        poll, [&] { read_series_file(path.c_str(), max_bytes, request, &out); });
    if (outcome.interrupted) throw py::error_already_set();
    // The reader's only error exit is an allocation that failed.
    if (outcome.failed) throw std::bad_alloc();
    const bool read = out.refusal == SeriesRefusal::kNone;
    py::array_t<double> values(read ? out.count : 0);
    py::array_t<std::int64_t> dropped(read ? out.dropped_count : 0);
    if (read) {
        if (out.count > 0) std::memcpy(values.mutable_data(), out.values, sizeof(double) * out.count);
        if (out.dropped_count > 0) {
            std::memcpy(dropped.mutable_data(), out.dropped_lines,
                        sizeof(std::int64_t) * out.dropped_count);
        }
    }
    work_free(out.values);
    work_free(out.dropped_lines);
    return py::make_tuple(values, dropped, out.column, series_refusal_reason(out.refusal),
                          py::bytes(out.message), out.line, out.need);
}

// (the file's bytes or None, refusal reason or "", message, bytes needed): the core's opening
// rules (regular files only, the size limit) for the formats Python reads.
py::tuple read_file(const std::string& path, std::int64_t max_bytes) {
    if (path.find('\0') != std::string::npos) throw py::value_error("the path holds a NUL byte");
    SeriesText out;
    char* bytes = nullptr;
    std::int64_t length = 0;
    bool failed = false;
    {
        py::gil_scoped_release released;
        try {
            read_file_bytes(path.c_str(), max_bytes, &bytes, &length, &out);
        } catch (CallFailed&) {
            failed = true;
        }
    }
    if (failed) throw std::bad_alloc();
    py::object content = py::none();
    if (bytes != nullptr) content = py::bytes(bytes, static_cast<std::size_t>(length));
    work_free(bytes);
    return py::make_tuple(content, series_refusal_reason(out.refusal), py::bytes(out.message),
                          out.need);
}

}  // namespace

void register_io(py::module_& m) {
    m.def("read_series_text", &read_series_text, py::arg("path"), py::arg("column_name"),
          py::arg("column_index"), py::arg("drop_missing"), py::arg("delimiter"),
          py::arg("max_bytes"));
    m.def("read_file", &read_file, py::arg("path"), py::arg("max_bytes"));
}
