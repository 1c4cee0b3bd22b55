#include "estimate/estimate_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cc/cc_statistic_bytes.h"
#include "common/memory_need.h"
#include "corrsum/correlation_grid_bytes.h"
#include "entropy/ml_entropy_bytes.h"
#include "estimate/delay_choice.h"
#include "estimate/radius_choice.h"
#include "mutual_info/average_mutual_information_bytes.h"
#include "neighbours/neighbour_bytes.h"
#include "surrogates/surrogates.h"

namespace phasekit::estimate {
namespace {

// The options as given (the estimator refuses bad ones itself: a value
// that is not a count counts as absent here).
const OptionSlot* given_option(const EstimateCall& call, const char* name) {
    const std::int32_t index = option_index(*call.entry, Host::matlab, name);
    if (index < 0 || !call.options[index].given || call.options[index].invalid) return nullptr;
    return &call.options[index];
}

// A count option, at most `most`: `fallback` when not given.
std::int32_t count_given(const EstimateCall& call, const char* name, std::int32_t fallback,
                         std::int32_t most) {
    const OptionSlot* slot = given_option(call, name);
    if (slot == nullptr || !(slot->number >= 1)) return fallback;
    return slot->number < most ? static_cast<std::int32_t>(slot->number) : most;
}

// Every lag up to the series' length, the mutual information's table of
// bins and the bin of every sample for its noise floor.
double delay_stage(const EstimateCall& call, std::int32_t n) {
    std::int32_t bins = n < kFewBinsBelow ? kShortSeriesDelayBins : kDelayBins;
    if (std::strcmp(call.entry->name, "estimate_delay") == 0) {
        bins = count_given(call, "Bins", bins, 2147483647);
    }
    return average_mutual_information_bytes(n, n, bins) + bytes_of(n, 4) + bytes_of(n + 1.0, 2 * 8);
}

double window_stage(std::int32_t n) { return cc_sweep_bytes(n, n) + bytes_of(n, 4 * 8); }

double dimension_stage(std::int32_t n) {
    return false_neighbour_scan_bytes(n, n) + bytes_of(n, 3 * 8);
}

double lyapunov_stage(std::int32_t n, std::int32_t steps) {
    return lyapunov_divergence_bytes(n, steps) + bytes_of(steps + 1.0, 8);
}

double one_estimate_bytes(const EstimateCall& call) {
    const std::int32_t n = call.x.length;
    const char* name = call.entry->name;
    const double delay = delay_stage(call, n);
    if (std::strcmp(name, "estimate_delay") == 0) return std::max(delay, window_stage(n));
    if (std::strcmp(name, "estimate_window") == 0) return std::max(delay, window_stage(n));
    if (std::strcmp(name, "estimate_dimension") == 0) return std::max(delay, dimension_stage(n));
    const double lyapunov = std::max(std::max(delay, dimension_stage(n)),
                                     lyapunov_stage(n, n));
    if (std::strcmp(name, "lyapunov_exponent") == 0) return lyapunov;
    // The default dimensions: 1 ... 20 for K, 1 ... 10 for D2.
    const bool entropy = std::strcmp(name, "kolmogorov_entropy") == 0;
    const OptionSlot* dims = given_option(call, "Dimensions");
    const std::int32_t n_dims = dims != nullptr ? dims->length : (entropy ? 20 : 10);
    // The largest dimension asked for, at most n: the list holds the
    // caller's doubles, any of them (it is checked after this estimate).
    std::int32_t highest = n_dims;
    if (dims != nullptr) {
        for (std::int32_t j = 0; j < dims->length; ++j) {
            const double d = dims->list[j];
            if (d > highest) highest = d < n ? static_cast<std::int32_t>(d) : n;
        }
    }
    if (entropy) {
        // Its thinned copy and the dimension curves; the exponent of its bound.
        const double own = ml_entropy_bytes(n, 1, n_dims) + bytes_of(n, 8) + bytes_of(n_dims, 2 * 8);
        return std::max(own, lyapunov);
    }
    // correlation_dimension: the centred copy and the distances that choose
    // the radii; the grid with its curves (C, slopes) on the centred copy.
    const OptionSlot* radii = given_option(call, "Radii");
    const std::int32_t k = radii != nullptr ? radii->length : kDefaultRadii;
    const std::int32_t top = highest < n ? highest : n;
    const double choose = bytes_of(n, 2 * 8) + bytes_of(n / 2.0, 8);
    const std::int32_t one_dimension[1] = {top};
    const double grid = correlation_grid_bytes(n, one_dimension, 1, k) +
                        bytes_of(static_cast<double>(n_dims) * k, 3 * 8) +
                        bytes_of(static_cast<double>(top) * k, 16) + bytes_of(n, 8);
    return std::max(std::max(delay, choose), grid);
}

}  // namespace

double estimator_bytes(const EstimateCall& call) {
    const double one = one_estimate_bytes(call);
    const OptionSlot* surrogates = given_option(call, "Surrogates");
    if (surrogates == nullptr || !(surrogates->number >= 1) || surrogates->number > 2147483647.0) {
        return one;
    }
    // One estimate at a time, on one surrogate at a time (its series and
    // the making of it); the data's record (curves, small beside the
    // working memory) and the estimates kept throughout.
    const std::int32_t n = call.x.length;
    const double count = std::floor(surrogates->number);
    return one + surrogates_bytes(n, 1) + bytes_of(n, 8) + bytes_of(count, 2 * 8);
}

}  // namespace phasekit::estimate
