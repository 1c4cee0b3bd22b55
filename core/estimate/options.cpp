// The one table of the estimators' options, in each host's spelling.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "estimate/data_support.h"
#include "common/memory_need.h"
#include "estimate/estimate.h"
#include "estimate/estimate_bytes.h"
#include "estimate/estimators.h"
#include "estimate/surrogate_comparison.h"
#include "common/workspace.h"

namespace phasekit::estimate {
namespace {

// Holds each estimator's options and runs an estimator from its table entry. Lookups by name give
// an entry, and the position of an option in its table is the index by which the estimators read
// call.options. run_estimator checks the surrogate request and the memory, then lets estimate_once
// pick the routine by the entry's name; if surrogates were asked for, their estimates are gathered
// afterwards and compared with that of the data. A row gives the Matlab spelling, the Python
// spelling and the kind of value.
constexpr OptionEntry kDelayOptions[] = {
    {"Method", "method", OptionKind::text},
    {"MaxLag", "max_lag", OptionKind::number},
    {"Bins", "bins", OptionKind::number},
};
constexpr OptionEntry kWindowOptions[] = {
    {"MaxDelay", "max_delay", OptionKind::number},
    {"Length", "length", OptionKind::number},
};
// Surrogates and Seed close this table and the three after it; the delay and window tables do
// without them.
constexpr OptionEntry kDimensionOptions[] = {
    {"MaxDimension", "max_dimension", OptionKind::number},
    {"Theiler", "theiler", OptionKind::number},
    {"Threshold", "threshold", OptionKind::number},
    {"Tolerance", "tolerance", OptionKind::number},
    {"Surrogates", "surrogates", OptionKind::number},
    {"Seed", "seed", OptionKind::number},
};
constexpr OptionEntry kCorrelationOptions[] = {
    {"Delay", "delay", OptionKind::number},
    {"Dimensions", "dimensions", OptionKind::list},
    {"Radii", "radii", OptionKind::list},
    {"Theiler", "theiler", OptionKind::number},
    {"Top", "top", OptionKind::number},
    {"MinPairs", "min_pairs", OptionKind::number},
    {"MinOctaves", "min_octaves", OptionKind::number},
    {"Tolerance", "tolerance", OptionKind::number},
    {"Deviation", "deviation", OptionKind::number},
    {"ReferencePoints", "reference_points", OptionKind::number},
    {"Surrogates", "surrogates", OptionKind::number},
    {"Seed", "seed", OptionKind::number},
};
constexpr OptionEntry kEntropyOptions[] = {
    {"Delay", "delay", OptionKind::number},
    {"Dimensions", "dimensions", OptionKind::list},
    {"Theiler", "theiler", OptionKind::number},
    {"Bound", "bound", OptionKind::bound},
    {"Tolerance", "tolerance", OptionKind::number},
    {"Radius", "radius", OptionKind::number},
    {"Surrogates", "surrogates", OptionKind::number},
    {"Seed", "seed", OptionKind::number},
};
// The first seven rows must stay in the order of the enum in lyapunov.cpp: Steps is row 3 here and
// STEPS is 3 there. A row inserted among them without its enumerator would make the estimator read
// the wrong option.
constexpr OptionEntry kLyapunovOptions[] = {
    {"Delay", "delay", OptionKind::number},
    {"Dimension", "dimension", OptionKind::number},
    {"Theiler", "theiler", OptionKind::number},
    {"Steps", "steps", OptionKind::number},
    {"Tolerance", "tolerance", OptionKind::number},
    {"MinRise", "min_rise", OptionKind::number},
    {"MinHeadroom", "min_headroom", OptionKind::number},
    {"Surrogates", "surrogates", OptionKind::number},
    {"Seed", "seed", OptionKind::number},
};

// Takes the array by reference, so the count follows the table as rows are added, and a plain
// pointer does not compile.
template <std::size_t N>
constexpr std::int32_t count_of(const OptionEntry (&)[N]) {
    return static_cast<std::int32_t>(N);
}

// The loop ends when either name does, and the last comparison is true only if both ended
// together, so "Bin" does not match "Bins". The casts are needed because tolower is undefined for
// negative char values.
bool same_name(const char* a, const char* b, bool any_case) {
    if (!any_case) return std::strcmp(a, b) == 0;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

}  // namespace

// The two strings after the name are the argument that can follow the series, in Matlab and Python
// spelling, null where there is none. The names must agree with the comparisons in estimate_once.
const EstimatorEntry kEstimators[kEstimatorCount] = {
    {"estimate_delay", nullptr, nullptr, kDelayOptions, count_of(kDelayOptions)},
    {"estimate_window", nullptr, nullptr, kWindowOptions, count_of(kWindowOptions)},
    {"estimate_dimension", "TAU", "tau", kDimensionOptions, count_of(kDimensionOptions)},
    {"correlation_dimension", nullptr, nullptr, kCorrelationOptions,
     count_of(kCorrelationOptions)},
    {"kolmogorov_entropy", "FS", "fs", kEntropyOptions, count_of(kEntropyOptions)},
    {"lyapunov_exponent", "FS", "fs", kLyapunovOptions, count_of(kLyapunovOptions)},
};

// The match is exact, case included. The pointer leads into the static table, so there is nothing
// to free; an unknown name gives null.
const EstimatorEntry* estimator_named(const char* name) {
    for (const EstimatorEntry& entry : kEstimators) {
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

// Matlab names match in any case, Python names only exactly: "maxlag" finds row 1 of the delay
// table for Matlab and nothing for Python. Returns -1 for an unknown name.
std::int32_t option_index(const EstimatorEntry& entry, Host host, const char* name) {
    for (std::int32_t k = 0; k < entry.option_count; ++k) {
        const OptionEntry& option = entry.options[k];
        if (host == Host::matlab ? same_name(option.matlab, name, true)
                                 : same_name(option.python, name, false)) {
            return k;
        }
    }
    return -1;
}

// Joins the names with commas into out, whose capacity must be at least 1 for the terminator.
// snprintf returns the length it wanted, so after a cut used can reach or pass capacity; the loop
// condition then stops before capacity - used is taken as a size.
void option_names(const EstimatorEntry& entry, Host host, char* out, std::int32_t capacity) {
    std::int32_t used = 0;
    out[0] = '\0';
    for (std::int32_t k = 0; k < entry.option_count && used < capacity; ++k) {
        const char* name = host == Host::matlab ? entry.options[k].matlab : entry.options[k].python;
        used += std::snprintf(out + used, static_cast<std::size_t>(capacity - used), "%s%s",
                              k == 0 ? "" : ", ", name);
    }
}

// Each run starts with a fresh context, so a short-series mark does not carry over from one call
// to the next.
bool estimate_once(const EstimateCall& call, Record& record, Refusal& refusal) {
    Context context{call, record, refusal};
    const char* name = call.entry->name;
    bool done = false;
    if (std::strcmp(name, "estimate_delay") == 0) done = delay_estimator(context);
    else if (std::strcmp(name, "estimate_window") == 0) done = window_estimator(context);
    else if (std::strcmp(name, "estimate_dimension") == 0) done = dimension_estimator(context);
    else if (std::strcmp(name, "correlation_dimension") == 0) done = correlation_estimator(context);
    else if (std::strcmp(name, "kolmogorov_entropy") == 0) done = entropy_estimator(context);
    else if (std::strcmp(name, "lyapunov_exponent") == 0) done = lyapunov_estimator(context);
    if (done) judge_support(context);
    // A failed run may have recorded fields already; releasing them here means the caller has
    // nothing to free after false.
    if (!done) record_release(record);
    return done;
}

// Checks come first and cost nothing, then the data are estimated, then the surrogates. On true
// the filled record is the caller's to release.
bool run_estimator(const EstimateCall& call, Record& record, Refusal& refusal) {
    SurrogateRequest request;
    if (!check_surrogate_request(Context{call, record, refusal}, &request)) return false;
    // Refused before anything is obtained.
    const double need = estimator_bytes(call);
    char too_much[256];
    if (exceeds_available_memory(need, too_much, sizeof too_much)) {
        // The text is passed as an argument of "%s", so a percent sign in it is not read as a
        // format.
        refuse(refusal, "outOfMemory", "%s", too_much);
        refusal.need = need;
        return false;
    }
    if (request.count == 0) return estimate_once(call, record, refusal);
    // The data take the first share of the progress, each surrogate one more.
    const double share = call.span.width / (request.count + 1.0);
    EstimateCall data_call = call;
    data_call.span = ProgressSpan{call.span.from, share};
    // The data go before the surrogate buffer is obtained, so a refusal can return with nothing to
    // free.
    if (!estimate_once(data_call, record, refusal)) return false;
    double* estimates = static_cast<double*>(
        work_malloc(sizeof(double) * static_cast<std::size_t>(request.count)));
    // A host routine receives the whole request; the built-in one takes a range of surrogates,
    // here all from 0 to count. Either must fill estimates before the comparison reads it.
    if (call.routines.surrogate_estimates != nullptr) {
        call.routines.surrogate_estimates(call.routines.context, call, record, request, estimates);
    } else {
        estimate_surrogates(call, record, request, 0, request.count, estimates,
                            ProgressSpan{call.span.from + share, call.span.width - share});
    }
    compare_with_surrogates(call, record, request, estimates);
    work_free(estimates);
    return true;
}

}  // namespace phasekit::estimate
