// Argument decoding shared by every gateway.
//
// A gateway names its call once (a Call) and then reads each argument
// through one of these functions. Each applies the toolbox's decoding rule
// and refuses, through the error exit and before any working memory is
// obtained, an argument that rule cannot decode safely. Error identifiers
// have the form phasekit:<function>:<reason>.
#pragma once

#include <cstddef>
#include <cstdint>

#include "call_domains.h"
#include "common/series.h"
#include "domains.h"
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
// Scalars, counts and lists of counts may be of any full numeric class
// (double, single, the integer classes) or logical; element 0 (of a list,
// each element) is converted to double as the host's scalar accessor
// converts it, which is exact for every class but the 64-bit integers past
// 2^53 (rounded to nearest). A complex array gives its real part.
double scalar(const Call& call, int index, const char* name);

// Counts, dimensions, delays, windows and frequencies: truncated toward
// zero to a 32-bit signed integer. NaN, infinities and values whose
// truncation leaves the 32-bit range are refused.
std::int32_t truncated_scalar(const Call& call, int index, const char* name);
std::int32_t truncate_to_int32(const Call& call, double value, const char* name);

// --- Lists of counts -----------------------------------------------------
struct CountList {
    std::int32_t* data;  // working memory (release_count_list); null when empty
    std::int32_t length;
};
// A list of dimensions, read as a vector (rows and columns alike): every
// entry truncated toward zero as a count is, and refused unless finite,
// within the 32-bit range and, truncated, within `range`. Every entry is
// checked before the decoded list is obtained, so a refusal obtains nothing.
CountList count_list(const Call& call, int index, domains::Range range, const char* name);
// The same, the list's name and range those of its call's entry in
// call_domains.h.
inline CountList count_list(const Call& call, int index, calls::Checked list) {
    return count_list(call, index, list.range, list.name);
}
void release_count_list(CountList list);

// --- Arrays --------------------------------------------------------------
// Data (series, initial states, radii) must be full double arrays (complex
// ones give their real part); any other class is refused with a message
// that says how to convert it.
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

// The class of an array as the language names it ("double", "cell", ...).
const char* class_name(const mxArray* array);
// Element i of the real data of a full numeric or logical array, converted
// to double by its class.
double element_value(const mxArray* array, std::size_t i);

// Refuses (constant) a series whose samples are all equal, which has no
// spectrum or ranks to keep, naming what the call cannot do with it.
void require_varying(const Call& call, Series series, const char* name);

// --- Choices and seeds ---------------------------------------------------
// A char row naming one of `count` choices (letters compared without
// case): its index. Anything else is refused with `reason`, the message
// listing the choices.
std::int32_t choice(const Call& call, int index, const char* name, const char* const* choices,
                    std::int32_t count, const char* reason);
// A seed of the random generator: a whole number in [0, 2^53] of any
// numeric class, refused (badSeed) otherwise.
std::uint64_t seed_scalar(const Call& call, int index, const char* name);

// --- Text ------------------------------------------------------------------
// A char array (a row, or empty) as NUL-terminated UTF-8 in `buffer` (no
// working memory is obtained); any other class is refused (notText), and
// so is a NUL character or text longer than the buffer holds. The host's
// char units are UTF-16 in MATLAB, bytes in Octave.
void text_argument(const Call& call, int index, const char* name, char* buffer, int capacity);
bool is_text(const Call& call, int index);

// --- The progress option -------------------------------------------------
// The value of a call's 'Progress' option: true or false (a logical or a
// number, nonzero for true), or the text each line of the progress begins
// with (into `text`, at most capacity - 1 bytes), in place of the call's
// name. Anything else is refused (badOption).
struct ProgressChoice {
    bool shown = false;
    const char* text = nullptr;  // `text` when one was given
};
ProgressChoice progress_option(const Call& call, int index, char* text, int capacity);

// --- Domains -------------------------------------------------------------
// Refuses (outOfRange) a decoded count outside its range, one of
// host/domains.h, in the words every binding uses.
void require_within(const Call& call, std::int32_t value, domains::Range range,
                    const char* name);
// The same for an argument of the call's entry in call_domains.h, the one
// way a gateway checks a count.
inline void require_within(const Call& call, std::int32_t value, calls::Checked argument) {
    require_within(call, value, argument.range, argument.name);
}

// Refuses (outOfMemory) a call whose results and working memory, `need`
// bytes by the call's own rule beside its core entry point, exceed what the
// host can give now (common/memory_need.h); called once every argument is
// decoded and before any result is created.
void require_memory(const Call& call, double need);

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
