// The averaged false neighbours by their definition: for each dimension d
// every point's neighbour found by visiting every candidate, and the sums
// of a_i and delta_i formed here, apart from the fast routine's.
#include <cmath>
#include <cstdint>
#include <limits>

#include "neighbours/false_neighbour_scan.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

// E(d) and E*(d) of one dimension: the mean of
// a_i = max(D_d(i, j), delta_i) / D_d(i, j) and of
// delta_i = |x[i + d*tau] - x[j + d*tau]| over the points i = 0, 1, ...
// that have a neighbour j, summed in index order; NaN when none has.
struct DimensionMeans {
    double E;
    double E_star;
};

DimensionMeans means_definition(const double* x, std::int32_t n, std::int32_t tau,
                                std::int64_t d, std::int32_t w) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t points = static_cast<std::int64_t>(n) - d * tau;
    if (points <= 0) return {nan, nan};
    const auto M = static_cast<std::int32_t>(points);
    const auto dimension = static_cast<std::int32_t>(d);  // d < M_d + d*tau = n
    const std::int64_t added = d * tau;
    double ratio_sum = 0.0;
    double delta_sum = 0.0;
    std::int64_t counted = 0;
    for (std::int32_t i = 0; i < M; ++i) {
        const std::int32_t j = nearest_neighbour_definition(x, M, tau, dimension, w, i);
        if (j < 0) continue;
        const double distance = delay_distance_definition(x, i, j, tau, dimension);
        const double delta = std::fabs(x[i + added] - x[j + added]);
        const double larger = delta > distance ? delta : distance;
        ratio_sum = ratio_sum + larger / distance;
        delta_sum = delta_sum + delta;
        counted = counted + 1;
    }
    if (counted == 0) return {nan, nan};
    return {ratio_sum / static_cast<double>(counted), delta_sum / static_cast<double>(counted)};
}

}  // namespace

void false_neighbour_scan_definition(double* E1, double* E2, const double* x,
                                     std::int32_t n, std::int32_t tau, std::int32_t mmax,
                                     std::int32_t w) {
    if (mmax < 1) return;
    DimensionMeans lower = means_definition(x, n, tau, 1, w);
    for (std::int64_t d = 1; d <= mmax; ++d) {
        const DimensionMeans upper = means_definition(x, n, tau, d + 1, w);
        E1[d - 1] = upper.E / lower.E;
        E2[d - 1] = upper.E_star / lower.E_star;
        lower = upper;
    }
}

}  // namespace phasekit
