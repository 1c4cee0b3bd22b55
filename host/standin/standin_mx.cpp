// libmx of the stand-in host: arrays, working memory and the call scope.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <string>
#include <unordered_set>
#include <vector>

#include "standin.h"

// One array of the host. Classes with a size in element_size_of hold their elements twice: `real`
// keeps the doubles as they were given and serves values_of, while `typed` keeps them converted to
// the class and serves mxGetData, mxGetScalar and the text functions. Arrays of class double have
// `real` alone. destroy_array frees everything an array owns, children included.
struct mxArray_tag {
    std::size_t rows = 0;
    std::size_t columns = 0;
    phasekit::standin::ArrayClass cls = phasekit::standin::ArrayClass::Double;
    bool sparse = false;
    bool complex = false;
    double* real = nullptr;  // rows * columns doubles, or null when empty
    double* imag = nullptr;
    bool borrowed = false;   // `real` belongs to the caller
    // The elements in the class's own type, for classes other than double
    // (null for double, cell, struct and function handle).
    unsigned char* typed = nullptr;
    // The stride through `typed` in bytes; 0 for classes that keep no typed elements.
    std::size_t element_size = 0;
    // Cells: one element per cell (null when unset); structs (1 x 1): one
    // value per field, named in `names`. The array owns them.
    std::vector<mxArray*> children;
    std::vector<std::string> names;
};

