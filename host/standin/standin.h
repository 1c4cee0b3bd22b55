// The stand-in host: a small MEX host of the project's own, for tests and
// for running plug-ins without MATLAB.
//
// libmx (standin_mx.cpp) implements arrays, working memory and the call
// scope; libmex (standin_mex.cpp) the error exit and the printed text,
// which the call's outcome records. A call made through
// call_plugin() tracks every block obtained with mxMalloc/mxCalloc and
// every array created; the error exit ends the call by unwinding back to
// call_plugin(), which hands the message bytes to the caller and reclaims
// what the call allocated, as a real host does. On a normal return, blocks
// still held are reclaimed too and counted, so tests can prove that a
// plug-in frees its own memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mex_api.h"

#if defined(_WIN32)
#if defined(PHASEKIT_BUILDING_STANDIN)
#define PHASEKIT_STANDIN_API __declspec(dllexport)
#else
#define PHASEKIT_STANDIN_API __declspec(dllimport)
#endif
#else
#define PHASEKIT_STANDIN_API __attribute__((visibility("default")))
#endif

namespace phasekit::standin {

using MexFunction = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Numeric, logical and char arrays hold their elements in their own type,
// as a host does (an integer class rounds to nearest and saturates).
enum class ArrayClass {
    Double, Single, Int32, Logical, Char, Cell, Struct, FunctionHandle,
    Int8, UInt8, Int16, UInt16, UInt32, Int64, UInt64
};

// --- Arrays owned by the caller (inputs) ----------------------------------
// A rows x columns array of `cls`; `real` (and `imag`) give its elements in
// column-major order, missing elements are 0.
PHASEKIT_STANDIN_API mxArray* new_array(std::size_t rows, std::size_t columns,
                                        const std::vector<double>& real = {},
                                        ArrayClass cls = ArrayClass::Double);
PHASEKIT_STANDIN_API mxArray* new_complex_array(std::size_t rows, std::size_t columns,
                                                const std::vector<double>& real,
                                                const std::vector<double>& imag);
PHASEKIT_STANDIN_API mxArray* new_sparse_array(std::size_t rows, std::size_t columns,
                                               const std::vector<double>& real = {});
// A real double array over storage the caller owns and keeps alive until
// destroy_array (rows * columns doubles, e.g. a large read-only mapping).
// Its data are not copied, and not compared after a call: storage the
// caller maps read-only cannot change without a fault.
PHASEKIT_STANDIN_API mxArray* new_borrowed_array(std::size_t rows, std::size_t columns,
                                                 const double* data);
PHASEKIT_STANDIN_API void destroy_array(mxArray* array);
PHASEKIT_STANDIN_API std::size_t rows_of(const mxArray* array);
PHASEKIT_STANDIN_API std::size_t columns_of(const mxArray* array);
PHASEKIT_STANDIN_API std::vector<double> values_of(const mxArray* array);
// The parts of a struct, cell or char result (null or empty when absent).
PHASEKIT_STANDIN_API mxArray* field_of(const mxArray* array, const std::string& name);
PHASEKIT_STANDIN_API std::vector<std::string> field_names_of(const mxArray* array);
PHASEKIT_STANDIN_API mxArray* cell_of(const mxArray* array, std::size_t index);
PHASEKIT_STANDIN_API std::string text_of(const mxArray* array);

// --- Calls -----------------------------------------------------------------
struct CallOutcome {
    bool raised = false;       // ended through the error exit
    std::string identifier;    // empty for mexErrMsgTxt
    std::string message;       // the exact bytes passed, without the NUL
    std::vector<mxArray*> outputs;  // plhs slots (max(nlhs, 1)); owned by the caller
    std::size_t blocks_left = 0;    // blocks held at a normal return (reclaimed)
    std::size_t arrays_left = 0;    // created arrays not returned (reclaimed)
    bool inputs_changed = false;    // some input's data differ after the call
    bool wrote_past_outputs = false;  // stored into plhs beyond its slots
    std::size_t blocks_obtained = 0;  // mxMalloc/mxCalloc calls during the call
    std::size_t arrays_created = 0;   // arrays created during the call
    std::string printed;              // the text the call printed (mexPrintf)
    std::vector<std::string> evaluated;  // the commands it ran (mexEvalString)
};

// Calls `entry` with fresh plhs slots; never throws for an error exit.
PHASEKIT_STANDIN_API CallOutcome call_plugin(MexFunction entry, int nlhs,
                                             const std::vector<const mxArray*>& inputs);
// Releases the outputs of an outcome.
PHASEKIT_STANDIN_API void release_outputs(CallOutcome& outcome);

// The largest single block or result (in bytes) the stand-in supplies; a
// larger request ends the call as out of memory. Returns the previous
// limit (8 GiB unless changed).
PHASEKIT_STANDIN_API std::size_t set_largest_block(std::size_t bytes);

// Blocks and arrays currently alive in the stand-in (all callers).
PHASEKIT_STANDIN_API std::size_t live_blocks();
PHASEKIT_STANDIN_API std::size_t live_arrays();

// --- Loading ---------------------------------------------------------------
struct Plugin {
    void* handle = nullptr;
    MexFunction entry = nullptr;
};
// Opens a built plug-in file by name and finds its mexFunction; on failure
// returns a Plugin with a null entry and sets `error`.
Plugin load_plugin(const std::string& path, std::string* error);
void unload_plugin(Plugin& plugin);

}  // namespace phasekit::standin

// The error exit's hook into the call scope (libmex -> libmx).
extern "C" [[noreturn]] PHASEKIT_STANDIN_API void phasekit_standin_raise(const char* identifier,
                                                                         const char* message);
// The print and evaluation hooks (libmex -> libmx): recorded in the
// current call's outcome; outside a call, text goes to standard output.
extern "C" PHASEKIT_STANDIN_API void phasekit_standin_print(const char* text);
extern "C" PHASEKIT_STANDIN_API void phasekit_standin_evaluate(const char* command);
