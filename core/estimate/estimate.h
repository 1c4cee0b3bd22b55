// The estimators: from the curves of the core routines to the numbers a
// user reports, each with its spread, whether its rule's conditions hold
// (`converged`), the curves and range behind it and notes (codes and
// English text). The front ends decode their host's arguments into an
// EstimateCall (the option names come from the table here) and present the
// Record; every rule is here.
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"
#include "common/series.h"
#include "estimate/record.h"

namespace phasekit::estimate {

// Whose words the messages use: option names ('MaxLag' or max_lag) and
// sample numbers (1-based or 0-based).
enum class Host : std::int32_t { matlab, python };

enum class OptionKind : std::int32_t {
    number,  // one real number (counts are checked by the estimator)
    list,    // real numbers
    text,
    bound,   // a number, or none (MATLAB [], Python None)
};

struct OptionEntry {
    const char* matlab;  // 'MaxLag'
    const char* python;  // max_lag
    OptionKind kind;
};

// One decoded option. `invalid`: the host's value is of no kind this option
// reads (the estimator refuses it in its own words).
struct OptionSlot {
    bool given = false;
    bool invalid = false;
    bool empty = false;  // a bound of none
    double number = 0.0;
    const double* list = nullptr;
    std::int32_t length = 0;
    const char* text = nullptr;
};

inline constexpr std::int32_t kMaxOptions = 16;

struct EstimatorEntry {
    const char* name;
    // The argument after the series (the delay of estimate_dimension, the
    // sampling rate of the entropy and the exponent), null when none.
    const char* positional_matlab;
    const char* positional_python;
    const OptionEntry* options;
    std::int32_t option_count;
};

inline constexpr std::int32_t kEstimatorCount = 6;
extern const EstimatorEntry kEstimators[kEstimatorCount];
const EstimatorEntry* estimator_named(const char* name);
// The option of `entry` called `name` by `host` (MATLAB: any case); -1 when none.
std::int32_t option_index(const EstimatorEntry& entry, Host host, const char* name);
// The option names, comma-separated, as `host` spells them.
void option_names(const EstimatorEntry& entry, Host host, char* out, std::int32_t capacity);

// The routines the estimators read their curves from. A front end may pass
// its own, giving the same bits (the routines in parts, on several
// workers); left null, the core's own are called.
struct SurrogateRequest;
struct Routines {
    void* context = nullptr;
    void (*correlation_grid)(void* context, double* out, Series x, std::int32_t tau,
                             const std::int32_t* dims, std::int32_t n, const double* radii,
                             std::int32_t k, std::int32_t w) = nullptr;
    void (*false_neighbour_scan)(void* context, double* E1, double* E2, const double* x,
                                 std::int32_t n, std::int32_t tau, std::int32_t mmax,
                                 std::int32_t w) = nullptr;
    void (*lyapunov_divergence)(void* context, double* y, double* count, const double* x,
                                std::int32_t n, std::int32_t tau, std::int32_t m, std::int32_t w,
                                std::int32_t K) = nullptr;
    void (*cc_sweep)(void* context, double* mean, double* spread, double* corrected,
                     const double* x, std::int32_t N, std::int32_t T) = nullptr;
    // corrsum/reference_counts.h: reference_grid over `runs` runs of
    // `run_length` reference vectors.
    void (*reference_grid)(void* context, double* out, Series x, std::int32_t tau,
                           const std::int32_t* dims, std::int32_t n, const double* radii,
                           std::int32_t k, std::int32_t w, std::int32_t runs,
                           std::int32_t run_length) = nullptr;
    // entropy/ml_entropy.h: ml_entropy_per_step (its result and failure).
    bool (*entropy_per_step)(void* context, double* out, const double* y, std::int32_t n,
                             double r, const std::int32_t* dims, std::int32_t n_m,
                             std::int32_t bmax, std::int32_t w) = nullptr;
    // The estimates of surrogates 0 ... request.count-1 of a comparison
    // with surrogates, each by estimate_surrogates (surrogate_comparison.h),
    // in any split.
    void (*surrogate_estimates)(void* context, const struct EstimateCall& call,
                                const Record& data, const SurrogateRequest& request,
                                double* estimates) = nullptr;
};

struct EstimateCall {
    const EstimatorEntry* entry = nullptr;
    Host host = Host::matlab;
    Series x{nullptr, 0};
    bool positional_given = false;
    bool positional_invalid = false;
    double positional = 0.0;
    OptionSlot options[kMaxOptions];
    ProgressSpan span{};
    Routines routines{};
    // Each stage shown as a line with its time, and the polls' percentages
    // by the host (estimate/stage_lines.h). The lines begin with
    // `shown_text` when given, else with the name of the call the user
    // made (`shown_call`, null for this estimator's) and ": ".
    bool show_progress = false;
    const char* shown_text = nullptr;
    const char* shown_call = nullptr;
};

// The option every estimator takes besides its table's: true shows the
// progress of the call, a text shows it on lines that begin with that text
// (a front end decodes it into show_progress and shown_name).
extern const OptionEntry kProgressOption;

// Runs the estimator of call.entry. Returns false with `refusal` set when
// the arguments are refused (nothing is left in `record` then); otherwise
// `record` holds the result (record_release frees it).
bool run_estimator(const EstimateCall& call, Record& record, Refusal& refusal);

}  // namespace phasekit::estimate