namespace phasekit::standin {
namespace {

// A single allocation larger than this is refused as out of memory, so that
// a huge request fails cleanly instead of exhausting the machine.
std::size_t largest_block = std::size_t{1} << 33;  // 8 GiB

// What one call_plugin run has in hand. The two sets shrink as blocks are freed and arrays are
// destroyed, adopted or returned, so what remains at the end is what the plug-in left behind. The
// two counters only grow.
struct CallScope {
    std::unordered_set<void*> blocks;
    std::unordered_set<mxArray*> arrays;
    std::size_t blocks_obtained = 0;
    std::size_t arrays_created = 0;
    std::string printed;
    std::vector<std::string> evaluated;
};

// The ending of a call through the error exit, carried back to call_plugin.
struct ErrorExit {
    std::string identifier;
    std::string message;
};

// Null while no call is running; blocks and arrays are then recorded in the two sets below alone.
thread_local CallScope* current_scope = nullptr;
std::unordered_set<void*> every_block;      // all live mx blocks
std::unordered_set<mxArray*> every_array;  // all live arrays

std::size_t element_count(const mxArray* a) { return a->rows * a->columns; }


// Leaves by the same exception as any plug-in error, so the caller sees an ordinary raised outcome
// with this identifier.
[[noreturn]] void out_of_memory() {
    phasekit_standin_raise("standin:outOfMemory", "Out of memory.");
}

void* obtain_block(std::size_t bytes, bool zeroed) {
    // Counted before the limit is tested, so a refused request is part of blocks_obtained too.
    if (current_scope != nullptr) ++current_scope->blocks_obtained;
    if (bytes > largest_block) out_of_memory();
    // A request for zero bytes gets one, so that a null pointer can only mean failure.
    void* block = zeroed ? std::calloc(bytes == 0 ? 1 : bytes, 1)
                         : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) out_of_memory();
    every_block.insert(block);
    if (current_scope != nullptr) current_scope->blocks.insert(block);
    return block;
}

void release_block(void* block) {
    every_block.erase(block);
    // Forgetting the block here is what keeps call_plugin from freeing it a second time at the end
    // of the call.
    if (current_scope != nullptr) current_scope->blocks.erase(block);
    std::free(block);
}

// Bytes of one element of `cls` held in its own type (0: not held).
std::size_t element_size_of(ArrayClass cls) {
    switch (cls) {
        case ArrayClass::Single: return 4;
        case ArrayClass::Int8:
        case ArrayClass::UInt8:
        case ArrayClass::Logical: return 1;
        case ArrayClass::Int16:
        case ArrayClass::UInt16:
        case ArrayClass::Char: return 2;
        case ArrayClass::Int32:
        case ArrayClass::UInt32: return 4;
        case ArrayClass::Int64:
        case ArrayClass::UInt64: return 8;
        // Double, cell, struct and function handle: new_array then leaves `typed` null.
        default: return 0;
    }
}

// v rounded to nearest and held within [lo, hi] (NaN gives 0), as a host
// converts a double to an integer class.
template <class T>
T saturated(double v) {
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    // Only NaN differs from itself. It must be caught here, since it would fail both range tests
    // and reach the cast.
    if (v != v) return 0;
    // Halves go away from zero. For std::int8_t, 2.5 gives 3, 300 gives 127 and -200 gives -128.
    const double r = std::round(v);
    if (r <= lo) return std::numeric_limits<T>::min();
    // The test includes equality because the largest 64-bit values have no exact double: for
    // std::int64_t `hi` is 2^63, one more than the type holds, and casting it would be undefined.
    if (r >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

template <class T>
void store_as(unsigned char* to, double v) {
    // Both arms are compiled for each T, but only the chosen one runs, so float is never rounded
    // to a whole number.
    const T value = std::is_floating_point<T>::value ? static_cast<T>(v) : saturated<T>(v);
    std::memcpy(to, &value, sizeof value);
}

void store_typed(ArrayClass cls, unsigned char* to, double v) {
    switch (cls) {
        case ArrayClass::Single: store_as<float>(to, v); break;
        case ArrayClass::Int8: store_as<std::int8_t>(to, v); break;
        case ArrayClass::UInt8: store_as<std::uint8_t>(to, v); break;
        // Anything but zero is true: 0.3 stores 1, where rounding would have stored 0.
        case ArrayClass::Logical: *to = v != 0.0 ? 1 : 0; break;
        case ArrayClass::Int16: store_as<std::int16_t>(to, v); break;
        case ArrayClass::UInt16:
        case ArrayClass::Char: store_as<std::uint16_t>(to, v); break;
        case ArrayClass::Int32: store_as<std::int32_t>(to, v); break;
        case ArrayClass::UInt32: store_as<std::uint32_t>(to, v); break;
        case ArrayClass::Int64: store_as<std::int64_t>(to, v); break;
        case ArrayClass::UInt64: store_as<std::uint64_t>(to, v); break;
        default: break;
    }
}

template <class T>
double read_as(const unsigned char* from) {
    T value;
    // Copied out byte by byte, as `from` points into a plain byte buffer. 64-bit integers beyond
    // 2^53 may be rounded by the conversion to double.
    std::memcpy(&value, from, sizeof value);
    return static_cast<double>(value);
}

// Element `i` of a typed array converted to double, as a host's scalar
// accessor converts it.
double typed_value(const mxArray* a, std::size_t i) {
    // A byte offset: element 3 of an int16 array starts at byte 6.
    const unsigned char* from = a->typed + i * a->element_size;
    switch (a->cls) {
        case ArrayClass::Single: return read_as<float>(from);
        case ArrayClass::Int8: return read_as<std::int8_t>(from);
        case ArrayClass::UInt8:
        case ArrayClass::Logical: return read_as<std::uint8_t>(from);
        case ArrayClass::Int16: return read_as<std::int16_t>(from);
        case ArrayClass::UInt16:
        case ArrayClass::Char: return read_as<std::uint16_t>(from);
        case ArrayClass::Int32: return read_as<std::int32_t>(from);
        case ArrayClass::UInt32: return read_as<std::uint32_t>(from);
        case ArrayClass::Int64: return read_as<std::int64_t>(from);
        case ArrayClass::UInt64: return read_as<std::uint64_t>(from);
        default: return 0.0;
    }
}

double* new_elements(std::size_t count, const std::vector<double>& values) {
    if (count == 0) return nullptr;
    double* data = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (data == nullptr) throw std::bad_alloc();
    // Missing values stay zero and surplus ones are ignored: a count of 4 with {1, 2} gives 1, 2,
    // 0, 0.
    std::copy_n(values.begin(), std::min(count, values.size()), data);
    return data;
}

mxArray* register_array(mxArray* array) {
    every_array.insert(array);
    return array;
}

// Raw bytes for call_plugin to compare before and after a call. Comparing doubles instead would
// report an unchanged NaN as a change.
std::vector<unsigned char> snapshot(const mxArray* a) {
    std::vector<unsigned char> data;
    // An empty snapshot both times compares equal, and a large mapping is never read through.
    if (a->borrowed) return data;
    const std::size_t n = element_count(a);
    auto append = [&data](const void* from, std::size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(from);
        data.insert(data.end(), b, b + bytes);
    };
    if (a->real != nullptr) append(a->real, n * sizeof(double));
    if (a->imag != nullptr) append(a->imag, n * sizeof(double));
    if (a->typed != nullptr) append(a->typed, n * a->element_size);
    return data;
}

}  // namespace

// Enters the array in every_array but not in the call's scope, because input arrays belong to the
// caller. Functions that create arrays for a plug-in add them to the scope themselves.
mxArray* new_array(std::size_t rows, std::size_t columns, const std::vector<double>& real,
                   ArrayClass cls) {
    auto* array = new mxArray_tag;
    array->rows = rows;
    array->columns = columns;
    array->cls = cls;
    array->real = new_elements(rows * columns, real);
    array->element_size = element_size_of(cls);
    const std::size_t n = rows * columns;
    if (array->element_size != 0 && n != 0) {
        array->typed = static_cast<unsigned char*>(std::calloc(n, array->element_size));
        if (array->typed == nullptr) throw std::bad_alloc();
        for (std::size_t i = 0; i < n && i < real.size(); ++i)
            store_typed(cls, array->typed + i * array->element_size, real[i]);
    }
    return register_array(array);
}

mxArray* new_complex_array(std::size_t rows, std::size_t columns,
                           const std::vector<double>& real, const std::vector<double>& imag) {
    mxArray* array = new_array(rows, columns, real);
    array->complex = true;
    array->imag = new_elements(rows * columns, imag);
    return array;
}

mxArray* new_sparse_array(std::size_t rows, std::size_t columns,
                          const std::vector<double>& real) {
    mxArray* array = new_array(rows, columns, real);
    // Only the flag differs: all rows times columns elements are still stored.
    array->sparse = true;
    return array;
}

mxArray* new_borrowed_array(std::size_t rows, std::size_t columns, const double* data) {
    auto* array = new mxArray_tag;
    array->rows = rows;
    array->columns = columns;
    // The const is dropped only to fit the field's type; `borrowed` keeps destroy_array from
    // freeing the storage.
    array->real = rows * columns == 0 ? nullptr : const_cast<double*>(data);
    array->borrowed = true;
    return register_array(array);
}

void destroy_array(mxArray* array) {
    // Cells and fields that were never set are null children, so the recursion below depends on
    // this test.
    if (array == nullptr) return;
    for (mxArray* child : array->children) destroy_array(child);
    every_array.erase(array);
    // Without this, an array destroyed during a call would be destroyed again when the call's
    // leftovers are reclaimed.
    if (current_scope != nullptr) current_scope->arrays.erase(array);
    if (!array->borrowed) std::free(array->real);
    std::free(array->imag);
    std::free(array->typed);
    delete array;
}

mxArray* field_of(const mxArray* array, const std::string& name) {
    for (std::size_t k = 0; k < array->names.size(); ++k) {
        if (array->names[k] == name) return array->children[k];
    }
    return nullptr;
}

std::vector<std::string> field_names_of(const mxArray* array) { return array->names; }

mxArray* cell_of(const mxArray* array, std::size_t index) {
    return index < array->children.size() ? array->children[index] : nullptr;
}

std::string text_of(const mxArray* array) {
    std::string text;
    if (array == nullptr || array->cls != ArrayClass::Char) return text;
    for (std::size_t i = 0; i < element_count(array); ++i) {
        // Codes past one byte have no char of their own: shown as '?'.
        const double code = typed_value(array, i);
        text += code <= 255 ? static_cast<char>(static_cast<unsigned char>(code)) : '?';
    }
    return text;
}

std::size_t rows_of(const mxArray* array) { return array->rows; }
std::size_t columns_of(const mxArray* array) { return array->columns; }

std::vector<double> values_of(const mxArray* array) {
    const std::size_t n = element_count(array);
    if (array->real == nullptr) return std::vector<double>(n, 0.0);
    return std::vector<double>(array->real, array->real + n);
}

// Runs the plug-in inside a fresh scope and sorts out what it leaves. The order matters: snapshots
// come first, the outer scope is restored before anything is reclaimed, outputs are taken out of
// the scope before leftovers are counted, and inputs are compared last. After an error exit
// `outputs` stays empty, and arrays already stored in plhs are reclaimed with the rest.
CallOutcome call_plugin(MexFunction entry, int nlhs, const std::vector<const mxArray*>& inputs) {
    constexpr int kGuardSlots = 8;
    const int slots = std::max(nlhs, 1);
    // The spare null slots reveal stores past the end. With nlhs = 0 there is 1 real slot and 8
    // guards, so a plug-in that stores a second result is noticed at index 1.
    std::vector<mxArray*> plhs(static_cast<std::size_t>(slots + kGuardSlots), nullptr);
    std::vector<std::vector<unsigned char>> before;
    for (const mxArray* input : inputs) before.push_back(snapshot(input));

    CallOutcome outcome;
    CallScope scope;
    // Kept so that a call made from within another call gives the outer one its scope back.
    CallScope* outer = current_scope;
    current_scope = &scope;
    try {
        entry(nlhs, plhs.data(), static_cast<int>(inputs.size()),
              const_cast<const mxArray**>(inputs.data()));
    } catch (ErrorExit& exit) {
        outcome.raised = true;
        outcome.identifier = std::move(exit.identifier);
        outcome.message = std::move(exit.message);
    }
    // Must precede the reclaiming below: destroy_array erases from the current scope, which would
    // otherwise be the very set being walked.
    current_scope = outer;
    outcome.blocks_obtained = scope.blocks_obtained;
    outcome.arrays_created = scope.arrays_created;
    outcome.printed = std::move(scope.printed);
    outcome.evaluated = std::move(scope.evaluated);

    for (int k = slots; k < slots + kGuardSlots; ++k) {
        if (plhs[k] != nullptr) outcome.wrote_past_outputs = true;
    }
    if (!outcome.raised) {
        for (int k = 0; k < slots; ++k) {
            // Only an array created in this call, and not yet taken, becomes an output. An input
            // stored in plhs, or the same array in a second slot, gives null, so that no array is
            // released twice.
            if (plhs[k] != nullptr && scope.arrays.erase(plhs[k]) == 1) {
                outcome.outputs.push_back(plhs[k]);
            } else {
                outcome.outputs.push_back(nullptr);
            }
        }
        // Measured after the outputs have left the scope and before the reclaiming, so these are
        // true leftovers.
        outcome.blocks_left = scope.blocks.size();
        outcome.arrays_left = scope.arrays.size();
    }
    // Reclaim what the call still holds: everything after an error exit,
    // leftovers after a normal return.
    for (void* block : scope.blocks) {
        every_block.erase(block);
        std::free(block);
    }
    // Values placed in a cell or struct left this set when they were adopted, so each is destroyed
    // once, through its owner.
    for (mxArray* array : scope.arrays) destroy_array(array);

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (before[i] != snapshot(inputs[i])) outcome.inputs_changed = true;
    }
    return outcome;
}

void release_outputs(CallOutcome& outcome) {
    for (mxArray* array : outcome.outputs) destroy_array(array);
    // Clearing the list makes a second release do nothing.
    outcome.outputs.clear();
}

std::size_t set_largest_block(std::size_t bytes) {
    // Handed back so that a test can put the old limit in place again.
    const std::size_t previous = largest_block;
    largest_block = bytes;
    return previous;
}

std::size_t live_blocks() { return every_block.size(); }
std::size_t live_arrays() { return every_array.size(); }

}  // namespace phasekit::standin

