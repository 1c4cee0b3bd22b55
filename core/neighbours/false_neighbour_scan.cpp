#include "neighbours/false_neighbour_scan.h"

#include <algorithm>
#include <cstddef>

#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "neighbours/false_neighbour_sums.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

// The points of dimension d (M_d = n - d*tau), 0 when it has none.
std::int64_t points_of(std::int32_t n, std::int32_t tau, std::int64_t d) {
    const std::int64_t points = static_cast<std::int64_t>(n) - d * tau;
    return points > 0 ? points : 0;
}

// Pacer units of one point of dimension d: its d + 1 coordinate
// differences, a division and two additions.
double point_units(std::int64_t d) { return static_cast<double>(d) + 4.0; }

// E1[k - first] and E2[k - first] for k = first ... end-1 from the sums of
// each dimension d = first+1 ... end+1 in turn, the neighbour list of
// dimension d (M_d entries) given by neighbours_of(d, M_d); E(d) and E*(d)
// of the previous dimension are kept. With a pacer, it advances by the
// points summed.
template <class NeighboursOf>
void scan_dimensions(double* E1, double* E2, const double* x, std::int32_t n, std::int32_t tau,
                     std::int64_t first, std::int64_t end, PollPacer* pacer,
                     NeighboursOf&& neighbours_of) {
    FalseNeighbourSums previous;
    for (std::int64_t d = first + 1; d <= end + 1; ++d) {
        FalseNeighbourSums sums;
        const std::int64_t points = points_of(n, tau, d);
        if (points > 0) {
            const auto M = static_cast<std::int32_t>(points);
            const auto dimension = static_cast<std::int32_t>(d);  // d < M_d + d*tau = n
            const std::int32_t* neighbour = neighbours_of(dimension, M);
            for (std::int32_t i = 0; i < M; ++i) {
                if (pacer != nullptr) pacer->advance(point_units(d));
                if (neighbour[i] >= 0) sums.add(x, i, neighbour[i], tau, dimension);
            }
        }
        if (d > first + 1) {
            E1[d - 2 - first] = sums.E() / previous.E();
            E2[d - 2 - first] = sums.E_star() / previous.E_star();
        }
        previous = sums;
    }
}

}  // namespace

void false_neighbour_scan(double* E1, double* E2, const double* x, std::int32_t n,
                          std::int32_t tau, std::int32_t mmax, std::int32_t w) {
    if (mmax < 1) return;
    const std::int64_t most_points = points_of(n, tau, 1);  // M_1
    auto* neighbour = static_cast<std::int32_t*>(
        work_malloc(static_cast<std::size_t>(most_points) * sizeof(std::int32_t)));

    // Each dimension is searched once, into the same list. Dimensions with
    // points share the call's progress equally.
    const std::int64_t searched =
        std::min<std::int64_t>(static_cast<std::int64_t>(mmax) + 1, false_neighbour_dimensions(n, tau));
    scan_dimensions(E1, E2, x, n, tau, 0, mmax, nullptr, [&](std::int32_t d, std::int32_t M) {
        nearest_neighbours(neighbour, x, M, tau, d, w, static_cast<double>(d - 1) / searched,
                           1.0 / searched);
        return static_cast<const std::int32_t*>(neighbour);
    });
    work_free(neighbour);
}

std::int64_t false_neighbour_dimensions(std::int32_t n, std::int32_t tau) {
    return n > tau && tau >= 1 ? (static_cast<std::int64_t>(n) - 1) / tau : 0;
}

std::int64_t false_neighbour_list_offset(std::int32_t n, std::int32_t tau, std::int64_t d) {
    // The lists of dimensions 1 ... d-1 with points, each M = n - d'*tau.
    const std::int64_t before = std::min(d - 1, false_neighbour_dimensions(n, tau));
    if (before <= 0) return 0;
    return before * n - static_cast<std::int64_t>(tau) * (before * (before + 1) / 2);
}

std::int64_t false_neighbour_list_length(std::int32_t n, std::int32_t tau, std::int32_t mmax) {
    return false_neighbour_list_offset(n, tau, static_cast<std::int64_t>(mmax) + 2);
}

void false_neighbour_scan_from_neighbours(double* E1, double* E2, const std::int32_t* neighbours,
                                          const double* x, std::int32_t n, std::int32_t tau,
                                          std::int32_t mmax) {
    false_neighbour_scan_dimensions(E1, E2, neighbours, x, n, tau, mmax, 0, mmax);
}

void false_neighbour_scan_dimensions(double* E1, double* E2, const std::int32_t* neighbours,
                                     const double* x, std::int32_t n, std::int32_t tau,
                                     std::int32_t mmax, std::int32_t first, std::int32_t end) {
    if (first < 0) first = 0;
    if (end > mmax) end = mmax;
    if (end <= first) return;
    double units = 0.0;
    for (std::int64_t d = first + 1; d <= static_cast<std::int64_t>(end) + 1; ++d) {
        const std::int64_t points = points_of(n, tau, d);
        if (points == 0) break;
        units += static_cast<double>(points) * point_units(d);
    }
    PollPacer pacer(units);
    scan_dimensions(E1, E2, x, n, tau, first, end, &pacer, [&](std::int32_t d, std::int32_t) {
        return neighbours + false_neighbour_list_offset(n, tau, d);
    });
}

}  // namespace phasekit
