// libmx of the stand-in host: arrays, working memory and the call scope.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "standin.h"

struct mxArray_tag {
    std::size_t rows = 0;
    std::size_t columns = 0;
    phasekit::standin::ArrayClass cls = phasekit::standin::ArrayClass::Double;
    bool sparse = false;
    bool complex = false;
    double* real = nullptr;  // rows * columns doubles, or null when empty
    double* imag = nullptr;
    bool borrowed = false;   // `real` belongs to the caller
};

namespace phasekit::standin {
namespace {

// A single allocation larger than this is refused as out of memory, so that
// a huge request fails cleanly instead of exhausting the machine.
std::size_t largest_block = std::size_t{1} << 33;  // 8 GiB

struct CallScope {
    std::unordered_set<void*> blocks;
    std::unordered_set<mxArray*> arrays;
    std::size_t blocks_obtained = 0;
    std::size_t arrays_created = 0;
};

// The ending of a call through the error exit, carried back to call_plugin.
struct ErrorExit {
    std::string identifier;
    std::string message;
};

thread_local CallScope* current_scope = nullptr;
std::unordered_set<void*> every_block;      // all live mx blocks
std::unordered_set<mxArray*> every_array;  // all live arrays

std::size_t element_count(const mxArray* a) { return a->rows * a->columns; }

[[noreturn]] void out_of_memory() {
    phasekit_standin_raise("standin:outOfMemory", "Out of memory.");
}

void* obtain_block(std::size_t bytes, bool zeroed) {
    if (current_scope != nullptr) ++current_scope->blocks_obtained;
    if (bytes > largest_block) out_of_memory();
    void* block = zeroed ? std::calloc(bytes == 0 ? 1 : bytes, 1)
                         : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) out_of_memory();
    every_block.insert(block);
    if (current_scope != nullptr) current_scope->blocks.insert(block);
    return block;
}

void release_block(void* block) {
    every_block.erase(block);
    if (current_scope != nullptr) current_scope->blocks.erase(block);
    std::free(block);
}

double* new_elements(std::size_t count, const std::vector<double>& values) {
    if (count == 0) return nullptr;
    double* data = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (data == nullptr) throw std::bad_alloc();
    std::copy_n(values.begin(), std::min(count, values.size()), data);
    return data;
}

mxArray* register_array(mxArray* array) {
    every_array.insert(array);
    return array;
}

std::vector<double> snapshot(const mxArray* a) {
    std::vector<double> data;
    if (a->borrowed) return data;
    const std::size_t n = element_count(a);
    if (a->real != nullptr) data.insert(data.end(), a->real, a->real + n);
    if (a->imag != nullptr) data.insert(data.end(), a->imag, a->imag + n);
    return data;
}

bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

}  // namespace

mxArray* new_array(std::size_t rows, std::size_t columns, const std::vector<double>& real,
                   ArrayClass cls) {
    auto* array = new mxArray_tag;
    array->rows = rows;
    array->columns = columns;
    array->cls = cls;
    array->real = new_elements(rows * columns, real);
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
    array->sparse = true;
    return array;
}

mxArray* new_borrowed_array(std::size_t rows, std::size_t columns, const double* data) {
    auto* array = new mxArray_tag;
    array->rows = rows;
    array->columns = columns;
    array->real = rows * columns == 0 ? nullptr : const_cast<double*>(data);
    array->borrowed = true;
    return register_array(array);
}

void destroy_array(mxArray* array) {
    if (array == nullptr) return;
    every_array.erase(array);
    if (current_scope != nullptr) current_scope->arrays.erase(array);
    if (!array->borrowed) std::free(array->real);
    std::free(array->imag);
    delete array;
}

std::size_t rows_of(const mxArray* array) { return array->rows; }
std::size_t columns_of(const mxArray* array) { return array->columns; }

