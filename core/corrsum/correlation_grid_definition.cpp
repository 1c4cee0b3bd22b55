// The correlation grid by its definition: every cell by the pair-by-pair
// correlation sum of the normalised series.
#include <cstdint>

#include "common/series.h"
#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "pairs/correlation_sum.h"

namespace phasekit {

void correlation_grid_definition(double* out, Series x, std::int32_t tau,
                                 const std::int32_t* dims, std::int32_t n,
                                 const double* radii, std::int32_t k, std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    double* y = normalised_copy(x);
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = dims[j];
        for (std::int32_t q = 0; q < k; ++q)
            out[column_major_offset(j, q, n)] =
                correlation_sum_definition(y, N, tau, m, radii[q], w);
    }
    work_free(y);
}

}  // namespace phasekit
