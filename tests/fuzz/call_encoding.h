// How a fuzz input becomes the argument list of one plug-in call, and back.
//
// The bytes are read front to back; a read past the end gives 0, so every
// input, the empty one included, decodes to some call. Layout:
//
//   nlhs byte         nlhs = b % 5
//   count byte        b < 128: the full argument count; b < 192: the
//                     fewest the call form allows; otherwise b % (full + 3)
//   per argument:
//     kind byte       b % 16, see kind_of (0 is a real double array); an
//                     array of a huge size with elements is a real double
//     rows byte       see size_of: 0..160 or a size past the 32-bit range
//     columns byte
//     count byte      k = b % 33 element values follow; the array's
//                     elements repeat them cyclically (zeros when k = 0)
//     k value codes   see value_of; codes of 200 and above take the next
//                     8 bytes as the double's bits
//
// The seed writer (write_seeds.cpp) builds inputs with the Encoder below,
// so the committed description and the decoding cannot drift apart.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "described_calls.h"
#include "listed_plugins.h"

namespace phasekit::fuzz {

// --- The plug-ins -----------------------------------------------------------
// The list and each call form's argument counts come from mex/plugins.txt
// (listed_plugins.h), each call's argument names and result line from
// mex/calls.txt (described_calls.h); what the fuzzer adds is the shape of
// each call's results (and, in gateway_fuzzer.cpp, which calls are too slow
// to make), checked below against the result lines.
enum class Form {
    Generator,           // T: N x 3
    SStat,               // S: 1 x 1
    WindowScan,          // Smean, dSmean, Scor: T x 1 each
    SStatLagged,         // S: 1 x 1
    LagInformation,      // I: (L + 1) x 1
    PairCountGrid,       // C: numel(dims) x numel(radii)
    DivergenceEntropy,   // K: 1 x numel(dims)
    FalseNeighbourScan,  // E1, E2: mmax x 1 each
    LyapunovDivergence,  // y, count: (K + 1) x 1 each
    Estimator,           // the estimate: 1 x 1; INFO: a struct
    Surrogates,          // S: N x n, iterations: 1 x n
    Statistic,           // 1 x 1
    RankTest,            // p, rejected: 1 x 1; verdict, caveats: 1 x any
    ReadSeries,          // x, dropped: a column each, of the file's length
};

struct NamedForm {
    const char* name;
    Form form;
};

inline constexpr NamedForm kForms[] = {
    {"convection_flow", Form::Generator},
    {"dual_convection_flow", Form::Generator},
    {"spiral_flow", Form::Generator},
    {"double_well_flow", Form::Generator},
    {"hard_spring_flow", Form::Generator},
    {"s_stat", Form::SStat},
    {"window_scan", Form::WindowScan},
    {"s_stat_lagged", Form::SStatLagged},
    {"lag_information", Form::LagInformation},
    {"pair_count_grid", Form::PairCountGrid},
    {"divergence_entropy", Form::DivergenceEntropy},
    {"false_neighbour_scan", Form::FalseNeighbourScan},
    {"lyapunov_divergence", Form::LyapunovDivergence},
    {"estimate_delay", Form::Estimator},
    {"estimate_window", Form::Estimator},
    {"estimate_dimension", Form::Estimator},
    {"correlation_dimension", Form::Estimator},
    {"kolmogorov_entropy", Form::Estimator},
    {"lyapunov_exponent", Form::Estimator},
    {"surrogates", Form::Surrogates},
    {"time_reversal_asymmetry", Form::Statistic},
    {"prediction_error", Form::Statistic},
    {"correlation_sum_at", Form::Statistic},
    {"surrogate_rank_test", Form::RankTest},
    {"read_series", Form::ReadSeries},
};

constexpr bool same_name(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// The index of `name` in kForms, or -1.
constexpr int form_index(const char* name) {
    for (int i = 0; i < static_cast<int>(std::size(kForms)); ++i) {
        if (same_name(kForms[i].name, name)) return i;
    }
    return -1;
}

constexpr bool every_listed_plugin_has_a_form() {
    for (const ListedPlugin& p : kListedPlugins) {
        if (form_index(p.name) < 0) return false;
    }
    return std::size(kForms) == std::size(kListedPlugins);
}
static_assert(every_listed_plugin_has_a_form(),
              "kForms must name the result shapes of exactly the plug-ins of mex/plugins.txt");

// What each form promises, as the result line of mex/calls.txt gives it,
// and the arguments gateway_fuzzer.cpp reads (by name) for the shapes it
// promises and the cost it skips; every call of the form must have them.
struct FormPromise {
    Form form;
    const char* results;
    const char* reads;  // names, one space apart
};

inline constexpr FormPromise kPromises[] = {
    {Form::Generator, "N x 3", "N"},
    {Form::SStat, "1 x 1", "m x t"},
    {Form::WindowScan, "T x 1 each", "T"},
    {Form::SStatLagged, "1 x 1", "m x t"},
    {Form::LagInformation, "(L+1) x 1", "x L B"},
    {Form::PairCountGrid, "n x k", "x dims radii"},
    {Form::DivergenceEntropy, "1 x n", "x dims"},
    {Form::FalseNeighbourScan, "mmax x 1 each", "x mmax"},
    {Form::LyapunovDivergence, "(K+1) x 1 each", "x m K"},
    {Form::Estimator, "1 x 1, struct", "x"},
    {Form::Surrogates, "N x n, 1 x n", "x n"},
    {Form::Statistic, "1 x 1", "x"},  // and m where the call has one
    {Form::RankTest, "1 x 1 each, texts as character codes", ""},
    {Form::ReadSeries, "", ""},  // the descriptor gives read_series no result line
};

// The position of `word` among the space-separated `words`, or -1.
constexpr int word_position(const char* words, const char* word) {
    int position = 0;
    while (*words != '\0') {
        const char* w = word;
        const char* at = words;
        while (*at != '\0' && *at != ' ' && *at == *w) ++at, ++w;
        if (*w == '\0' && (*at == '\0' || *at == ' ')) return position;
        while (*words != '\0' && *words != ' ') ++words;
        while (*words == ' ') ++words;
        ++position;
    }
    return -1;
}

// Every word of `some` is one of `words`.
constexpr bool all_among(const char* some, const char* words) {
    while (*some != '\0') {
        char word[32] = {};
        int n = 0;
        while (*some != '\0' && *some != ' ' && n < 31) word[n++] = *some++;
        while (*some == ' ') ++some;
        if (word_position(words, word) < 0) return false;
    }
    return true;
}

constexpr const FormPromise* promise_of(Form form) {
    for (const FormPromise& p : kPromises) {
        if (p.form == form) return &p;
    }
    return nullptr;
}

constexpr bool every_described_call_has_a_form() {
    for (const DescribedCall& c : kDescribedCalls) {
        if (form_index(c.name) < 0) return false;
    }
    return std::size(kForms) == std::size(kDescribedCalls);
}
static_assert(every_described_call_has_a_form(),
              "kForms must name exactly the calls of mex/calls.txt");

constexpr bool every_form_promises_the_described_results() {
    for (const DescribedCall& c : kDescribedCalls) {
        const FormPromise* p = promise_of(kForms[form_index(c.name)].form);
        if (p == nullptr || !same_name(p->results, c.results)) return false;
    }
    return true;
}
static_assert(every_form_promises_the_described_results(),
              "a call's result line in mex/calls.txt differs from its form's in kPromises: "
              "change the shapes the fuzzer promises (gateway_fuzzer.cpp) with it");

constexpr bool every_read_argument_is_described() {
    for (const DescribedCall& c : kDescribedCalls) {
        if (!all_among(promise_of(kForms[form_index(c.name)].form)->reads, c.arguments)) {
            return false;
        }
    }
    return true;
}
static_assert(every_read_argument_is_described(),
              "an argument the fuzzer reads by name (kPromises) is not among its call's in "
              "mex/calls.txt");

struct PluginForm {
    const char* name;
    Form form;
    int fewest_inputs;
    int full_inputs;
    const char* arguments;  // the names in order (mex/calls.txt)
};

// The plug-in `name` of the list; false when it is not listed.
inline bool find_plugin(const std::string& name, PluginForm* plugin) {
    for (const ListedPlugin& p : kListedPlugins) {
        if (name != p.name) continue;
        for (const DescribedCall& c : kDescribedCalls) {
            if (name != c.name) continue;
            *plugin = {p.name, kForms[form_index(p.name)].form, p.fewest_inputs, p.full_inputs,
                       c.arguments};
            return true;
        }
    }
    return false;
}

// --- Arguments --------------------------------------------------------------
enum class Kind { Double, ComplexDouble, SparseDouble, Single, Int32, Logical, Char, Cell,
                  Struct, FunctionHandle };

inline Kind kind_of(std::uint8_t b) {
    static constexpr Kind kKinds[16] = {
        Kind::Double, Kind::Double,        Kind::Double,       Kind::Double,
        Kind::Double, Kind::Double,        Kind::ComplexDouble, Kind::SparseDouble,
        Kind::Single, Kind::Int32,         Kind::Logical,      Kind::Char,
        Kind::Cell,   Kind::Struct,        Kind::FunctionHandle, Kind::Double};
    return kKinds[b % 16];
}

// Sizes past the 32-bit length range; an array with one of them along a
// side has at most 2^33 elements (its data is a read-only mapping).
inline constexpr std::size_t kHugeSizes[8] = {
    std::size_t{1} << 31,       (std::size_t{1} << 31) + 1, (std::size_t{1} << 32) - 1,
    std::size_t{1} << 32,       (std::size_t{1} << 32) + 3, std::size_t{3} << 31,
    std::size_t{1} << 33,       (std::size_t{1} << 31) + 7};
inline constexpr std::size_t kLongestOrdinarySide = 160;
inline constexpr std::size_t kMostOrdinaryElements = 4096;
inline constexpr std::size_t kMostHugeElements = std::size_t{1} << 33;

inline std::size_t size_of(std::uint8_t b) {
    return b < 224 ? b % (kLongestOrdinarySide + 1) : kHugeSizes[(b - 224) % 8];
}

inline constexpr double kPalette[40] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    2.0,
    3.0,
    0.5,
    -0.5,
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    2147483647.0,
    2147483647.5,
    2147483648.0,
    -2147483648.0,
    -2147483648.5,
    -2147483649.0,
    4294967296.0,
    46340.0,
    46340.9,
    46341.0,
    1e9,
    -1e9,
    1e-9,
    9223372036854775808.0,
    1.5,
    2.9,
    0.1,
    4.0,
    5.0,
    10.0,
    100.0,
    0.999999999,
};

// A value code: the palette, quarter steps in [-20, 19.75], or raw bits.
inline constexpr std::uint8_t kFirstStepCode = 40;
inline constexpr std::uint8_t kFirstRawCode = 200;

struct Argument {
    Kind kind = Kind::Double;
    std::size_t rows = 0, columns = 0;
    std::vector<double> values;  // the coded values (the elements repeat them)
    bool huge() const {
        return rows > kLongestOrdinarySide || columns > kLongestOrdinarySide;
    }
    std::size_t elements() const { return rows * columns; }
};

struct DecodedCall {
    int nlhs = 0;
    std::vector<Argument> arguments;
};

class Decoder {
  public:
    Decoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    DecodedCall call(const PluginForm& plugin) {
        DecodedCall c;
        c.nlhs = byte() % 5;
        const std::uint8_t count = byte();
        const int nrhs = count < 128   ? plugin.full_inputs
                         : count < 192 ? plugin.fewest_inputs
                                       : count % (plugin.full_inputs + 3);
        for (int k = 0; k < nrhs; ++k) c.arguments.push_back(argument());
        return c;
    }