using phasekit::standin::ArrayClass;

extern "C" {

void phasekit_standin_raise(const char* identifier, const char* message) {
    // Both texts are copied into the exception, because the message may live in a caller's frame
    // that the unwinding destroys, as it does for mexErrMsgIdAndTxt.
    throw phasekit::standin::ErrorExit{identifier == nullptr ? "" : identifier,
                                       message == nullptr ? "" : message};
}

void phasekit_standin_print(const char* text) {
    if (phasekit::standin::current_scope != nullptr) {
        phasekit::standin::current_scope->printed += text;
    } else {
        std::fputs(text, stdout);
    }
}

void phasekit_standin_evaluate(const char* command) {
    // Outside a call there is no outcome to record it in, and the command is dropped.
    if (phasekit::standin::current_scope != nullptr) {
        phasekit::standin::current_scope->evaluated.push_back(command);
    }
}

double* mxGetPr(const mxArray* array) {
    // Null for other classes, even though `real` holds their doubles, so a plug-in has to use
    // mxGetData and the class for those.
    return array->cls == ArrayClass::Double ? array->real : nullptr;
}

void* mxGetData(const mxArray* array) {
    if (array->cls == ArrayClass::Double) return array->real;
    return array->typed;
}

mxClassID mxGetClassID(const mxArray* array) {
    switch (array->cls) {
        case ArrayClass::Double: return mxDOUBLE_CLASS;
        case ArrayClass::Single: return mxSINGLE_CLASS;
        case ArrayClass::Int8: return mxINT8_CLASS;
        case ArrayClass::UInt8: return mxUINT8_CLASS;
        case ArrayClass::Int16: return mxINT16_CLASS;
        case ArrayClass::UInt16: return mxUINT16_CLASS;
        case ArrayClass::Int32: return mxINT32_CLASS;
        case ArrayClass::UInt32: return mxUINT32_CLASS;
        case ArrayClass::Int64: return mxINT64_CLASS;
        case ArrayClass::UInt64: return mxUINT64_CLASS;
        case ArrayClass::Logical: return mxLOGICAL_CLASS;
        case ArrayClass::Char: return mxCHAR_CLASS;
        case ArrayClass::Cell: return mxCELL_CLASS;
        case ArrayClass::Struct: return mxSTRUCT_CLASS;
        case ArrayClass::FunctionHandle: return mxFUNCTION_CLASS;
    }
    return mxUNKNOWN_CLASS;
}

// Element 0 converted to double by its class (the real part; 0 for an
// empty array or one without numbers), as a host's accessor does.
double mxGetScalar(const mxArray* array) {
    // Comes first because an empty double array has a null `real`.
    if (phasekit::standin::element_count(array) == 0) return 0.0;
    if (array->cls == ArrayClass::Double) return array->real[0];
    if (array->typed == nullptr) return 0.0;
    return phasekit::standin::typed_value(array, 0);
}

std::size_t mxGetM(const mxArray* array) { return array->rows; }
std::size_t mxGetN(const mxArray* array) { return array->columns; }
bool mxIsDouble(const mxArray* array) { return array->cls == ArrayClass::Double; }
bool mxIsNumeric(const mxArray* array) {
    switch (array->cls) {
        case ArrayClass::Logical:
        case ArrayClass::Char:
        case ArrayClass::Cell:
        case ArrayClass::Struct:
        case ArrayClass::FunctionHandle: return false;
        // Double, single and the integer classes; logical and char are not numeric to a host.
        default: return true;
    }
}
bool mxIsLogical(const mxArray* array) { return array->cls == ArrayClass::Logical; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }
bool mxIsComplex(const mxArray* array) { return array->complex; }

mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity) {
    // Widened without sign, so a count of -1 becomes 4294967295 rows.
    const std::size_t m = static_cast<std::uint32_t>(rows);
    const std::size_t n = static_cast<std::uint32_t>(columns);
    if (phasekit::standin::current_scope != nullptr) {
        ++phasekit::standin::current_scope->arrays_created;
    }
    // Divides instead of multiplying, so the test itself cannot overflow. At the 8 GiB limit there
    // is room for 1073741824 doubles, hence 357913941 rows of 3 columns; a row count of -1 is far
    // above that and ends the call as out of memory.
    if (n != 0 && m > phasekit::standin::largest_block / sizeof(double) / n) {
        phasekit::standin::out_of_memory();
    }
    mxArray* array = phasekit::standin::new_array(m, n);
    if (complexity == mxCOMPLEX) {
        array->complex = true;
        array->imag = phasekit::standin::new_elements(m * n, {});
    }
    if (phasekit::standin::current_scope != nullptr) {
        phasekit::standin::current_scope->arrays.insert(array);
    }
    return array;
}

