// Equal-width bin edges of the fast estimator (its definition forms its own).
#pragma once

#include <cstdint>

namespace phasekit {

// e_k = (k + 1) * ((max - min) / B) + min for k = 0 ... B - 1, min and max
// found in one pass from x[0] that replaces the running value only by a
// strictly smaller (larger) one, so a NaN never replaces it (a NaN x[0]
// makes both NaN). Requires N >= 1 and B >= 1.
//
// Whenever min and max are numbers with max - min not NaN, the width is
// >= 0 and rounding is monotone, so the edges never descend; otherwise
// every edge is NaN. Either way "v <= e_k" is false for all k below some
// point and true from there on, which is what a binary search needs.
inline void fill_bin_edges(double* edges, const double* x, std::int32_t N,
                           std::int32_t B) {
    double min = x[0];
    double max = x[0];
    for (std::int32_t i = 1; i < N; ++i) {
        if (x[i] < min) min = x[i];
        if (x[i] > max) max = x[i];
    }
    const double width = (max - min) / static_cast<double>(B);
    for (std::int32_t k = 0; k < B; ++k) {
        edges[k] = static_cast<double>(k + 1) * width + min;
    }
}

}  // namespace phasekit