  private:
    std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

    double raw() {
        std::uint8_t bits[8] = {};
        for (std::uint8_t& b : bits) b = byte();
        double v;
        std::memcpy(&v, bits, sizeof v);
        return v;
    }

    double value() {
        const std::uint8_t code = byte();
        if (code < kFirstStepCode) return kPalette[code];
        if (code < kFirstRawCode) return (static_cast<int>(code) - 120) * 0.25;
        return raw();
    }

    Argument argument() {
        Argument a;
        a.kind = kind_of(byte());
        a.rows = size_of(byte());
        a.columns = size_of(byte());
        // Keep ordinary arrays small and huge ones within a mapping that
        // costs address space only.
        if (a.huge()) {
            std::size_t& small = a.rows > a.columns ? a.columns : a.rows;
            const std::size_t big = a.rows > a.columns ? a.rows : a.columns;
            if (small > kMostHugeElements / big) small = kMostHugeElements / big;
            if (small > 0) a.kind = Kind::Double;  // a mapping holds doubles only
        } else if (a.rows * a.columns > kMostOrdinaryElements) {
            a.columns = kMostOrdinaryElements / a.rows;
        }
        const int k = byte() % 33;
        for (int i = 0; i < k; ++i) a.values.push_back(value());
        return a;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Writes inputs in the layout above (for seeds).
class Encoder {
  public:
    Encoder& nlhs(int n) { return put(static_cast<std::uint8_t>(n)); }
    Encoder& all_inputs() { return put(0); }
    Encoder& fewest_inputs() { return put(128); }
    Encoder& input_count(std::uint8_t code) { return put(code); }
    // An argument of kind code `kind` (0: real double), with these values
    // (each written as raw bits unless it is a quarter step in range).
    Encoder& argument(std::size_t rows, std::size_t columns, const std::vector<double>& values,
                      std::uint8_t kind = 0) {
        put(kind);
        put(static_cast<std::uint8_t>(rows));
        put(static_cast<std::uint8_t>(columns));
        put(static_cast<std::uint8_t>(values.size()));
        for (double v : values) {
            const double steps = v * 4.0 + 80.0;  // code - 40
            if (steps >= 0 && steps < 160 && steps == static_cast<int>(steps) &&
                !(v == 0 && std::signbit(v))) {
                put(static_cast<std::uint8_t>(kFirstStepCode + static_cast<int>(steps)));
            } else {
                put(kFirstRawCode);
                std::uint8_t bits[8];
                std::memcpy(bits, &v, sizeof bits);
                for (std::uint8_t b : bits) put(b);
            }
        }
        return *this;
    }
    Encoder& scalar(double v) { return argument(1, 1, {v}); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    Encoder& put(std::uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace phasekit::fuzz
