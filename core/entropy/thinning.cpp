// Thinning and the evaluation over a list of embedding dimensions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/workspace.h"
#include "entropy/ml_entropy.h"

namespace phasekit {
namespace {

// Truncation toward zero to a 32-bit integer that is defined for every
// double: NaN gives 0, values beyond the range give its nearer end.
std::int32_t truncate_dimension(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t thinned_length(std::int32_t n_s, std::int32_t tau) {
    if (tau < 1 || n_s < 1) return 0;
    return n_s / tau;
}

void thin_series(double* y, const double* s, std::int32_t n_s, std::int32_t tau) {
    const std::int32_t n = thinned_length(n_s, tau);
    for (std::int32_t i = 0; i < n; ++i) {
        y[i] = s[static_cast<std::int64_t>(i) * tau];
    }
}

void ml_entropy_over_dimensions(double* out, const double* s, std::int32_t n_s,
                                std::int32_t fs, std::int32_t tau, const double* dims,
                                std::int32_t n_m, std::int32_t bmax, std::int32_t w) {
    const std::int32_t n = thinned_length(n_s, tau);
    double* y = static_cast<double*>(work_calloc(static_cast<std::size_t>(n), sizeof(double)));
    thin_series(y, s, n_s, tau);
    for (std::int32_t j = 0; j < n_m; ++j) {
        out[j] = ml_entropy(y, n, fs, tau, truncate_dimension(dims[j]), bmax, w);
    }
    work_free(y);
}

}  // namespace phasekit
