#include "neighbours/lyapunov_divergence.h"

#include <cstddef>
#include <limits>

#include "common/libm.h"
#include "common/workspace.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

// Followed steps between two polls of the host.
constexpr std::int64_t kStepsPerPoll = std::int64_t{1} << 16;

}  // namespace

std::int32_t lyapunov_divergence_list_length(std::int32_t n, std::int32_t tau, std::int32_t m,
                                             std::int32_t K) {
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
    nearest_neighbours(neighbour, x, P, tau, m, w, 0.0, 0.5);
    lyapunov_divergence_from_neighbours(y, count, neighbour, x, n, tau, m, K, 0.5, 0.5);
    work_free(neighbour);
}

void lyapunov_divergence_from_neighbours(double* y, double* count, const std::int32_t* neighbour,
                                         const double* x, std::int32_t n, std::int32_t tau,
                                         std::int32_t m, std::int32_t K, double progress_from,
                                         double progress_width) {
    if (K < 0) return;
    for (std::int64_t k = 0; k <= K; ++k) {
        y[k] = 0.0;
        count[k] = 0.0;
    }
    const std::int32_t P = lyapunov_divergence_list_length(n, tau, m, K);
    // Each k's sum still runs over i ascending: i outer, k inner.
    std::int64_t steps_since_poll = 0;
    for (std::int32_t i = 0; i < P; ++i) {
        steps_since_poll += K + 1;
        if (steps_since_poll >= kStepsPerPoll) {
            steps_since_poll = 0;
            work_poll(progress_from + progress_width * (static_cast<double>(i) / P));
        }
        const std::int32_t j = neighbour[i];
        if (j < 0) continue;
        for (std::int64_t k = 0; k <= K; ++k) {
            const double distance = delay_distance(x, i + k, j + k, tau, m);
            if (distance > 0.0) {
                y[k] += libm_log(distance);
                count[k] += 1.0;
            }
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::int64_t k = 0; k <= K; ++k) y[k] = count[k] > 0.0 ? y[k] / count[k] : nan;
}

}  // namespace phasekit
