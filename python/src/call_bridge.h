// How every module of phasekit._core runs a core call: the poll the core
// reaches between blocks of work, and the call itself with the GIL released
// and its error exits turned into Python exceptions, written once.
//
// At most every 50 ms the poll takes the GIL, runs Python's signal handlers
// (Ctrl-C raises KeyboardInterrupt there) and reports progress. A pending
// Python error ends the call: the core releases its blocks and throws
// CallInterrupted, and the error is raised as it stands.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "checks.h"
#include "common/workspace.h"
#include "common/workspace_libc.h"

namespace phasekit::binding {

struct PollContext {
    PyObject* progress;  // callable(fraction) or None, borrowed
    std::chrono::steady_clock::time_point next;
};

inline PollContext poll_context(const py::object& progress) {
    return PollContext{progress.ptr(),
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(50)};
}

inline bool poll_from_python(void* context, double progress) {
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

// How a core call ended.
struct CoreOutcome {
    bool failed = false;
    bool interrupted = false;
    Failure reason = Failure::kGeneral;
    std::string message;
};

// Runs compute() with the GIL released and `poll` as the core's poll.
template <class Compute>
CoreOutcome run_released(PollContext& poll, Compute&& compute) {
    CoreOutcome outcome;
    set_poll_handler(poll_from_python, &poll);
    {
        py::gil_scoped_release released;
        try {
            compute();
        } catch (CallFailed& e) {
            outcome.failed = true;
            outcome.message = std::move(e.message);
            outcome.reason = e.reason;
        } catch (CallInterrupted&) {
            outcome.interrupted = true;
        }
    }
    set_poll_handler(nullptr, nullptr);
    return outcome;
}

// An error exit by its reason: the entropy's end-reserve failure as
// ReserveTooSmallError, an allocation failure as MemoryError, any other as
// RuntimeError.
[[noreturn]] inline void raise_failure(const CoreOutcome& outcome) {
    switch (outcome.reason) {
        case Failure::kReserveTooSmall:
            raise_instance(error_class("ReserveTooSmallError")(py::bytes(outcome.message)));
        case Failure::kOutOfMemory:
            throw std::bad_alloc();
        case Failure::kGeneral:
            break;
    }
    throw std::runtime_error(outcome.message);
}

// An interruption raises the error the poll left pending.
inline void raise_if_ended(const CoreOutcome& outcome) {
    if (outcome.interrupted) throw py::error_already_set();
    if (outcome.failed) raise_failure(outcome);
}

// One core call with progress reported to `progress` (a callable or None).
template <class Compute>
void run_core(const py::object& progress, Compute&& compute) {
    PollContext poll = poll_context(progress);
    raise_if_ended(run_released(poll, std::forward<Compute>(compute)));
}

}  // namespace phasekit::binding
