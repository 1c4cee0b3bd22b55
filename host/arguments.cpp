#include "arguments.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>

#include "common/memory_need.h"
#include "common/workspace.h"
#include "random/counter_random.h"

namespace phasekit::host {
namespace {

// Sizes are printed as doubles (exact below 2^53): every C runtime formats
// %.0f, not every one knows %zu.
constexpr std::size_t kLongestLength = std::numeric_limits<std::int32_t>::max();
// Rows and columns of a result.
constexpr domains::Range kResultSide{0, domains::kNoHighest};

const mxArray* argument(const Call& call, int index) { return call.prhs[index]; }

bool is_full_double(const mxArray* array) {
    return mxIsDouble(array) && !mxIsSparse(array);
}

bool has_no_elements(const mxArray* array) {
    return mxGetM(array) == 0 || mxGetN(array) == 0;
}

}  // namespace

// The class of an array as the language names it.
const char* class_name(const mxArray* array) {
    switch (mxGetClassID(array)) {
        case mxCELL_CLASS: return "cell";
        case mxSTRUCT_CLASS: return "struct";
        case mxLOGICAL_CLASS: return "logical";
        case mxCHAR_CLASS: return "char";
        case mxDOUBLE_CLASS: return "double";
        case mxSINGLE_CLASS: return "single";
        case mxINT8_CLASS: return "int8";
        case mxUINT8_CLASS: return "uint8";
        case mxINT16_CLASS: return "int16";
        case mxUINT16_CLASS: return "uint16";
        case mxINT32_CLASS: return "int32";
        case mxUINT32_CLASS: return "uint32";
        case mxINT64_CLASS: return "int64";
        case mxUINT64_CLASS: return "uint64";
        case mxFUNCTION_CLASS: return "function_handle";
        default: return "of an unknown class";
    }
}

namespace {

void require_full_double(const Call& call, int index, const char* name) {
    const mxArray* array = argument(call, index);
    if (is_full_double(array)) return;
    if (mxIsSparse(array)) {
        refuse(call, "notDouble",
               "Input %d (%s) must be a full double array, not a sparse one; convert it with "
               "full(%s).",
               index + 1, name, name);
    }
    if (mxIsNumeric(array) || mxIsLogical(array) || mxGetClassID(array) == mxCHAR_CLASS) {
        refuse(call, "notDouble",
               "Input %d (%s) must be a double array, not %s; convert it with double(%s).",
               index + 1, name, class_name(array), name);
    }
    refuse(call, "notDouble", "Input %d (%s) must be a double array, not a %s.", index + 1,
           name, class_name(array));
}

// Scalars and lists of counts: any full numeric or logical array.
// `what` is "scalar" or "vector".
void require_full_numeric(const Call& call, int index, const char* name, const char* what) {
    const mxArray* array = argument(call, index);
    // A sparse array's scalar accessor reads its first nonzero, not element 0.
    if (!(mxIsNumeric(array) || mxIsLogical(array)) || mxIsSparse(array)) {
        refuse(call, "notNumeric",
               "Input %d (%s) must be a full numeric %s (not sparse, char, cell, struct or "
               "function handle).",
               index + 1, name, what);
    }
}

template <class T>
double element_as(const void* data, std::size_t i) {
    return static_cast<double>(static_cast<const T*>(data)[i]);
}

}  // namespace

double element_value(const mxArray* array, std::size_t i) {
    const void* data = mxGetData(array);
    switch (mxGetClassID(array)) {
        case mxDOUBLE_CLASS: return element_as<double>(data, i);
        case mxSINGLE_CLASS: return element_as<float>(data, i);
        case mxINT8_CLASS: return element_as<std::int8_t>(data, i);
        case mxUINT8_CLASS: return element_as<std::uint8_t>(data, i);
        case mxINT16_CLASS: return element_as<std::int16_t>(data, i);
        case mxUINT16_CLASS: return element_as<std::uint16_t>(data, i);
        case mxINT32_CLASS: return element_as<std::int32_t>(data, i);
        case mxUINT32_CLASS: return element_as<std::uint32_t>(data, i);
        case mxINT64_CLASS: return element_as<std::int64_t>(data, i);
        case mxUINT64_CLASS: return element_as<std::uint64_t>(data, i);
        case mxLOGICAL_CLASS: return static_cast<const unsigned char*>(data)[i] != 0 ? 1.0 : 0.0;
        default: return 0.0;  // not reached: the class was checked
    }
}

namespace {

void require_element(const Call& call, int index, const char* name) {
    if (has_no_elements(argument(call, index))) {
        refuse(call, "emptyInput", "Input %d (%s) is empty; a value is needed.", index + 1, name);
    }
}

std::int32_t narrowed_length(const Call& call, std::size_t length, int index,
                             const char* name) {
    if (length > kLongestLength) {
        refuse(call, "tooLong",
               "Input %d (%s) has %.0f elements along its length; at most %.0f are supported.",
               index + 1, name, static_cast<double>(length), static_cast<double>(kLongestLength));
    }
    return static_cast<std::int32_t>(length);
}

}  // namespace

void refuse(const Call& call, const char* reason, const char* format, ...) {
    char identifier[160];
    std::snprintf(identifier, sizeof identifier, "phasekit:%s:%s", call.function, reason);
    char message[1280];  // a file reader's refusal quotes its culprit
    va_list values;
    va_start(values, format);
    std::vsnprintf(message, sizeof message, format, values);
    va_end(values);
    // The message is passed as data, never as a format.
    mexErrMsgIdAndTxt(identifier, "%s", message);
    std::abort();  // not reached: the error exit does not return
}

void require_inputs(const Call& call, int count) {
    if (call.nrhs < count) {
        refuse(call, "notEnoughInputs",
               "Not enough input arguments: %d given, %d needed. Call as %s.", call.nrhs,
               count, call.usage);
    }
}

double scalar(const Call& call, int index, const char* name) {
    require_full_numeric(call, index, name, "scalar");
    require_element(call, index, name);
    return mxGetScalar(argument(call, index));
}

std::int32_t truncate_to_int32(const Call& call, double value, const char* name) {
    // The open interval (-2^31 - 1, 2^31) holds exactly the values whose
    // truncation is a 32-bit integer; NaN fails both comparisons.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        refuse(call, "notInteger",
               "%s must be finite and within the 32-bit integer range; got %.17g.", name,
               value);
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t truncated_scalar(const Call& call, int index, const char* name) {
    return truncate_to_int32(call, scalar(call, index, name), name);
}

Series series_by_rows(const Call& call, int index, const char* name) {
    require_full_double(call, index, name);
    const mxArray* array = argument(call, index);
    const std::size_t rows = has_no_elements(array) ? 0 : mxGetM(array);
    return Series{mxGetPr(array), narrowed_length(call, rows, index, name)};
}

Series vector_by_longer_side(const Call& call, int index, const char* name) {
    require_full_double(call, index, name);
    const mxArray* array = argument(call, index);
    const std::size_t rows = mxGetM(array);
    const std::size_t columns = mxGetN(array);
    const std::size_t length = has_no_elements(array) ? 0 : (rows > columns ? rows : columns);
    return Series{mxGetPr(array), narrowed_length(call, length, index, name)};
}

Series finite_vector(const Call& call, int index, const char* name) {
    require_full_double(call, index, name);
    const mxArray* array = argument(call, index);
    const std::size_t rows = mxGetM(array);
    const std::size_t columns = mxGetN(array);
    if (rows > 1 && columns > 1) {
        refuse(call, "notVector",
               "Input %d (%s) must be a vector (one row or one column); it is %.0f x %.0f.",
               index + 1, name, static_cast<double>(rows), static_cast<double>(columns));
    }
    const std::size_t length = has_no_elements(array) ? 0 : rows * columns;
    const Series series{mxGetPr(array), narrowed_length(call, length, index, name)};
    for (std::int32_t i = 0; i < series.length; ++i) {
        if (!std::isfinite(series.data[i])) {
            const double v = series.data[i];
            refuse(call, "notFinite", "Input %d (%s) must be finite; element %d is %s.",
                   index + 1, name, i + 1, std::isnan(v) ? "NaN" : (v > 0 ? "Inf" : "-Inf"));
        }
    }
    return series;
}

void require_varying(const Call& call, Series series, const char* name) {
    for (std::int32_t i = 1; i < series.length; ++i) {
        if (series.data[i] != series.data[0]) return;
    }
    refuse(call, "constant", "%s is constant (%d equal samples); a constant series has nothing to randomise or test.",
           name, static_cast<int>(series.length));
}

std::int32_t choice(const Call& call, int index, const char* name, const char* const* choices,
                    std::int32_t count, const char* reason) {
    const mxArray* array = argument(call, index);
    char list[256] = "";
    for (std::int32_t k = 0; k < count; ++k) {
        std::snprintf(list + std::strlen(list), sizeof list - std::strlen(list), "%s'%s'",
                      k == 0 ? "" : (k + 1 == count ? " or " : ", "), choices[k]);
    }
    const std::size_t length = has_no_elements(array) ? 0 : mxGetM(array) * mxGetN(array);
    if (mxGetClassID(array) != mxCHAR_CLASS || mxGetM(array) > 1 || length == 0 ||
        length > 63) {
        refuse(call, reason, "Input %d (%s) must be %s.", index + 1, name, list);
    }
    char word[64];
#ifdef PHASEKIT_HOST_MEX_H
    // The host's own characters (Octave's are bytes, MATLAB's 16 bits).
    char raw[64];
    if (mxGetString(array, raw, sizeof raw) != 0) raw[0] = '\0';
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint16_t c = static_cast<unsigned char>(raw[i]);
#else
    const auto* text = static_cast<const std::uint16_t*>(mxGetData(array));
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint16_t c = text[i];
#endif
        word[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a')
                  : (c < 128)            ? static_cast<char>(c)
                                         : '?';
        if (c == 0) word[i] = '?';
    }
    word[length] = '\0';
    for (std::int32_t k = 0; k < count; ++k) {
        if (std::strcmp(word, choices[k]) == 0) return k;
    }
    refuse(call, reason, "Input %d (%s) must be %s; got '%s'.", index + 1, name, list, word);
}

std::uint64_t seed_scalar(const Call& call, int index, const char* name) {
    const double value = scalar(call, index, name);
    if (!(value >= 0.0 && value <= static_cast<double>(kLargestSeed)) ||
        value != std::trunc(value)) {
        refuse(call, "badSeed", "%s must be a whole number from 0 to 2^53; got %.17g.", name,
               value);
    }
    return static_cast<std::uint64_t>(value);
}

const double* leading_elements(const Call& call, int index, std::int32_t count,
                               const char* name) {
    require_full_double(call, index, name);
    const mxArray* array = argument(call, index);
    const std::size_t elements = has_no_elements(array) ? 0 : mxGetM(array) * mxGetN(array);
    if (elements < static_cast<std::size_t>(count)) {
        refuse(call, "tooFewElements",
               "Input %d (%s) needs at least %d elements; it has %.0f.", index + 1, name,
               count, static_cast<double>(elements));
    }
    return mxGetPr(array);
}

void require_within(const Call& call, std::int32_t value, domains::Range range,
                    const char* name) {
    char message[256];
    if (domains::outside_range_message(range, value, name, message, sizeof message)) {
        refuse(call, "outOfRange", "%s", message);
    }
}

void require_memory(const Call& call, double need) {
    char message[256];
    if (exceeds_available_memory(need, message, sizeof message)) {
        refuse(call, "outOfMemory", "%s", message);
    }
}

CountList count_list(const Call& call, int index, domains::Range range, const char* name) {
    require_full_numeric(call, index, name, "vector");
    const mxArray* array = argument(call, index);
    const std::size_t rows = mxGetM(array);
    const std::size_t columns = mxGetN(array);
    const std::size_t length = has_no_elements(array) ? 0 : (rows > columns ? rows : columns);
    const std::int32_t n = narrowed_length(call, length, index, name);
    for (std::int32_t j = 0; j < n; ++j) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%s(%d)", name, j + 1);
        const std::int32_t value = truncate_to_int32(call, element_value(array, j), entry);
        require_within(call, value, range, entry);
    }
    CountList list{nullptr, n};
    if (n == 0) return list;
    list.data = static_cast<std::int32_t*>(mxMalloc(static_cast<std::size_t>(n) * sizeof(std::int32_t)));
    for (std::int32_t j = 0; j < n; ++j)
        list.data[j] = static_cast<std::int32_t>(element_value(array, j));
    return list;
}