namespace {

// An array created by the plug-in inside the current call.
mxArray* created(mxArray* array) {
    // Outside a call the array is not tracked by any scope, and whoever made it must destroy it.
    if (phasekit::standin::current_scope != nullptr) {
        ++phasekit::standin::current_scope->arrays_created;
        phasekit::standin::current_scope->arrays.insert(array);
    }
    return array;
}

// A value placed into a cell or struct belongs to it from then on.
void adopt(mxArray* value) {
    if (value != nullptr && phasekit::standin::current_scope != nullptr) {
        // Leaving the scope means the value no longer counts as left over and is not destroyed
        // apart from its owner.
        phasekit::standin::current_scope->arrays.erase(value);
    }
}

}  // namespace

bool mxIsChar(const mxArray* array) { return array->cls == ArrayClass::Char; }

int mxGetString_700(const mxArray* array, char* buffer, int length) {
    if (length <= 0) return 1;
    if (array->cls != ArrayClass::Char) {
        buffer[0] = '\0';
        return 1;
    }
    // The whole text is checked before anything is copied, so the '?' that text_of puts for wide
    // codes never reaches the buffer.
    for (std::size_t i = 0; i < phasekit::standin::element_count(array); ++i) {
        if (phasekit::standin::typed_value(array, i) > 255) {  // no byte of its own
            buffer[0] = '\0';
            return 1;
        }
    }
    const std::string text = phasekit::standin::text_of(array);
    // One place is kept for the NUL: with length 64, a text of 63 characters is copied whole and
    // gives 0, while one of 64 is cut to 63 and gives 1.
    const std::size_t fits = std::min(text.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, text.data(), fits);
    buffer[fits] = '\0';
    return fits == text.size() ? 0 : 1;
}

