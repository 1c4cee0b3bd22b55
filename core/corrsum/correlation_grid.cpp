#include "corrsum/correlation_grid.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "cc/reference.h"
#include "common/workspace.h"

namespace phasekit {

std::int32_t dimension_from_double(double value) {
    if (value != value) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

namespace {

// Working copy y_i = (x_i - mean) / range of the series (see the header).
double* normalised_copy(Series x) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    double sum = 0.0;
    double hi = 0.0;
    double lo = 0.0;
    for (std::int32_t i = 0; i < N; ++i) {
        const double v = x.data[i];
        sum = sum + v;
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    const double mean = sum / static_cast<double>(N);
    const double range = hi - lo;
    auto* y = static_cast<double*>(work_malloc(static_cast<std::size_t>(N) * sizeof(double)));
    for (std::int32_t i = 0; i < N; ++i) y[i] = (x.data[i] - mean) / range;
    return y;
}

}  // namespace

void correlation_grid_reference(double* out, Series x, std::int32_t tau,
                                const double* dims, std::int32_t n,
                                const double* radii, std::int32_t k,
                                std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    double* y = normalised_copy(x);
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = dimension_from_double(dims[j]);
        for (std::int32_t q = 0; q < k; ++q)
            out[column_major_offset(j, q, n)] =
                correlation_sum_reference(y, N, tau, m, radii[q], w);
    }
    work_free(y);
}

void correlation_grid(double* out, Series x, std::int32_t tau,
                      const double* dims, std::int32_t n, const double* radii,
                      std::int32_t k, std::int32_t w) {
    correlation_grid_reference(out, x, tau, dims, n, radii, k, w);
}

}  // namespace phasekit
