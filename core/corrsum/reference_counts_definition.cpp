// The reference-point correlation integrals by their definition: every
// pair of every reference, one reference at a time, visited, its coordinates compared one by one
// until one differs by more than the radius, its pairs counted as it goes
// (apart from the fast path's lag counting and pair count, so that a fault in
// one is seen against the other).
#include <cstddef>
#include <cstdint>

#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/reference_counts.h"

namespace phasekit {

void reference_grid_definition(double* out, Series x, std::int32_t tau,
                               const std::int32_t* dims, std::int32_t n, const double* radii,
                               std::int32_t k, std::int32_t w, ReferenceRuns runs) {
    const std::int32_t N = x.length;
    double* y = normalised_series_definition(x);

    const std::int64_t M = static_cast<std::int64_t>(N) - static_cast<std::int64_t>(dims[n - 1] - 1) * tau;
    for (std::int32_t d = 0; d < n; ++d) {
        const std::int32_t m = dims[d];
        const std::int64_t M_m = static_cast<std::int64_t>(N) - static_cast<std::int64_t>(m - 1) * tau;
        for (std::int32_t q = 0; q < k; ++q) {
            std::int64_t pairs = 0;
            std::int64_t far = 0;
            const std::int64_t references = static_cast<std::int64_t>(runs.count) * runs.length;
            for (std::int64_t t = 0; t < references; ++t) {
                const std::int64_t i = t / runs.length * M / runs.count + t % runs.length;
                for (std::int64_t j = i + w; j < M_m; ++j) {
                    ++pairs;
                    for (std::int32_t c = 0; c < m; ++c) {
                        const double a = y[i + static_cast<std::int64_t>(c) * tau];
                        const double b = y[j + static_cast<std::int64_t>(c) * tau];
                        const double difference = a > b ? a - b : b - a;
                        if (difference > radii[q]) {
                            ++far;
                            break;
                        }
                    }
                }
            }
            out[d + static_cast<std::int64_t>(q) * n] =
                static_cast<double>(pairs - far) / static_cast<double>(pairs);
        }
    }
    work_free(y);
}

}  // namespace phasekit
