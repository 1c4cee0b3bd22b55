// The sums of one embedding dimension of the averaged false neighbours in
// the fast routine (its definition forms its own).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "neighbours/nearest_neighbour.h"

namespace phasekit {

struct FalseNeighbourSums {
    double ratio_sum = 0.0;  // sum of a_i = max(D_d(i, j), delta_i) / D_d(i, j)
    double delta_sum = 0.0;  // sum of delta_i = |x[i + d*tau] - x[j + d*tau]|
    std::int64_t counted = 0;

    // Point i with neighbour j in dimension d; points taken in index order.
    void add(const double* x, std::int64_t i, std::int64_t j, std::int32_t tau, std::int32_t d) {
        const std::int64_t added = static_cast<std::int64_t>(d) * tau;
        const double distance = delay_distance(x, i, j, tau, d);
        const double delta = std::fabs(x[i + added] - x[j + added]);
        ratio_sum += std::max(distance, delta) / distance;
        delta_sum += delta;
        ++counted;
    }

    // E(d) and E*(d); NaN when no point had a neighbour.
    double E() const { return counted == 0 ? nan() : ratio_sum / static_cast<double>(counted); }
    double E_star() const {
        return counted == 0 ? nan() : delta_sum / static_cast<double>(counted);
    }
    static double nan() { return std::numeric_limits<double>::quiet_NaN(); }
};

}  // namespace phasekit
