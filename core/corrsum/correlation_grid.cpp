#include "corrsum/correlation_grid.h"

#include <cstddef>
#include <cstdint>

#include "corrsum/box_counts.h"
#include "common/workspace.h"
#include "pairs/correlation_value.h"
#include "pairs/pair_counts.h"

namespace phasekit {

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

void correlation_grid(double* out, Series x, std::int32_t tau,
                      const std::int32_t* dims, std::int32_t n, const double* radii,
                      std::int32_t k, std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    double* y = normalised_copy(x);
    // Cells whose value is fixed by the sizes alone (no pair, no
    // coordinate, or arguments outside the domain) read nothing; the others
    // are counted together: one pass over the pairs by lag gives every dimension up to
    // the largest and every radius.
    const bool countable = tau >= 0 && w >= 0 && n > 0 && k > 0;
    auto counted_dimension = [&](std::int32_t m) -> std::int32_t {
        if (!countable || m <= 0) return 0;
        if (correlation_set_empty(delay_vector_count(N, tau, m), w)) return 0;
        return tau == 0 ? 1 : m;  // with delay 0 all coordinates coincide
    };
    std::int32_t mmax = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = counted_dimension(dims[j]);
        if (m > mmax) mmax = m;
    }
    // slot[m - 1]: row of the far counts for dimension m, or -1.
    auto* slot = static_cast<std::int32_t*>(
        work_malloc(static_cast<std::size_t>(mmax) * sizeof(std::int32_t)));
    for (std::int32_t m = 0; m < mmax; ++m) slot[m] = -1;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = counted_dimension(dims[j]);
        if (m > 0) slot[m - 1] = 0;
    }
    std::int32_t nd = 0;
    for (std::int32_t m = 0; m < mmax; ++m)
        if (slot[m] == 0) ++nd;
    auto* listed = static_cast<std::int32_t*>(
        work_malloc(static_cast<std::size_t>(nd) * sizeof(std::int32_t)));
    nd = 0;
    for (std::int32_t m = 0; m < mmax; ++m)
        if (slot[m] == 0) {
            slot[m] = nd;
            listed[nd++] = m + 1;
        }
    // The radii in ascending order (NaN last); rank[q] is the place of
    // radius q in that order.
    auto* order = static_cast<std::int32_t*>(
        work_malloc(static_cast<std::size_t>(k < 0 ? 0 : k) * sizeof(std::int32_t)));
    auto* rank = static_cast<std::int32_t*>(
        work_malloc(static_cast<std::size_t>(k < 0 ? 0 : k) * sizeof(std::int32_t)));
    auto* ascending = static_cast<double*>(
        work_malloc(static_cast<std::size_t>(k < 0 ? 0 : k) * sizeof(double)));
    if (k > 0) order_radii(radii, k, order);
    for (std::int32_t q = 0; q < k; ++q) {
        ascending[q] = radii[order[q]];
        rank[order[q]] = q;
    }
    auto* far = static_cast<std::int64_t*>(
        work_calloc(static_cast<std::size_t>(nd) * static_cast<std::size_t>(k < 0 ? 0 : k),
                    sizeof(std::int64_t)));
    // Small radii: only pairs near in the leading coordinates are visited.
    if (nd > 0 && !far_pair_counts_if_boxes_pay(y, N, tau, listed, nd, ascending, k, w, far)) {
        PairCountScratch scratch;
        far_pair_counts(VectorColumns{y, tau, 1, N, tau}, listed, nd, ascending, k, w, far,
                        scratch);
        release_pair_count_scratch(scratch);
    }
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = dims[j];
        const std::int32_t c = counted_dimension(m);
        for (std::int32_t q = 0; q < k; ++q) {
            double& cell = out[column_major_offset(j, q, n)];
            if (c == 0) {
                // NaN outside the domain; else 0 for no pair, 1 for no coordinate.
                cell = tau < 0 || w < 0 ? not_a_number()
                                        : correlation_value(delay_vector_count(N, tau, m), w, m, 0);
            } else {
                const std::int64_t F = far[static_cast<std::int64_t>(slot[c - 1]) * k + rank[q]];
                cell = correlation_value(delay_vector_count(N, tau, m), w, m, F);
            }
        }
    }
    work_free(far);
    work_free(ascending);
    work_free(rank);
    work_free(order);
    work_free(listed);
    work_free(slot);
    work_free(y);
}

}  // namespace phasekit
