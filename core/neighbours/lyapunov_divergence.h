// Mean logarithmic divergence of nearest neighbours, whose slope estimates
// the largest Lyapunov exponent (Rosenstein, Collins & De Luca 1993).
#pragma once

#include <cstdint>

namespace phasekit {

// y[k] and count[k] for k = 0 ... K (nothing is written when K < 0), from
// the series x of n values embedded in dimension m with delay tau.
//
// M = n - (m-1)*tau points and P = M - K candidates, so that every point
// and its neighbour can be followed K steps. For i = 0 ... P-1 ascending
// with nearest neighbour j (nearest_neighbour.h, candidates 0 ... P-1) and
// each k: d_i(k) = D_m(i + k, j + k). y[k] = (sum of log d_i(k) over the i
// with a neighbour and d_i(k) > 0, from +0.0 in index order) / count[k],
// count[k] the number of those terms (as a double); y[k] = NaN when
// count[k] = 0, and so for every k when P <= 0. log is libm_log.
//
// Domain: tau >= 1, m >= 1, w >= 1, n >= 0.
void lyapunov_divergence(double* y, double* count, const double* x, std::int32_t n,
                         std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t K);

// P, the length of the neighbour list lyapunov_divergence forms (0 when
// P <= 0): the nearest neighbours (nearest_neighbour.h) of the points
// 0 ... P-1 among the candidates 0 ... P-1 in dimension m.
std::int32_t lyapunov_divergence_list_length(std::int32_t n, std::int32_t tau, std::int32_t m,
                                             std::int32_t K);

// lyapunov_divergence finished from that list (as its parts compute it),
// with its bits: each k's sum over the whole list in index order. The host
// is polled with the progress placed in [progress_from, progress_from +
// progress_width].
void lyapunov_divergence_from_neighbours(double* y, double* count, const std::int32_t* neighbour,
                                         const double* x, std::int32_t n, std::int32_t tau,
                                         std::int32_t m, std::int32_t K,
                                         double progress_from = 0.0,
                                         double progress_width = 1.0);

// lyapunov_divergence's finish in parts that any thread may compute, and
// an addition that runs in the whole call's order.
//
// The terms of the points first ... end-1 of that list (`neighbour` holds
// their entries, point first's at neighbour[0]): terms[(i - first) * (K+1)
// + k] = log d_i(k) where that term is summed (i has a neighbour and
// d_i(k) > 0), +0.0 where it is not; counted[k] += the number summed.
void lyapunov_divergence_terms(double* terms, std::int64_t* counted,
                               const std::int32_t* neighbour, const double* x, std::int32_t tau,
                               std::int32_t m, std::int32_t K,
                               std::int32_t first, std::int32_t end);

// sums[k] += terms[p * (K+1) + k] for p = 0 ... points-1 ascending. Blocks
// of terms added one after another from sums of +0.0 give
// lyapunov_divergence's sums bit for bit: no term is -0.0 (log 1 is +0.0)
// or -inf, so no sum is -0.0 or NaN, and adding +0.0 leaves it as it is.
void lyapunov_divergence_add_terms(double* sums, const double* terms, std::int64_t points,
                                   std::int32_t K);

// y[k] = sums[k] / counted[k] (NaN when counted[k] = 0) and count[k] =
// counted[k], for k = 0 ... K.
void lyapunov_divergence_mean(double* y, double* count, const double* sums,
                              const std::int64_t* counted, std::int32_t K);

// The defining computation: every neighbour found by visiting every
// candidate, and each k summed on its own. Same contract;
// lyapunov_divergence gives its bits.
void lyapunov_divergence_definition(double* y, double* count, const double* x,
                                    std::int32_t n, std::int32_t tau, std::int32_t m,
                                    std::int32_t w, std::int32_t K);

}  // namespace phasekit
