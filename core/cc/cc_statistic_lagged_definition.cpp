// The C-C statistic with its own delay, and the subset correlation sum it is
// made of, by their definitions: subsets copied out and summed pair by pair.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cc/cc_statistic.h"
#include "common/libm.h"
#include "common/workspace.h"
#include "corrsum/correlation_sum.h"
#include "pairs/correlation_value.h"

namespace phasekit {

// Computes a correlation sum averaged over t interleaved subsets, and from it the statistic S =
// C_m - C_1^m. The statistic lays the delay vectors out as consecutive rows of m coordinates and
// passes them through the subset sum, then passes the raw series through the same sum as vectors
// of one coordinate. Both work buffers are released before their function returns.
double subset_correlation_sum_definition(const double* vectors, std::int32_t m,
                                         std::int32_t M, double r, std::int32_t w,
                                         std::int32_t t) {
    if (t < 1) return not_a_number();
    if (t == 1) return correlation_sum_embedded_definition(vectors, m, M, r, w);
    // Integer division drops the last M mod t vectors, so that all subsets have equal size: M =
    // 10, t = 3 gives L = 3, and subset s = 1 holds vectors 1, 4 and 7.
    const std::int32_t L = (M < 0 ? 0 : M) / t;
    const std::size_t coords = m > 0 ? static_cast<std::size_t>(m) : 0;
    auto* buffer = static_cast<double*>(
        work_malloc(static_cast<std::size_t>(L) * coords * sizeof(double)));
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        for (std::int32_t e = 0; coords > 0 && e < L; ++e) {
            const double* from =
                vectors + (s + static_cast<std::int64_t>(e) * t) * static_cast<std::int64_t>(coords);
            double* to = buffer + static_cast<std::size_t>(e) * coords;
            for (std::size_t k = 0; k < coords; ++k) to[k] = from[k];
        }
        // The window w applies to positions within the packed subset, where neighbours lie t
        // vectors apart in the input.
        sum = sum + correlation_sum_embedded_definition(buffer, m, L, r, w);
    }
    work_free(buffer);
    return sum / static_cast<double>(t);
}

double cc_statistic_lagged_definition(const double* x, std::int32_t N, std::int32_t tau,
                                      std::int32_t m, double r, std::int32_t t) {
    // A negative tau would index before the start of x.
    if (t < 1 || tau < 0) return not_a_number();
    if (N < 0) N = 0;
    const std::int32_t M = lagged_vector_count(N, tau, m);
    const std::size_t coords = m > 0 ? static_cast<std::size_t>(m) : 0;
    auto* embedding = static_cast<double*>(
        work_malloc(static_cast<std::size_t>(M) * coords * sizeof(double)));
    for (std::int32_t i = 0; coords > 0 && i < M; ++i)
        for (std::size_t k = 0; k < coords; ++k)
            embedding[static_cast<std::size_t>(i) * coords + k] =
                x[i + static_cast<std::int64_t>(k) * tau];
    const double Cm = subset_correlation_sum_definition(embedding, m, M, r, 1, t);
    // C_1 uses all N samples, not just the M that start a delay vector, so its subsets can be
    // longer than those of C_m.
    const double C1 = subset_correlation_sum_definition(x, 1, N, r, 1, t);
    const double S = Cm - libm_pow(C1, static_cast<double>(m));
    work_free(embedding);
    return S;
}

}  // namespace phasekit