mxArray* mxCreateString(const char* text) {
    const std::size_t length = std::strlen(text);
    std::vector<double> codes;
    // Going through unsigned char keeps bytes above 127 positive; negative codes would be stored
    // as 0.
    for (std::size_t i = 0; i < length; ++i) codes.push_back(static_cast<unsigned char>(text[i]));
    // An empty text becomes a 0x0 char array.
    return created(phasekit::standin::new_array(length == 0 ? 0 : 1, length, codes,
                                                ArrayClass::Char));
}

mxArray* mxCreateLogicalScalar(bool value) {
    return created(phasekit::standin::new_array(1, 1, {value ? 1.0 : 0.0}, ArrayClass::Logical));
}

mxArray* mxCreateCellMatrix_700(int rows, int columns) {
    const std::size_t m = static_cast<std::uint32_t>(rows);
    const std::size_t n = static_cast<std::uint32_t>(columns);
    mxArray* array = phasekit::standin::new_array(m, n, {}, ArrayClass::Cell);
    // One null child per cell, which also gives mxSetCell_700 its upper bound for the index.
    array->children.assign(m * n, nullptr);
    return created(array);
}

void mxSetCell_700(mxArray* cell, int index, mxArray* value) {
    const std::size_t k = static_cast<std::uint32_t>(index);
    // On this early return the value is not adopted; it stays in the scope and is reclaimed with
    // the call.
    if (cell->cls != ArrayClass::Cell || k >= cell->children.size()) return;
    // The cell owns its old content, so replacing it must destroy it.
    phasekit::standin::destroy_array(cell->children[k]);
    adopt(value);
    cell->children[k] = value;
}

