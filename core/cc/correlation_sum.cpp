/*
 * Forwards both correlation sums, one over a delayed series and one over ready-made vectors, to
 * their reference routines with the arguments and results unchanged.
 */
#include "cc/correlation_sum.h"

#include "cc/reference.h"

namespace phasekit {

double correlation_sum(const double* x, std::int32_t N, std::int32_t tau,
                       std::int32_t m, double r, std::int32_t w) {
    return correlation_sum_reference(x, N, tau, m, r, w);
}

double correlation_sum_embedded(const double* vectors, std::int32_t m,
                                std::int32_t M, double r, std::int32_t w) {
    return correlation_sum_embedded_reference(vectors, m, M, r, w);
}

}  // namespace phasekit