std::vector<double> values_of(const mxArray* array) {
    const std::size_t n = element_count(array);
    if (array->real == nullptr) return std::vector<double>(n, 0.0);
    return std::vector<double>(array->real, array->real + n);
}

CallOutcome call_plugin(MexFunction entry, int nlhs, const std::vector<const mxArray*>& inputs) {
    constexpr int kGuardSlots = 8;
    const int slots = std::max(nlhs, 1);
    std::vector<mxArray*> plhs(static_cast<std::size_t>(slots + kGuardSlots), nullptr);
    std::vector<std::vector<double>> before;
    for (const mxArray* input : inputs) before.push_back(snapshot(input));

    CallOutcome outcome;
    CallScope scope;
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
    current_scope = outer;
    outcome.blocks_obtained = scope.blocks_obtained;
    outcome.arrays_created = scope.arrays_created;

    for (int k = slots; k < slots + kGuardSlots; ++k) {
        if (plhs[k] != nullptr) outcome.wrote_past_outputs = true;
    }
    if (!outcome.raised) {
        for (int k = 0; k < slots; ++k) {
            if (plhs[k] != nullptr && scope.arrays.erase(plhs[k]) == 1) {
                outcome.outputs.push_back(plhs[k]);
            } else {
                outcome.outputs.push_back(nullptr);
            }
        }
        outcome.blocks_left = scope.blocks.size();
        outcome.arrays_left = scope.arrays.size();
    }
    // Reclaim what the call still holds: everything after an error exit,
    // leftovers after a normal return.
    for (void* block : scope.blocks) {
        every_block.erase(block);
        std::free(block);
    }
    for (mxArray* array : scope.arrays) destroy_array(array);

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!same_bits(before[i], snapshot(inputs[i]))) outcome.inputs_changed = true;
    }
    return outcome;
}

void release_outputs(CallOutcome& outcome) {
    for (mxArray* array : outcome.outputs) destroy_array(array);
    outcome.outputs.clear();
}

std::size_t set_largest_block(std::size_t bytes) {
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
    throw phasekit::standin::ErrorExit{identifier == nullptr ? "" : identifier,
                                       message == nullptr ? "" : message};
}

double* mxGetPr(const mxArray* array) {
    return array->cls == ArrayClass::Double ? array->real : nullptr;
}

double mxGetScalar(const mxArray* array) {
    if (array->real == nullptr) return 0.0;
    switch (array->cls) {
        case ArrayClass::Cell:
        case ArrayClass::Struct:
        case ArrayClass::FunctionHandle:
            return 0.0;
        default:
            return array->real[0];
    }
}

std::size_t mxGetM(const mxArray* array) { return array->rows; }
std::size_t mxGetN(const mxArray* array) { return array->columns; }
bool mxIsDouble(const mxArray* array) { return array->cls == ArrayClass::Double; }
bool mxIsNumeric(const mxArray* array) {
    return array->cls == ArrayClass::Double || array->cls == ArrayClass::Single ||
           array->cls == ArrayClass::Int32;
}
bool mxIsLogical(const mxArray* array) { return array->cls == ArrayClass::Logical; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }
bool mxIsComplex(const mxArray* array) { return array->complex; }

mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity) {
    const std::size_t m = static_cast<std::uint32_t>(rows);
    const std::size_t n = static_cast<std::uint32_t>(columns);
    if (phasekit::standin::current_scope != nullptr) {
        ++phasekit::standin::current_scope->arrays_created;
    }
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

void* mxMalloc(std::size_t bytes) { return phasekit::standin::obtain_block(bytes, false); }

void* mxCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > phasekit::standin::largest_block / size) {
        if (phasekit::standin::current_scope != nullptr) {
            ++phasekit::standin::current_scope->blocks_obtained;
        }
        phasekit::standin::out_of_memory();
    }
    return phasekit::standin::obtain_block(count * size, true);
}

void mxFree(void* block) {
    if (block != nullptr) phasekit::standin::release_block(block);
}

}  // extern "C"
