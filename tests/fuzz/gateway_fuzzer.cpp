// A libFuzzer target for one plug-in (PHASEKIT_FUZZ_PLUGIN), its gateway
// linked in and called through the stand-in host.
//
// Each input decodes (call_encoding.h) to an argument list of random length,
// classes, shapes (empty and past the 32-bit range among them) and values
// (NaN, infinities, -0.0, huge and fractional among them). Every call must
//   - end through the error exit with phasekit:<plug-in>:<reason>, having
//     obtained no working memory and created no array first, or as out of
//     memory, or (divergence_entropy) with the entropy message; or
//   - return results of the promised shapes in the promised slots only;
// and in both cases leave its inputs unchanged and nothing allocated.
// A broken promise aborts, which libFuzzer reports with the input.
#include <sys/mman.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "call_encoding.h"
#include "entropy/ml_entropy.h"
#include "standin.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace phasekit::fuzz {
namespace {

namespace si = phasekit::standin;

const PluginForm& plugin() {
    static const PluginForm form = [] {
        PluginForm listed{};
        if (!find_plugin(PHASEKIT_FUZZ_PLUGIN, &listed)) std::abort();
        return listed;
    }();
    return form;
}

[[noreturn]] void broken(const char* format, ...) {
    std::fprintf(stderr, "\n%s broke a promise: ", plugin().name);
    va_list values;
    va_start(values, format);
    std::vfprintf(stderr, format, values);
    va_end(values);
    std::fprintf(stderr, "\n");
    std::abort();
}

// Values as an array of each class can hold them.
double held_as(Kind kind, double v) {
    switch (kind) {
        case Kind::Single:
            if (std::isnan(v)) return v;
            if (std::fabs(v) > FLT_MAX) return std::copysign(INFINITY, v);
            return static_cast<double>(static_cast<float>(v));
        case Kind::Int32:
            if (std::isnan(v)) return 0.0;
            if (v >= 2147483647.0) return 2147483647.0;
            if (v <= -2147483648.0) return -2147483648.0;
            return std::round(v);
        case Kind::Logical:
            return v != 0 ? 1.0 : 0.0;
        case Kind::Char:
            if (std::isnan(v) || v <= 0) return 0.0;
            return v >= 65535.0 ? 65535.0 : std::round(v);
        default:
            return v;
    }
}

si::ArrayClass class_of(Kind kind) {
    switch (kind) {
        case Kind::Single: return si::ArrayClass::Single;
        case Kind::Int32: return si::ArrayClass::Int32;
        case Kind::Logical: return si::ArrayClass::Logical;
        case Kind::Char: return si::ArrayClass::Char;
        case Kind::Cell: return si::ArrayClass::Cell;
        case Kind::Struct: return si::ArrayClass::Struct;
        case Kind::FunctionHandle: return si::ArrayClass::FunctionHandle;
        default: return si::ArrayClass::Double;
    }
}

// The input arrays of one call and the read-only mappings behind huge ones.
class InputArrays {
  public:
    InputArrays() = default;
    InputArrays(const InputArrays&) = delete;
    InputArrays& operator=(const InputArrays&) = delete;
    ~InputArrays() {
        for (mxArray* a : arrays_) si::destroy_array(a);
        for (const auto& [base, bytes] : mappings_) munmap(base, bytes);
    }

    // False when the address space for a huge array is not available.
    bool add(const Argument& a) {
        const std::size_t n = a.elements();
        if (a.huge() && n > 0) {
            // Untouched pages of a private anonymous mapping cost nothing;
            // read-only, so a write into an input faults at once.
            const std::size_t bytes = n * sizeof(double);
            void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (base == MAP_FAILED) return false;
            mappings_.emplace_back(base, bytes);
            double* data = static_cast<double*>(base);
            for (std::size_t i = 0; i < a.values.size() && i < n; ++i) data[i] = a.values[i];
            mprotect(base, bytes, PROT_READ);
            arrays_.push_back(si::new_borrowed_array(a.rows, a.columns, data));
            return true;
        }
        std::vector<double> real(n), imag(n);
        for (std::size_t i = 0; i < n && !a.values.empty(); ++i) {
            real[i] = a.values[i % a.values.size()];
            imag[i] = a.values[(i + 1) % a.values.size()];
        }
        switch (a.kind) {
            case Kind::ComplexDouble:
                arrays_.push_back(si::new_complex_array(a.rows, a.columns, real, imag));
                break;
            case Kind::SparseDouble:
                arrays_.push_back(si::new_sparse_array(a.rows, a.columns, real));
                break;
            default:
                arrays_.push_back(si::new_array(a.rows, a.columns, real, class_of(a.kind)));
        }
        return true;
    }

