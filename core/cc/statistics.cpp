// Small statistics of the C-C sweep.
#include <cstdint>

#include "cc/cc_statistic.h"
#include "pairs/correlation_value.h"

namespace phasekit {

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
