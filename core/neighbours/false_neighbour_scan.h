// Averaged false nearest neighbours against the embedding dimension
// (Cao 1997).
#pragma once

#include <cstdint>

namespace phasekit {

// E1[d-1] = E(d+1) / E(d) and E2[d-1] = E*(d+1) / E*(d) for d = 1 ... mmax
// (nothing is written when mmax < 1), from the series x of n values.
//
// For each dimension d = 1 ... mmax+1: M_d = n - d*tau points (those that
// also have x[i + d*tau]), all of them candidates. For i = 0 ... M_d - 1
// ascending with nearest neighbour j (nearest_neighbour.h, candidates
// 0 ... M_d - 1): delta_i = |x[i + d*tau] - x[j + d*tau]| and
// a_i = max(D_d(i, j), delta_i) / D_d(i, j). With C_d such points,
// E(d) = (sum a_i) / C_d and E*(d) = (sum delta_i) / C_d, each sum from
// +0.0 in index order and one division by C_d as a double; both are NaN
// when C_d = 0 or M_d <= 0. Indices are 64-bit.
//
// Domain: tau >= 1, w >= 1, n >= 0.
void false_neighbour_scan(double* E1, double* E2, const double* x, std::int32_t n,
                          std::int32_t tau, std::int32_t mmax, std::int32_t w);

// The neighbour lists false_neighbour_scan forms, as its parts compute
// them: list d (d = 1 ... mmax+1) holds the nearest neighbours
// (nearest_neighbour.h) of the M_d points of dimension d, max(0, M_d)
// entries, the lists laid one after another; their total length.
std::int64_t false_neighbour_list_length(std::int32_t n, std::int32_t tau, std::int32_t mmax);

// The dimensions with points (M_d > 0: d <= (n-1) / tau), and where list d
// starts among the lists (its length is the number of points of the
// dimensions before it).
std::int64_t false_neighbour_dimensions(std::int32_t n, std::int32_t tau);
std::int64_t false_neighbour_list_offset(std::int32_t n, std::int32_t tau, std::int64_t d);

// false_neighbour_scan finished from those lists, with its bits: every
// sum over the whole list of a dimension in index order.
void false_neighbour_scan_from_neighbours(double* E1, double* E2, const std::int32_t* neighbours,
                                          const double* x, std::int32_t n, std::int32_t tau,
                                          std::int32_t mmax);

// The values first <= k < end (within 0 ... mmax-1) of that finish, into
// E1[k - first] and E2[k - first]: each the ratio of the sums of the
// dimensions k+1 and k+2, each dimension's sums its own, so ranges of
// values laid side by side are the whole finish. The host is polled.
void false_neighbour_scan_dimensions(double* E1, double* E2, const std::int32_t* neighbours,
                                     const double* x, std::int32_t n, std::int32_t tau,
                                     std::int32_t mmax, std::int32_t first, std::int32_t end);

// The defining computation: every neighbour found by visiting every
// candidate. Same contract; false_neighbour_scan gives its bits.
void false_neighbour_scan_definition(double* E1, double* E2, const double* x,
                                     std::int32_t n, std::int32_t tau, std::int32_t mmax,
                                     std::int32_t w);

}  // namespace phasekit
