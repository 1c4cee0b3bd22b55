// Plain pair-by-pair correlation sums: the definitions.
#include <cmath>
#include <cstdint>

#include "corrsum/correlation_sum.h"
#include "pairs/correlation_value.h"

namespace phasekit {

double correlation_sum_definition(const double* x, std::int32_t N, std::int32_t tau,
                                  std::int32_t m, double r, std::int32_t w) {
    // A negative delay or window would reach before the series.
    if (tau < 0 || w < 0) return not_a_number();
    const std::int64_t M = delay_vector_count(N, tau, m);
    if (correlation_set_empty(M, w)) return 0.0;
    // No coordinate to compare: every pair is near, F = 0, and
    // 1 - (2/P) * 0 is 1 whatever P is; nothing is read.
    if (m <= 0) return 1.0;
    double F = 0.0;
    for (std::int64_t a = 0; a < M; ++a) {
        for (std::int64_t b = a + w; b < M; ++b) {
            for (std::int32_t k = 0; k < m; ++k) {
                const std::int64_t offset = static_cast<std::int64_t>(k) * tau;
                const double d = std::fabs(x[a + offset] - x[b + offset]);
                if (d > r) {  // NaN is never greater: it leaves the pair near
                    F += 1.0;
                    break;
                }
            }
        }
    }
    return correlation_from_far(M, w, F);
}

double correlation_sum_embedded_definition(const double* vectors, std::int32_t m,
                                           std::int32_t M, double r, std::int32_t w) {
    if (w < 0) return not_a_number();
    if (correlation_set_empty(M, w)) return 0.0;
    if (m <= 0) return 1.0;
    double F = 0.0;
    for (std::int64_t a = 0; a < M; ++a) {
        const double* va = vectors + a * m;
        for (std::int64_t b = a + w; b < M; ++b) {
            const double* vb = vectors + b * m;
            for (std::int32_t k = 0; k < m; ++k) {
                const double d = std::fabs(va[k] - vb[k]);
                if (d > r) {
                    F += 1.0;
                    break;
                }
            }
        }
    }
    return correlation_from_far(M, w, F);
}

}  // namespace phasekit
