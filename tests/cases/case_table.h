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

// A field of a 1 x 1 struct result, by its kind: "value" (a real double
// array), "logical" (a logical scalar, values {0} or {1}), "text" (a char
// row, texts {it}) or "texts" (a 1 x N cell of char rows).
struct Field {
    std::string name;
    std::string kind = "value";
    std::size_t rows = 0, columns = 0;
    std::vector<double> values;  // value: column-major; logical: one 0 or 1
    std::vector<std::string> texts;
};

struct Matrix {
    bool present = false;  // the plug-in stored an array in this slot
    std::size_t rows = 0, columns = 0;
    std::vector<double> values;  // column-major
    bool is_struct = false;      // a 1 x 1 struct of `fields`, in their order
    std::vector<Field> fields;
};

// A file the call reads: written with these bytes into a fresh folder, in
// which the call runs (its arguments name it relative to that folder).
struct FixtureFile {
    std::string name;
    std::string bytes;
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
    std::vector<FixtureFile> files;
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

// A result array as the table holds it: a real double array, or a 1 x 1
// struct of double, logical, char and cell-of-char fields.
Matrix matrix_of(const mxArray* array);

// Writes the case's files into a fresh folder and makes it the current
// one for the scope; restores the folder and removes the files after.
class FixtureFolder {
  public:
    explicit FixtureFolder(const std::vector<FixtureFile>& files);
    ~FixtureFolder();
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

  private:
    std::string previous_, folder_;
};

// Calls a plug-in entry with the case's inputs through the stand-in host
// (in a FixtureFolder of its files).
// `problems` collects host-level faults: an input changed, a result stored
// past the slots, memory or arrays left behind, and for a refused call
// (an identified error) anything obtained before the refusal.
Outcome call_plugin(standin::MexFunction entry, const Case& c, std::string* problems);

// The host-level faults of a finished call (its outputs already released),
// given the stand-in's live blocks and arrays before it; empty when none.
// `judges_content`: the call reads a file and may refuse what it holds
// after obtaining memory.
std::string host_problems(const standin::CallOutcome& call, std::size_t blocks_before,
                          std::size_t arrays_before, bool judges_content = false);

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
