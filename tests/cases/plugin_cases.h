// A table of plug-in calls with what the host-free core gives for each, for
// checks that run the same calls on several builds (the Windows plug-ins
// under wine against the Windows core, and against the Linux build).
// The calls are those of the gateway tests (tests/gateway), written as data.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "standin.h"

namespace phasekit::cases {

// One right-hand argument as the stand-in host builds it.
struct Argument {
    std::size_t rows = 0, columns = 0;
    std::vector<double> real;
    std::vector<double> imag;  // complex when not empty
    bool sparse = false;
    standin::ArrayClass cls = standin::ArrayClass::Double;
};

struct Matrix {
    bool present = false;  // the plug-in stored an array in this slot
    std::size_t rows = 0, columns = 0;
    std::vector<double> values;  // column-major
};

// What a call gives: its result arrays, or the error exit's identifier
// and exact message bytes.
struct Outcome {
    bool raised = false;
    std::string identifier;
    std::string message;
    std::vector<Matrix> outputs;  // max(nlhs, 1) slots
};

struct PluginCase {
    std::string label;
    std::string plugin;
    int nlhs = 1;
    std::vector<Argument> inputs;
    bool uses_libm = false;  // the result goes through cos, pow or log
    // The host-free core's outcome (an error exit of the core comes back
    // as raised with an empty identifier). Empty for a call the gateway
    // refuses before the core is reached; then `refusal` is the identifier.
    std::function<Outcome()> core;
    std::string refusal;
};

std::vector<PluginCase> plugin_cases();

// The core's outcome of a case, with the core's error exit caught.
Outcome core_outcome(const PluginCase& c);

// Calls a plug-in entry with the case's inputs through the stand-in host.
// `problems` collects host-level faults (blocks or arrays left, inputs
// changed, results stored past the slots).
Outcome call_plugin(standin::MexFunction entry, const PluginCase& c, std::string* problems);

// Bit-for-bit equality of two outcomes (NaNs by their bits as well).
bool same_outcome(const Outcome& a, const Outcome& b);
// Elements whose bits differ (or 1 for a different shape or error).
std::size_t differing_elements(const Outcome& a, const Outcome& b);
std::string describe(const Outcome& o);

// Outcome files: one record per case, in table order.
void write_outcome(std::FILE* file, const PluginCase& c, const Outcome& o);
// Reads the next record; false at the end or on a malformed record.
bool read_outcome(std::FILE* file, std::string* label, Outcome* o);

}  // namespace phasekit::cases
