// Small statistics of the C-C sweep.
#include <cmath>
#include <cstdint>

#include "cc/cc_statistic.h"
#include "pairs/correlation_value.h"

namespace phasekit {

// Divides by n, not n - 1: the values 1 and 3 give mean 2, squares summing to 2, and a result of
// 1. With n = 0 both divisions are 0/0 and the result is NaN.
double population_std(const double* x, std::int32_t n) {
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) sum = sum + x[i];
    const double mean = sum / static_cast<double>(n);
    double ss = 0.0;
    for (std::int32_t i = 0; i < n; ++i) ss = ss + (x[i] - mean) * (x[i] - mean);
    return std::sqrt(ss / static_cast<double>(n));
}

double max_of(const double* a, std::int32_t n) {
    if (n <= 0) return not_a_number();  // no element to start from
    double held = a[0];
    // A NaN after the first element fails the comparison and is skipped; a NaN in a[0] stays to
    // the end.
    for (std::int32_t i = 1; i < n; ++i)
        if (a[i] > held) held = a[i];
    return held;
}

double min_of(const double* a, std::int32_t n) {
    if (n <= 0) return not_a_number();
    double held = a[0];
    for (std::int32_t i = 1; i < n; ++i)
        if (a[i] < held) held = a[i];
    return held;
}

}  // namespace phasekit
