// Argument decoding shared by every gateway.
//
// A gateway names its call once (a Call) and then reads each argument
// through one of these functions. Each applies the toolbox's decoding rule
// and refuses, through the error exit and before any working memory is
// obtained, an argument that rule cannot decode safely. Error identifiers
// have the form phasekit:<function>:<reason>.
#pragma once

#include <cstdint>

#include "common/series.h"
#include "mex_host.h"

namespace phasekit::host {

struct Call {
    const char* function;  // e.g. "s_stat"
    const char* usage;     // e.g. "S = s_stat(m, x, r, t)"
    int nrhs;
    const mxArray* const* prhs;
};

// Ends the call with identifier phasekit:<function>:<reason> and a message
// formatted from `format` (printf style). Never returns.
[[noreturn]] void refuse(const Call& call, const char* reason, const char* format, ...)
#if defined(__MINGW_PRINTF_FORMAT)
    __attribute__((format(__MINGW_PRINTF_FORMAT, 3, 4)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Refuses a call with fewer than `count` right-hand arguments, showing the
// call form.
void require_inputs(const Call& call, int count);

// --- Scalars -------------------------------------------------------------
// Element 0 of the array's real data (a double array with at least one
// element).
double first_element(const Call& call, int index, const char* name);
// The host's scalar accessor (any non-empty numeric or logical array).
double scalar(const Call& call, int index, const char* name);

// Counts, dimensions, delays, windows and frequencies: truncated toward
// zero to a 32-bit signed integer. NaN, infinities and values whose
// truncation leaves the 32-bit range are refused.
std::int32_t truncated_first_element(const Call& call, int index, const char* name);
std::int32_t truncated_scalar(const Call& call, int index, const char* name);
std::int32_t truncate_to_int32(const Call& call, double value, const char* name);

// --- Arrays --------------------------------------------------------------
// The series length is the row count (a row vector is one sample); an
// array with no elements has length 0.
Series series_by_rows(const Call& call, int index, const char* name);
// The length is the larger of rows and columns, so row and column vectors
// read alike; an array with a zero dimension has length 0.
Series vector_by_longer_side(const Call& call, int index, const char* name);
// A row or column vector (or an empty array) of finite samples: an array
// with both dimensions above 1 is refused (notVector), and so is the first
// sample that is NaN or infinite (notFinite, with its 1-based index).
Series finite_vector(const Call& call, int index, const char* name);
// The first `count` elements of the real data, in storage order.
const double* leading_elements(const Call& call, int index, std::int32_t count,
                               const char* name);

// --- Domains -------------------------------------------------------------
void require_at_least(const Call& call, std::int32_t value, std::int32_t lowest,
                      const char* name);
void require_at_most(const Call& call, std::int32_t value, std::int32_t highest,
                     const char* name);
// Every entry of a list that is truncated toward zero when used (a list of
// dimensions) must be finite, within the 32-bit range, and its truncation
// within [lowest, highest].
void require_integer_entries(const Call& call, Series list, std::int32_t lowest,
                             std::int32_t highest, const char* name);

// --- Results -------------------------------------------------------------
// Result k as create_result makes it when the host has room for it
// (k < max(nlhs, 1)); otherwise a working block of the same size, so that a
// result nobody asked for is still computed somewhere. Release it with
// release_if_unasked.
double* result_or_working(const Call& call, int nlhs, mxArray* plhs[], int k,
                          std::int32_t rows, std::int32_t columns);
void release_if_unasked(int nlhs, int k, double* block);
// Creates plhs[k] as a real rows x columns matrix, stores it at once and
// returns its data (null when it has no elements).
double* create_result(const Call& call, mxArray* plhs[], int k, std::int32_t rows,
                      std::int32_t columns);

}  // namespace phasekit::host
