/*
 * Finds one point's nearest neighbour by measuring its maximum-norm distance to every candidate
 * outside the window, holding nothing between calls.
 */
#include "neighbours/nearest_neighbour.h"

#include <cmath>

namespace phasekit {

double delay_distance_definition(const double* x, std::int64_t i, std::int64_t j,
                                 std::int32_t tau, std::int32_t d) {
    double distance = 0.0;
    for (std::int32_t c = 0; c < d; ++c) {
        const std::int64_t offset = static_cast<std::int64_t>(c) * tau;
        const double coordinate = std::fabs(x[i + offset] - x[j + offset]);
        // A NaN difference fails this comparison and leaves the distance as it was.
        if (coordinate > distance) distance = coordinate;
    }
    return distance;
}

std::int32_t nearest_neighbour_definition(const double* x, std::int32_t points,
                                          std::int32_t tau, std::int32_t d,
                                          std::int32_t w, std::int32_t i) {
    std::int32_t nearest = -1;
    double nearest_distance = 0.0;
    for (std::int32_t j = 0; j < points; ++j) {
        const std::int64_t separation = static_cast<std::int64_t>(i) - j;
        // Both signs are tested: with i = 10 and w = 3 this skips j = 8 ... 12, and with w <= 0 it
        // skips nothing.
        if (separation < w && -separation < w) continue;
        const double distance = delay_distance_definition(x, i, j, tau, d);
        // The strict comparison keeps the smallest j among ties; zero distances, such as j = i
        // when w <= 0, never qualify.
        if (distance > 0.0 && (nearest < 0 || distance < nearest_distance)) {
            nearest = j;
            nearest_distance = distance;
        }
    }
    return nearest;
}

}  // namespace phasekit