    std::vector<const mxArray*> list() const { return {arrays_.begin(), arrays_.end()}; }

  private:
    std::vector<mxArray*> arrays_;
    std::vector<std::pair<void*, std::size_t>> mappings_;
};

// --- What an accepted call promises ------------------------------------------

double element0(const Argument& a) {
    return a.elements() == 0 || a.values.empty() ? 0.0 : a.values[0];
}

// Only meaningful for a value the gateway accepted (within the 32-bit range).
long long truncated(double v) { return static_cast<long long>(std::trunc(v)); }

// Length of a vector argument: the larger side; no element, no length.
std::size_t vector_length(const Argument& a) {
    return a.rows == 0 || a.columns == 0 ? 0 : std::max(a.rows, a.columns);
}

std::size_t row_length(const Argument& a) { return a.columns == 0 ? 0 : a.rows; }

// The position of the argument `name` in the plug-in's descriptor entry, or
// past every argument list when the call has none of that name.
std::size_t at(const char* name) {
    const int position = word_position(plugin().arguments, name);
    return position < 0 ? SIZE_MAX : static_cast<std::size_t>(position);
}

struct Shape {
    long long rows = -1, columns = -1;  // -1: the slot stays empty; columns -2: any (a text)
    bool info = false;                  // a struct (an estimator's INFO)
};
constexpr long long kAnyRows = -2;  // a column of the length the call found

std::vector<Shape> promised_shapes(const DecodedCall& c) {
    const auto& in = c.arguments;
    std::vector<Shape> slots(static_cast<std::size_t>(std::max(c.nlhs, 1)));
    switch (plugin().form) {
        case Form::Generator:
            slots[0] = {truncated(element0(in[at("N")])), 3};
            break;
        case Form::SStat:
        case Form::SStatLagged:
            slots[0] = {1, 1};
            break;
        case Form::WindowScan: {
            const int stored = std::min<int>(static_cast<int>(slots.size()), 3);
            for (int k = 0; k < stored; ++k) slots[k] = {truncated(element0(in[at("T")])), 1};
            break;
        }
        case Form::LagInformation:
            slots[0] = {truncated(element0(in[at("L")])) + 1, 1};
            break;
        case Form::PairCountGrid:
            slots[0] = {static_cast<long long>(vector_length(in[at("dims")])),
                        static_cast<long long>(vector_length(in[at("radii")]))};
            break;
        case Form::DivergenceEntropy:
            slots[0] = {1, static_cast<long long>(vector_length(in[at("dims")]))};
            break;
        case Form::FalseNeighbourScan:
        case Form::LyapunovDivergence: {
            const long long rows = plugin().form == Form::FalseNeighbourScan
                                       ? truncated(element0(in[at("mmax")]))
                                       : truncated(element0(in[at("K")])) + 1;
            const int stored = std::min<int>(static_cast<int>(slots.size()), 2);
            for (int k = 0; k < stored; ++k) slots[k] = {rows, 1};
            break;
        }
        case Form::Surrogates: {
            const long long count = truncated(element0(in[at("n")]));
            slots[0] = {static_cast<long long>(vector_length(in[at("x")])), count};
            if (slots.size() > 1) slots[1] = {1, count};
            break;
        }
        case Form::Statistic:
            slots[0] = {1, 1};
            break;
        case Form::RankTest:
            for (std::size_t k = 0; k < slots.size() && k < 4; ++k) slots[k] = {1, k < 2 ? 1 : -2};
            break;
        case Form::Estimator:
            slots[0] = {1, 1};
            if (slots.size() > 1) slots[1] = {1, 1, true};
            break;
        case Form::ReadSeries: {
            const int stored = std::min<int>(static_cast<int>(slots.size()), 2);
            for (int k = 0; k < stored; ++k) slots[k] = {kAnyRows, 1};
            break;
        }
    }
    return slots;
}

// --- Calls too slow to make ----------------------------------------------------
// Some calls inside the domain take long by their nature (a sweep to
// T = 10^6 visits 10^12 empty subseries). They are skipped, not made; a
// value past the 32-bit range is never skipped, since it must be refused.

double magnitude(double v) {
    return std::isfinite(v) && std::fabs(v) < 2147483648.0 ? std::fabs(v) : 0.0;
}

double length_within_range(std::size_t n) { return n > 2147483647u ? 0.0 : double(n); }

double largest_entry(const Argument& a) {
    double m = 0;
    for (double v : a.values) m = std::max(m, magnitude(v));
    return m;
}

bool too_slow(const DecodedCall& c) {
    const auto& in = c.arguments;
    const std::size_t n = in.size();
    auto scalar = [&](const char* name) {
        const std::size_t k = at(name);
        return k < n ? magnitude(element0(in[k])) : 0.0;
    };
    auto length = [&](const char* name) {
        const std::size_t k = at(name);
        return k < n ? length_within_range(vector_length(in[k])) : 0.0;
    };
    auto rows = [&](const char* name) {
        const std::size_t k = at(name);
        return k < n ? length_within_range(row_length(in[k])) : 0.0;
    };
    switch (plugin().form) {
        case Form::Generator:
            return scalar("N") > 1e5;
        case Form::SStat:
        case Form::SStatLagged:
            return scalar("t") > 1e5 || rows("x") * rows("x") * std::min(scalar("m"), 160.0) > 1e7;
        case Form::WindowScan:
            return scalar("T") > 400;
        case Form::LagInformation:
            return (scalar("L") + 1) * (scalar("B") * scalar("B") + rows("x")) > 2e7;
        case Form::PairCountGrid: {
            const double m = at("dims") < n ? std::min(largest_entry(in[at("dims")]), 160.0) + 1 : 1;
            return length("dims") * length("radii") * length("x") * length("x") * m > 5e7;
        }
        case Form::DivergenceEntropy:
            return length("dims") * length("x") * length("x") > 4e6;
        // A series that does not separate its points costs every pair.
        case Form::FalseNeighbourScan:
            return length("x") * length("x") * std::min(scalar("mmax") + 1, length("x") + 1) > 4e7;
        case Form::LyapunovDivergence:
            return length("x") * length("x") * std::min(scalar("m"), length("x")) > 4e7 ||
                   length("x") * (scalar("K") + 1) * std::min(scalar("m"), length("x")) > 1e8;
        case Form::Surrogates:
            return length("x") * scalar("n") > 2e4;
        case Form::Statistic:
            return length("x") * length("x") * std::min(scalar("m") + 1, length("x") + 1) > 4e7;
        case Form::RankTest:
            return false;
        // Options can ask for much work (radii, dimensions, steps); long lists
        // and series beyond the table's are not made.
        case Form::Estimator: {
            for (std::size_t k = 1; k < n; ++k) {
                const double entry = magnitude(element0(in[k]));
                if (length_within_range(vector_length(in[k])) > 64 || entry > 1e4) return true;
            }
            return length("x") > 4000;
        }
        case Form::ReadSeries:
            return false;
    }
    return false;
}

// Prints the call (PHASEKIT_FUZZ_SHOW set), to read a finding back.
void show(const DecodedCall& c) {
    static const bool wanted = std::getenv("PHASEKIT_FUZZ_SHOW") != nullptr;
    if (!wanted) return;
    std::fprintf(stderr, "%s: nlhs %d, %zu inputs\n", plugin().name, c.nlhs, c.arguments.size());
    for (const Argument& a : c.arguments) {
        std::fprintf(stderr, "  kind %d, %zu x %zu:", static_cast<int>(a.kind), a.rows, a.columns);
        for (double v : a.values) std::fprintf(stderr, " %.17g", v);
        std::fprintf(stderr, "\n");
    }
}

// --- The checks --------------------------------------------------------------

// An estimator reads a series or list of another numeric class converted
// into working memory, before its rules check the values.
bool converts_a_class(const DecodedCall& c) {
    if (plugin().form != Form::Estimator) return false;
    for (const Argument& a : c.arguments) {
        if (a.kind == Kind::Single || a.kind == Kind::Int32 || a.kind == Kind::Logical) return true;
    }
    return false;
}

void check_refusal(const DecodedCall& c, const si::CallOutcome& r) {
    const std::string prefix = std::string("phasekit:") + plugin().name + ":";
    if (r.identifier.compare(0, prefix.size(), prefix) == 0) {
        const std::string reason = r.identifier.substr(prefix.size());
        if (reason.empty() ||
            !std::all_of(reason.begin(), reason.end(), [](char ch) { return std::isalpha(ch); })) {
            broken("malformed identifier %s", r.identifier.c_str());
        }
        if (r.message.empty()) broken("refusal %s without a message", r.identifier.c_str());
        // A refusal of what a file holds comes after its bytes are read.
        static const char* const kOfTheContents[] = {
            "emptyFile", "notText",  "longLine",    "headerOnly",   "noColumn", "manyColumns",
            "shortLine", "notNumber", "missingValue", "noValues",   "cannotRead"};
        const bool of_the_contents =
            plugin().form == Form::ReadSeries && r.arrays_created == 0 &&
            std::any_of(std::begin(kOfTheContents), std::end(kOfTheContents),
                        [&](const char* word) { return reason == word; });
        if ((r.blocks_obtained != 0 || r.arrays_created != 0) && !of_the_contents &&
            !converts_a_class(c)) {
            broken("refusal %s after obtaining %zu blocks and %zu arrays", r.identifier.c_str(),
                   r.blocks_obtained, r.arrays_created);
        }
        if (reason == "notEnoughInputs" &&
            r.message.find(std::string(" = ") + plugin().name + "(") == std::string::npos) {
            broken("notEnoughInputs message without the call form: %s", r.message.c_str());
        }
        return;
    }
    if (r.identifier == "standin:outOfMemory") return;
    if (plugin().form == Form::DivergenceEntropy && r.identifier.empty() &&
        r.message == ml_entropy_reserve_message) {
        return;
    }
    broken("unexpected error exit [%s] %s", r.identifier.c_str(), r.message.c_str());
}

void check_results(const DecodedCall& c, const si::CallOutcome& r) {
    const std::vector<Shape> promised = promised_shapes(c);
    if (r.outputs.size() != promised.size()) broken("%zu result slots", r.outputs.size());
    for (std::size_t k = 0; k < promised.size(); ++k) {
        const mxArray* out = r.outputs[k];
        if (promised[k].rows < 0) {
            if (out != nullptr) broken("stored result %zu nobody was promised", k);
            continue;
        }
        if (out == nullptr) broken("result %zu missing", k);
        if (promised[k].info) {
            if (mxGetClassID(out) != mxSTRUCT_CLASS) broken("result %zu is not a struct", k);
            continue;
        }
        if (!mxIsDouble(out) || mxIsComplex(out) || mxIsSparse(out)) {
            broken("result %zu is not a real full double array", k);
        }
        if ((promised[k].rows != kAnyRows &&
             static_cast<long long>(si::rows_of(out)) != promised[k].rows) ||
            (promised[k].columns != -2 &&
             static_cast<long long>(si::columns_of(out)) != promised[k].columns)) {
            broken("result %zu is %zu x %zu, promised %lld x %lld", k, si::rows_of(out),
                   si::columns_of(out), promised[k].rows, promised[k].columns);
        }
    }
}

}  // namespace
}  // namespace phasekit::fuzz

