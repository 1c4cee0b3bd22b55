#include "cc/cc_statistic.h"

#include "cc/reference.h"

namespace phasekit {

double cc_statistic(std::int32_t m, const double* x, std::int32_t N, double r,
                    std::int32_t t) {
    return cc_statistic_reference(m, x, N, r, t);
}

void cc_sweep(double* mean_out, double* spread_out, double* corrected_out,
              const double* x, std::int32_t N, std::int32_t T) {
    cc_sweep_reference(mean_out, spread_out, corrected_out, x, N, T);
}

double subset_correlation_sum(const double* vectors, std::int32_t m,
                              std::int32_t M, double r, std::int32_t w,
                              std::int32_t t) {
    return subset_correlation_sum_reference(vectors, m, M, r, w, t);
}

double cc_statistic_lagged(const double* x, std::int32_t N, std::int32_t tau,
                           std::int32_t m, double r, std::int32_t t) {
    return cc_statistic_lagged_reference(x, N, tau, m, r, t);
}

}  // namespace phasekit
