// The memory each C-C call needs (common/memory_need.h): its result and the
// working memory that grows with its arguments.
#pragma once

#include <cstdint>

#include "common/memory_need.h"
#include "pairs/pair_counts_bytes.h"

namespace phasekit {

// cc_statistic(m, x, N, r, t): one subseries of L = N / t samples copied
// out at a time and counted in dimensions 1 and m (at most L of them).
constexpr double cc_statistic_bytes(std::int32_t m, std::int32_t N, std::int32_t t) {
    const double L = t < 1 || N < 1 ? 0.0 : static_cast<double>(N / t);
    const double counted = m < 1 ? 1.0 : (m < L ? static_cast<double>(m) : L);
    return bytes_of(1, 8) + bytes_of(L, 8) + far_pair_count_scratch_bytes(L, counted, 2);
}

// cc_statistic_lagged(x, N, tau, m, r, t): a subset of the N - (m-1) tau
// delay vectors copied out at a time, m coordinates each, and the far
// counts of every subset when the subsets hold pairs.
constexpr double cc_statistic_lagged_bytes(std::int32_t N, std::int32_t tau, std::int32_t m,
                                           std::int32_t t) {
    const double vectors = N - (m < 1 ? 0.0 : m - 1.0) * (tau < 0 ? 0.0 : tau);
    const double L = t < 1 || vectors < 1 ? 0.0 : vectors / t;
    const double coordinates = m < 1 ? 1.0 : m;
    return bytes_of(1, 8) + bytes_of(L * coordinates, 8) + bytes_of(L >= 2.0 ? t : 0, 2 * 8) +
           far_pair_count_scratch_bytes(N, coordinates, 1);
}

// cc_sweep(..., x, N, T): three curves of T values, a subseries copied out
// at a time (at most N samples) and counted in dimensions 1 to 5.
constexpr double cc_sweep_bytes(std::int32_t N, std::int32_t T) {
    return bytes_of(T, 3 * 8) + bytes_of(N, 8) + far_pair_count_scratch_bytes(N + 4.0, 5, 20);
}

}  // namespace phasekit