void release_count_list(CountList list) { mxFree(list.data); }

namespace {

void require_result_sides(const Call& call, std::int32_t rows, std::int32_t columns) {
    require_within(call, rows, kResultSide, "The number of result rows");
    require_within(call, columns, kResultSide, "The number of result columns");
}

}  // namespace

double* create_result(const Call& call, mxArray* plhs[], int k, std::int32_t rows,
                      std::int32_t columns) {
    require_result_sides(call, rows, columns);
    plhs[k] = create_real_matrix(rows, columns);
    return mxGetPr(plhs[k]);
}

double* result_or_working(const Call& call, int nlhs, mxArray* plhs[], int k,
                          std::int32_t rows, std::int32_t columns) {
    if (k < (nlhs < 1 ? 1 : nlhs)) return create_result(call, plhs, k, rows, columns);
    require_result_sides(call, rows, columns);
    const std::size_t elements = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    return static_cast<double*>(work_malloc(elements * sizeof(double)));
}

void release_if_unasked(int nlhs, int k, double* block) {
    if (k >= (nlhs < 1 ? 1 : nlhs)) work_free(block);
}

bool is_text(const Call& call, int index) {
    return mxGetClassID(argument(call, index)) == mxCHAR_CLASS;
}

void text_argument(const Call& call, int index, const char* name, char* text, int capacity) {
    const mxArray* array = argument(call, index);
    if (!is_text(call, index)) {
        refuse(call, "notText", "Input %d (%s) must be text (a char row), e.g. 'data.csv'; it is a %s.",
               index + 1, name, class_name(array));
    }
    const std::size_t units = has_no_elements(array) ? 0 : mxGetM(array) * mxGetN(array);
#ifdef PHASEKIT_HOST_MEX_H
    using Unit = mxChar;
#else
    using Unit = std::uint16_t;  // the host's char unit, UTF-16
#endif
    const Unit* unit = static_cast<const Unit*>(mxGetData(array));
    std::size_t n = 0;
    auto put = [&](std::uint32_t byte) {
        if (n + 1 >= static_cast<std::size_t>(capacity)) {
            refuse(call, "notText", "Input %d (%s) is too long: at most %d bytes are read.",
                   index + 1, name, capacity - 1);
        }
        text[n++] = static_cast<char>(byte);
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(unit[i]);
        if (c == 0) {
            refuse(call, "notText", "Input %d (%s) holds a NUL character (at %.0f).", index + 1, name,
                   static_cast<double>(i + 1));
        }
        if (sizeof(Unit) == 1) {
            put(c & 0xFF);
            continue;
        }
        const std::uint32_t next = i + 1 < units ? static_cast<std::uint32_t>(unit[i + 1]) : 0;
        if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    text[n] = 0;
}

}  // namespace phasekit::host
