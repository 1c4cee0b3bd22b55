// Pieces shared by the plain correlation sums and the counted ones: the
// number of delay vectors and the normalisation of a far-pair count.
#pragma once

#include <cstdint>
#include <limits>

namespace phasekit {

// M = N - (m - 1) * tau, formed in 64 bits so that no product of 32-bit
// arguments can overflow. For m >= 1 the value never exceeds N; for m <= 0
// (no coordinates) it may exceed the 32-bit range.
inline std::int64_t delay_vector_count(std::int32_t N, std::int32_t tau,
                                       std::int32_t m) {
    return static_cast<std::int64_t>(N) -
           (static_cast<std::int64_t>(m) - 1) * static_cast<std::int64_t>(tau);
}

// True when the pair set {(a, b) : 0 <= a, b < M, b - a >= w} is empty or the
// sum is defined as 0 (M <= 1 or M <= w).
inline bool correlation_set_empty(std::int64_t M, std::int32_t w) {
    return M <= 1 || M <= w;
}

// 1 - (2 / P) * F with P = (M - w)(M - w + 1) as a 64-bit product, evaluated
// as q = 2.0 / P, then q * F, then 1.0 minus that; 0 for an empty set.
// Requires 0 <= w and M < 2^31 (P then fits in 64 bits).
inline double correlation_from_far(std::int64_t M, std::int32_t w, double F) {
    if (correlation_set_empty(M, w)) return 0.0;
    const std::int64_t span = M - w;
    const std::int64_t P = span * (span + 1);
    const double q = 2.0 / static_cast<double>(P);
    return 1.0 - q * F;
}

// Correlation sum of M vectors of dimension m with window w from its far
// count: 0 for an empty set, 1 for m <= 0 (no coordinate is compared),
// else correlation_from_far.
inline double correlation_value(std::int64_t M, std::int32_t w, std::int32_t m,
                                std::int64_t far) {
    if (correlation_set_empty(M, w)) return 0.0;
    if (m <= 0) return 1.0;
    return correlation_from_far(M, w, static_cast<double>(far));
}

// Number of pairs in the set, P / 2 (0 for an empty set).
inline std::int64_t correlation_pair_count(std::int64_t M, std::int32_t w) {
    if (correlation_set_empty(M, w)) return 0;
    const std::int64_t span = M - w;
    return span * (span + 1) / 2;
}

// Number of delay vectors for the lagged statistic, as a 32-bit count: a
// series shorter than (m - 1) * tau samples has none (M < 0 becomes 0), and
// for m <= 0, where vectors have no coordinates and M = N + (1 - m) * tau may
// pass 2^31 - 1, the count is held at 2^31 - 1.
inline std::int32_t lagged_vector_count(std::int32_t N, std::int32_t tau,
                                 std::int32_t m) {
    const std::int64_t M = delay_vector_count(N < 0 ? 0 : N, tau, m);
    if (M < 0) return 0;
    if (M > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(M);
}

inline double not_a_number() { return std::numeric_limits<double>::quiet_NaN(); }

}  // namespace phasekit
