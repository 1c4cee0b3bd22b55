/*
 * Forms the two ratio curves by brute force, summing each dimension from 1 to mmax+1 once and
 * dividing its means by those of the dimension below.
 */
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/false_neighbour_sums.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

// The sums of dimension d, every neighbour found by visiting every candidate.
FalseNeighbourSums sums_definition(const double* x, std::int32_t n, std::int32_t tau,
                                   std::int64_t d, std::int32_t w) {
    FalseNeighbourSums sums;
    const std::int64_t points = static_cast<std::int64_t>(n) - d * tau;
    // Empty sums give NaN means, and so NaN in the ratios that use them. With n = 10 and tau = 3,
    // d = 3 leaves one point and d = 4 leaves none.
    if (points <= 0) return sums;
    const auto M = static_cast<std::int32_t>(points);
    const auto dimension = static_cast<std::int32_t>(d);  // d < M_d + d*tau = n
    for (std::int32_t i = 0; i < M; ++i) {
        const std::int32_t j = nearest_neighbour_definition(x, M, tau, dimension, w, i);
        // j is negative when no candidate qualifies. A j that is found lies at a distance above 0,
        // which add needs because it divides by that distance.
        if (j >= 0) sums.add(x, i, j, tau, dimension);
    }
    return sums;
}

}  // namespace

void false_neighbour_scan_definition(double* E1, double* E2, const double* x,
                                     std::int32_t n, std::int32_t tau, std::int32_t mmax,
                                     std::int32_t w) {
    if (mmax < 1) return;
    FalseNeighbourSums lower = sums_definition(x, n, tau, 1, w);
    for (std::int64_t d = 1; d <= mmax; ++d) {
        const FalseNeighbourSums upper = sums_definition(x, n, tau, d + 1, w);
        E1[d - 1] = upper.E() / lower.E();
        E2[d - 1] = upper.E_star() / lower.E_star();
        lower = upper;
    }
}

}  // namespace phasekit
