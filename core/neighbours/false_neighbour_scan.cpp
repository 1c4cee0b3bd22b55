#include "neighbours/false_neighbour_scan.h"

#include <algorithm>
#include <cstddef>

#include "common/workspace.h"
#include "neighbours/false_neighbour_sums.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {

void false_neighbour_scan(double* E1, double* E2, const double* x, std::int32_t n,
                          std::int32_t tau, std::int32_t mmax, std::int32_t w) {
    if (mmax < 1) return;
    const std::int64_t most_points = static_cast<std::int64_t>(n) - tau;  // M_1
    auto* neighbour = static_cast<std::int32_t*>(work_malloc(
        static_cast<std::size_t>(std::max<std::int64_t>(most_points, 0)) * sizeof(std::int32_t)));

    // Each dimension is searched once; E(d) and E*(d) of the previous one are kept.
    // Dimensions with points share the call's progress equally.
    const std::int64_t searched = std::min<std::int64_t>(
        static_cast<std::int64_t>(mmax) + 1, n > tau ? (static_cast<std::int64_t>(n) - 1) / tau : 0);
    FalseNeighbourSums previous;
    for (std::int64_t d = 1; d <= static_cast<std::int64_t>(mmax) + 1; ++d) {
        FalseNeighbourSums sums;
        const std::int64_t points = static_cast<std::int64_t>(n) - d * tau;
        if (points > 0) {
            const auto M = static_cast<std::int32_t>(points);
            const auto dimension = static_cast<std::int32_t>(d);
            nearest_neighbours(neighbour, x, M, tau, dimension, w,
                               static_cast<double>(d - 1) / searched, 1.0 / searched);
            for (std::int32_t i = 0; i < M; ++i) {
                if (neighbour[i] >= 0) sums.add(x, i, neighbour[i], tau, dimension);
            }
        }
        if (d > 1) {
            E1[d - 2] = sums.E() / previous.E();
            E2[d - 2] = sums.E_star() / previous.E_star();
        }
        previous = sums;
    }
    work_free(neighbour);
}

}  // namespace phasekit
