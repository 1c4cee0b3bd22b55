// Thinning of the series to every tau-th sample.
#include <cstdint>

#include "entropy/ml_entropy.h"

namespace phasekit {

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

}  // namespace phasekit