// libFuzzer pulls the C++ library in ahead of the shared sanitizer runtime;
// nothing that runs before the runtime would have to be seen by it.
extern "C" const char* __asan_default_options() { return "verify_asan_link_order=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Requests beyond this end the call as out of memory (well below
    // libFuzzer's own malloc limit).
    phasekit::standin::set_largest_block(std::size_t{32} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace phasekit::fuzz;
    namespace si = phasekit::standin;
    DecodedCall held = Decoder(data, size).call(plugin());
    for (Argument& a : held.arguments) {
        for (double& v : a.values) v = held_as(a.kind, v);
    }
    if (too_slow(held)) return -1;  // not added to the corpus
    show(held);
    {
        InputArrays inputs;
        for (const Argument& a : held.arguments) {
            if (!inputs.add(a)) return -1;
        }
        si::CallOutcome r = si::call_plugin(mexFunction, held.nlhs, inputs.list());
        if (std::getenv("PHASEKIT_FUZZ_SHOW") != nullptr) {
            std::fprintf(stderr, "  -> %s\n", r.raised ? r.identifier.c_str() : "results");
        }
        if (r.raised) {
            check_refusal(held, r);
        } else {
            check_results(held, r);
        }
        if (r.inputs_changed) broken("changed an input");
        if (r.wrote_past_outputs) broken("stored past its result slots");
        if (r.blocks_left != 0) broken("left %zu blocks allocated", r.blocks_left);
        if (r.arrays_left != 0) broken("left %zu created arrays", r.arrays_left);
        si::release_outputs(r);
    }
    if (si::live_blocks() != 0 || si::live_arrays() != 0) {
        broken("%zu blocks and %zu arrays alive after the call", si::live_blocks(),
               si::live_arrays());
    }
    return 0;
}
