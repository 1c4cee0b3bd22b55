// Correlation sums by bulk pair counting (pairs/pair_counts.h); the
// pair-by-pair definition is in correlation_sum_definition.cpp and gives the
// same bits.
#include "corrsum/correlation_sum.h"

#include <cstdint>

#include "pairs/correlation_value.h"
#include "pairs/pair_counts.h"

namespace phasekit {

double correlation_sum(const double* x, std::int32_t N, std::int32_t tau,
                       std::int32_t m, double r, std::int32_t w) {
    if (tau < 0 || w < 0) return not_a_number();
    const std::int64_t M = delay_vector_count(N, tau, m);
    if (correlation_set_empty(M, w)) return 0.0;
    if (m <= 0) return 1.0;
    // With delay 0 every coordinate repeats the first, and the running
    // maximum of equal differences is the first one.
    const std::int32_t dims = tau == 0 ? 1 : m;
    // Read as delay vectors of the series' first M + (dims - 1) * tau
    // samples: dimension `dims` then has exactly the M vectors.
    const VectorColumns columns{
        x, tau, 1, static_cast<std::int32_t>(M + static_cast<std::int64_t>(dims - 1) * tau), tau};
    std::int64_t far = 0;
    PairCountScratch scratch;
    far_pair_counts(columns, &dims, 1, &r, 1, w, &far, scratch);
    release_pair_count_scratch(scratch);
    return correlation_value(M, w, m, far);
}

}  // namespace phasekit
