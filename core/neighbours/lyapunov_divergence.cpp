/*
 * Averages, for each step k, the logarithm of the distance between a point and its nearest
 * neighbour after both have moved k samples on. lyapunov_divergence has nearest_neighbours fill a
 * temporary list, then finishes from it over all steps 0 ... K. lyapunov_divergence_steps does the
 * summing for any range of steps; it only reads the list and the series, so different ranges can
 * work from one list, provided each is given the same K.
 */
#include "neighbours/lyapunov_divergence.h"

#include <cstddef>
#include <limits>

#include "common/libm.h"
#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

// Pacer units of one term: the m coordinate differences and a logarithm,
// which costs about as much as a dozen of them.
double term_units(std::int32_t m) { return static_cast<double>(m) + 12.0; }

// The term of point i, neighbour j, after k steps, for the whole call's
// loop and its parts alike: log d_i(k), and whether it is summed (d > 0).
bool summed_term(double& term, const double* x, std::int64_t i, std::int64_t j, std::int64_t k,
                 std::int32_t tau, std::int32_t m) {
    const double distance = delay_distance(x, i + k, j + k, tau, m);
    // Written as a negation so that a NaN distance is left out along with 0, whose logarithm would
    // be -Inf and swamp the sum.
    if (!(distance > 0.0)) return false;
    term = libm_log(distance);
    return true;
}

}  // namespace

std::int32_t lyapunov_divergence_list_length(std::int32_t n, std::int32_t tau, std::int32_t m,
                                             std::int32_t K) {
    // Taking K off keeps the furthest read inside x: with n = 100, tau = 2, m = 3, K = 10, P = 100
    // - 4 - 10 = 86, and the last point reads x[85 + 10 + 4] = x[99].
    const std::int64_t points =
        static_cast<std::int64_t>(n) - (static_cast<std::int64_t>(m) - 1) * tau - K;
    return points > 0 ? static_cast<std::int32_t>(points) : 0;
}

void lyapunov_divergence(double* y, double* count, const double* x, std::int32_t n,
                         std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t K) {
    if (K < 0) return;
    const std::int32_t P = lyapunov_divergence_list_length(n, tau, m, K);
    auto* neighbour =
        static_cast<std::int32_t*>(work_malloc(static_cast<std::size_t>(P) * sizeof(std::int32_t)));
    // The search reports the first half of the call's progress and the sums the second.
    nearest_neighbours(neighbour, x, P, tau, m, w, 0.0, 0.5);
    lyapunov_divergence_from_neighbours(y, count, neighbour, x, n, tau, m, K, 0.5, 0.5);
    work_free(neighbour);
}

void lyapunov_divergence_from_neighbours(double* y, double* count, const std::int32_t* neighbour,
                                         const double* x, std::int32_t n, std::int32_t tau,
                                         std::int32_t m, std::int32_t K, double progress_from,
                                         double progress_width) {
    if (K < 0) return;
    lyapunov_divergence_steps(y, count, neighbour, x, n, tau, m, K, 0, K + 1, progress_from,
                              progress_width);
}

void lyapunov_divergence_steps(double* y, double* count, const std::int32_t* neighbour,
                               const double* x, std::int32_t n, std::int32_t tau, std::int32_t m,
                               std::int32_t K, std::int32_t first, std::int32_t end,
                               double progress_from, double progress_width) {
    if (first < 0) first = 0;
    if (end > K + 1) end = K + 1;
    if (end <= first) return;
    const std::int64_t steps = static_cast<std::int64_t>(end) - first;
    // y holds the running sums until the last loop divides them, so both arrays must start from
    // zero.
    for (std::int64_t s = 0; s < steps; ++s) {
        y[s] = 0.0;
        count[s] = 0.0;
    }
    // P comes from K, not from end, so a partial range sums over the same points as the whole
    // finish.
    const std::int32_t P = lyapunov_divergence_list_length(n, tau, m, K);
    const double point_units = static_cast<double>(steps) * term_units(m);
    PollPacer pacer(static_cast<double>(P) * point_units, {progress_from, progress_width});
    // Each k's sum still runs over i ascending: i outer, k inner.
    for (std::int32_t i = 0; i < P; ++i) {
        // Advanced before the skip below, so points without a neighbour also count towards the P *
        // point_units total.
        pacer.advance(point_units);
        const std::int32_t j = neighbour[i];
        if (j < 0) continue;
        for (std::int64_t s = 0; s < steps; ++s) {
            double term;
            if (summed_term(term, x, i, j, first + s, tau, m)) {
                y[s] += term;
                count[s] += 1.0;
            }
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::int64_t s = 0; s < steps; ++s) y[s] = count[s] > 0.0 ? y[s] / count[s] : nan;
}

}  // namespace phasekit
