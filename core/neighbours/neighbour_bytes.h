// The memory the nearest-neighbour calls need (common/memory_need.h):
// their results, and for the search over at most n points the neighbour
// list and the search tree (an order, an axis and a split per point).
#pragma once

#include <cstdint>

#include "common/memory_need.h"

namespace phasekit {

constexpr double nearest_neighbours_bytes(double points) { return bytes_of(points, 4 + 16); }

// false_neighbour_scan(E1, E2, x, n, tau, mmax, w): two curves of mmax
// values; one list reused by every dimension.
constexpr double false_neighbour_scan_bytes(std::int32_t n, std::int32_t mmax) {
    return bytes_of(mmax, 2 * 8) + nearest_neighbours_bytes(n);
}

// lyapunov_divergence(y, count, x, n, tau, m, w, K): two curves of K + 1
// values and the neighbours of at most n points.
constexpr double lyapunov_divergence_bytes(std::int32_t n, std::int32_t K) {
    return bytes_of(K + 1.0, 2 * 8) + nearest_neighbours_bytes(n);
}

// The state of a split of either call (neighbour_split.h): the searches'
// trees and lists over `list` entries and the two results of `results`.
constexpr double neighbour_split_bytes(double list, double results) {
    return bytes_of(list, 4 + 4 + 8 + 4) + bytes_of(results, 2 * 8);
}

}  // namespace phasekit
