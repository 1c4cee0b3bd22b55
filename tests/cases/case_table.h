// The table of plug-in calls and their committed outcomes (cases.txt, its
// format in README.md beside it), as C++ reads and writes it, and one call
// of a case through the stand-in host with the promises every call keeps.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "standin.h"

namespace phasekit::cases {

// One right-hand argument.
struct Argument {
    std::string kind = "double";  // double complex sparse single int32 logical char cell struct function_handle
    std::size_t rows = 0, columns = 0;
    std::vector<double> real;  // rows * columns, column-major
    std::vector<double> imag;  // complex only
};

struct Matrix {
    bool present = false;  // the plug-in stored an array in this slot
    std::size_t rows = 0, columns = 0;
    std::vector<double> values;  // column-major
};

// What a call gives: its result arrays, or the error exit's identifier
// (empty for an error without one) and exact message bytes.
struct Outcome {
    bool raised = false;
    std::string identifier;
    std::string message;
    std::vector<Matrix> outputs;  // max(nlhs, 1) slots
};

struct Case {
    std::string label;
    std::string plugin;
    int nlhs = 1;
    std::vector<Argument> inputs;
    Outcome expected;         // with the C library's cos, pow and log
    bool has_win64 = false;   // the own cos, pow and log give other bits
    Outcome win64;
    const Outcome& expected_for(bool own_libm) const {
        return own_libm && has_win64 ? win64 : expected;
    }
};

// Reads a table; on a malformed file returns false with the line in `error`.
bool read_table(const std::string& path, std::vector<Case>* table, std::string* error);
void write_case(std::FILE* file, const Case& c);

// The plug-ins of the one list (mex/plugins.txt): name and call form.
struct PluginEntry {
    std::string name;
    std::string form;
};
bool read_plugin_list(const std::string& path, std::vector<PluginEntry>* list,
                      std::string* error);

// Calls a plug-in entry with the case's inputs through the stand-in host.
// `problems` collects host-level faults: an input changed, a result stored
// past the slots, memory or arrays left behind, and for a refused call
// (an identified error) anything obtained before the refusal.
Outcome call_plugin(standin::MexFunction entry, const Case& c, std::string* problems);

// The host-level faults of a finished call (its outputs already released),
// given the stand-in's live blocks and arrays before it; empty when none.
std::string host_problems(const standin::CallOutcome& call, std::size_t blocks_before,
                          std::size_t arrays_before);

// The bytes of a refusal's message that every run of the call shares: an
// outOfMemory refusal's message ends with the memory the host had at that
// moment (after kMemoryAvailableClause of common/memory_need.h), which is
// left out; any other message whole.
std::string lasting_message(const Outcome& o);

// Elements whose bits differ (NaNs by their bits too); a different shape,
// slot or error (identifier or lasting message) counts as 1.
std::size_t differing_elements(const Outcome& a, const Outcome& b);
inline bool same_outcome(const Outcome& a, const Outcome& b) {
    return differing_elements(a, b) == 0;
}
std::string describe(const Outcome& o);

}  // namespace phasekit::cases
