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

// The steps first <= k < end (within 0 ... K) of that finish, into
// y[k - first] and count[k - first]: each step's sum is its own, over the
// whole list in index order, so steps in any ranges, laid side by side,
// are the whole finish.
void lyapunov_divergence_steps(double* y, double* count, const std::int32_t* neighbour,
                               const double* x, std::int32_t n, std::int32_t tau, std::int32_t m,
                               std::int32_t K, std::int32_t first, std::int32_t end,
                               double progress_from = 0.0, double progress_width = 1.0);

// The defining computation: every neighbour found by visiting every
// candidate, and each k summed on its own. Same contract;
// lyapunov_divergence gives its bits.
void lyapunov_divergence_definition(double* y, double* count, const double* x,
                                    std::int32_t n, std::int32_t tau, std::int32_t m,
                                    std::int32_t w, std::int32_t K);

}  // namespace phasekit