mxArray* mxCreateStructMatrix_700(int rows, int columns, int field_count, const char** names) {
    // Only the 1 x 1 structs the plug-ins return are held.
    mxArray* array = phasekit::standin::new_array(static_cast<std::uint32_t>(rows),
                                                  static_cast<std::uint32_t>(columns), {},
                                                  ArrayClass::Struct);
    for (int k = 0; k < field_count; ++k) array->names.emplace_back(names[k]);
    // Names and children run in parallel, child k being the value of name k.
    array->children.assign(array->names.size(), nullptr);
    return created(array);
}

void mxSetField_700(mxArray* array, int index, const char* name, mxArray* value) {
    if (array->cls != ArrayClass::Struct || index != 0) return;
    for (std::size_t k = 0; k < array->names.size(); ++k) {
        // A name the struct lacks falls out of the loop with nothing stored, and the value stays
        // with the call's scope.
        if (array->names[k] != name) continue;
        phasekit::standin::destroy_array(array->children[k]);
        adopt(value);
        array->children[k] = value;
        return;
    }
}

void* mxMalloc(std::size_t bytes) { return phasekit::standin::obtain_block(bytes, false); }

void* mxCalloc(std::size_t count, std::size_t size) {
    // Tested by division, since count * size could wrap to a small number and pass the limit in
    // obtain_block. That function is not reached from here, so the request is counted by hand.
    if (size != 0 && count > phasekit::standin::largest_block / size) {
        if (phasekit::standin::current_scope != nullptr) {
            ++phasekit::standin::current_scope->blocks_obtained;
        }
        phasekit::standin::out_of_memory();
    }
    return phasekit::standin::obtain_block(count * size, true);
}

void mxFree(void* block) {
    // Freeing null does nothing, as with free.
    if (block != nullptr) phasekit::standin::release_block(block);
}

}  // extern "C"
