#include "neighbours/false_neighbour_scan.h"

#include <algorithm>
#include <cstddef>

#include "common/workspace.h"
#include "neighbours/false_neighbour_sums.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

// E1 and E2 from the sums of each dimension d = 1 ... mmax+1 in turn, the
// neighbour list of dimension d (M_d entries) given by neighbours_of(d, M_d);
// E(d) and E*(d) of the previous dimension are kept.
template <class NeighboursOf>
void scan_dimensions(double* E1, double* E2, const double* x, std::int32_t n, std::int32_t tau,
                     std::int32_t mmax, NeighboursOf&& neighbours_of) {
    FalseNeighbourSums previous;
    for (std::int64_t d = 1; d <= static_cast<std::int64_t>(mmax) + 1; ++d) {
        FalseNeighbourSums sums;
        const std::int64_t points = static_cast<std::int64_t>(n) - d * tau;
        if (points > 0) {
            const auto M = static_cast<std::int32_t>(points);
            const auto dimension = static_cast<std::int32_t>(d);  // d < M_d + d*tau = n
            const std::int32_t* neighbour = neighbours_of(dimension, M);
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
}

}  // namespace

void false_neighbour_scan(double* E1, double* E2, const double* x, std::int32_t n,
                          std::int32_t tau, std::int32_t mmax, std::int32_t w) {
    if (mmax < 1) return;
    const std::int64_t most_points = static_cast<std::int64_t>(n) - tau;  // M_1
    auto* neighbour = static_cast<std::int32_t*>(work_malloc(
        static_cast<std::size_t>(std::max<std::int64_t>(most_points, 0)) * sizeof(std::int32_t)));

    // Each dimension is searched once, into the same list. Dimensions with
    // points share the call's progress equally.
    const std::int64_t searched = std::min<std::int64_t>(
        static_cast<std::int64_t>(mmax) + 1, n > tau ? (static_cast<std::int64_t>(n) - 1) / tau : 0);
    scan_dimensions(E1, E2, x, n, tau, mmax, [&](std::int32_t d, std::int32_t M) {
        nearest_neighbours(neighbour, x, M, tau, d, w, static_cast<double>(d - 1) / searched,
                           1.0 / searched);
        return static_cast<const std::int32_t*>(neighbour);
    });
    work_free(neighbour);
}

std::int64_t false_neighbour_list_length(std::int32_t n, std::int32_t tau, std::int32_t mmax) {
    std::int64_t length = 0;
    // Dimensions past the series hold no point: the loop ends at the first.
    for (std::int64_t d = 1; d <= static_cast<std::int64_t>(mmax) + 1; ++d) {
        const std::int64_t points = static_cast<std::int64_t>(n) - d * tau;
        if (points <= 0) break;
        length += points;
    }
    return length;
}

void false_neighbour_scan_from_neighbours(double* E1, double* E2, const std::int32_t* neighbours,
                                          const double* x, std::int32_t n, std::int32_t tau,
                                          std::int32_t mmax) {
    if (mmax < 1) return;
    std::int64_t start = 0;
    scan_dimensions(E1, E2, x, n, tau, mmax, [&](std::int32_t, std::int32_t M) {
        const std::int32_t* list = neighbours + start;
        start += M;
        return list;
    });
}

}  // namespace phasekit
