// The C-C statistic S(m, N, r, t) by its definition: each subseries copied
// out and its correlation sums taken pair by pair.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cc/cc_statistic.h"
#include "common/libm.h"
#include "common/workspace.h"
#include "corrsum/correlation_sum.h"
#include "pairs/correlation_value.h"

namespace phasekit {

double cc_statistic_definition(std::int32_t m, const double* x, std::int32_t N, double r,
                               std::int32_t t) {
    if (t < 1) return not_a_number();
    const std::int32_t L = (N < 0 ? 0 : N) / t;
    double* buffer =
        static_cast<double*>(work_malloc(static_cast<std::size_t>(L) * sizeof(double)));
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        for (std::int32_t j = 0; j < L; ++j)
            buffer[j] = x[s + static_cast<std::int64_t>(j) * t];
        const double Cm = correlation_sum_definition(buffer, L, 1, m, r, 1);
        const double C1 = correlation_sum_definition(buffer, L, 1, 1, r, 1);
        const double term = Cm - libm_pow(C1, static_cast<double>(m));
        sum = sum + term;
    }
    work_free(buffer);
    return sum / static_cast<double>(t);
}

}  // namespace phasekit
