// The correlation grid by its definition: every cell by the pair-by-pair
// correlation sum of the normalised series (normalised here, apart from the
// fast path's copy, so that a fault in one is seen against the other).
#include <cstddef>
#include <cstdint>

#include "common/series.h"
#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/correlation_sum.h"

namespace phasekit {

// y_i = (x_i - mean) / range: the mean of the samples summed in index order,
// the range from the largest and smallest of 0 and the samples.
double* normalised_series_definition(Series x) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    double total = 0.0;
    double largest = 0.0;
    double smallest = 0.0;
    for (std::int32_t i = 0; i < N; ++i) {
        total = total + x.data[i];
        if (x.data[i] > largest) largest = x.data[i];
        if (x.data[i] < smallest) smallest = x.data[i];
    }
    const double mean = total / static_cast<double>(N);
    const double range = largest - smallest;
    auto* y = static_cast<double*>(work_malloc(static_cast<std::size_t>(N) * sizeof(double)));
    for (std::int32_t i = 0; i < N; ++i) y[i] = (x.data[i] - mean) / range;
    return y;
}

void correlation_grid_definition(double* out, Series x, std::int32_t tau,
                                 const std::int32_t* dims, std::int32_t n,
                                 const double* radii, std::int32_t k, std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    double* y = normalised_series_definition(x);
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = dims[j];
        for (std::int32_t q = 0; q < k; ++q)
            out[column_major_offset(j, q, n)] =
                correlation_sum_definition(y, N, tau, m, radii[q], w);
    }
    work_free(y);
}

}  // namespace phasekit
