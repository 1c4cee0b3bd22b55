/*
 * Counts pairs for a grid of dimensions and radii and turns the counts into correlation values.
 * The entry points that count reduce their arguments to a GridPlan (distinct dimensions and sorted
 * radii), normalise the series, pass both to the pair counters, and read the counts back in the
 * caller's order as an n x k column-major matrix. The work can also go through a block of boxes:
 * size it, build it, then count ranges of shares from it. No plan outlives its call, so the steps
 * agree only when they are given the same arguments.
 */
#include "corrsum/correlation_grid.h"

#include <cstddef>
#include <cstdint>

#include "common/moments.h"
#include "common/workspace.h"
#include "pairs/box_counts.h"
#include "pairs/correlation_value.h"
#include "pairs/pair_counts.h"

namespace phasekit {

// Working copy y_i = (x_i - mean) / range of the series (see the header).
double* normalised_copy(Series x) {
    // A negative length is taken as an empty series. The mean is then NaN, but no element is left
    // to use it.
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    const double mean = mean_in_order(x.data, N);
    // Both extremes start from 0.0, so the range takes in zero as well: 5, 6, 7 gives 7 - 0 = 7
    // and y = -1/7, 0, 1/7. A series of zeros has range 0 and becomes NaN throughout.
    double hi = 0.0;
    double lo = 0.0;
    for (std::int32_t i = 0; i < N; ++i) {
        const double v = x.data[i];
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    const double range = hi - lo;
    // The caller owns this block and releases it with work_free.
    auto* y = static_cast<double*>(work_malloc(static_cast<std::size_t>(N) * sizeof(double)));
    for (std::int32_t i = 0; i < N; ++i) y[i] = (x.data[i] - mean) / range;
    return y;
}

namespace {

// What the counting of a grid needs, fixed by the arguments alone: the
// dimensions counted (listed, ascending), the row of each in the far
// counts, and the radii in ascending order.
struct GridPlan {
    std::int32_t N;
    std::int32_t nd;
    std::int32_t* slot;       // slot[m - 1]: row of dimension m, or -1
    std::int32_t* listed;     // nd dimensions
    std::int32_t* rank;       // rank[q]: place of radius q in ascending order
    double* ascending;        // the radii, ascending, NaN last
    std::int64_t* far;        // nd x k counts, row by row
};

// The dimension whose pairs count for listed dimension m: 0 when the cell
// is fixed by the sizes alone (no pair, no coordinate, or arguments outside
// the domain); with delay 0 all coordinates coincide, so 1.
std::int32_t counted_dimension(std::int32_t N, std::int32_t tau, std::int32_t n,
                               std::int32_t k, std::int32_t w, std::int32_t m) {
    // An empty grid (n or k of 0 or less) counts nothing, so its plan has nd = 0.
    const bool countable = tau >= 0 && w >= 0 && n > 0 && k > 0;
    if (!countable || m <= 0) return 0;
    if (correlation_set_empty(delay_vector_count(N, tau, m), w)) return 0;
    return tau == 0 ? 1 : m;
}

// Builds the plan, using slot first as a set of dimensions and then as their row numbers, so that
// a dimension listed twice is counted once. If all are countable and tau > 0, dims 3, 1, 3 give
// slot = {0, -1, 1}, listed = {1, 3} and nd = 2. The plan owns five blocks, which release_plan
// frees.
GridPlan plan_grid(std::int32_t N, std::int32_t tau, const std::int32_t* dims,
                   std::int32_t n, const double* radii, std::int32_t k, std::int32_t w) {
    GridPlan plan{N, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
    std::int32_t mmax = 0;
    // A first pass finds the largest counted dimension, which is the length slot needs.
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = counted_dimension(N, tau, n, k, w, dims[j]);
        if (m > mmax) mmax = m;
    }
    plan.slot = static_cast<std::int32_t*>(
        work_malloc(static_cast<std::size_t>(mmax) * sizeof(std::int32_t)));
    for (std::int32_t m = 0; m < mmax; ++m) plan.slot[m] = -1;
    // 0 is only a mark here; the row number replaces it below.
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = counted_dimension(N, tau, n, k, w, dims[j]);
        if (m > 0) plan.slot[m - 1] = 0;
    }
    std::int32_t nd = 0;
    for (std::int32_t m = 0; m < mmax; ++m)
        if (plan.slot[m] == 0) ++nd;
    plan.listed = static_cast<std::int32_t*>(
        work_malloc(static_cast<std::size_t>(nd) * sizeof(std::int32_t)));
    // nd now runs as the next row number. Overwriting the marks during the scan is sound because
    // each entry is tested before its own number is written and is not visited again.
    nd = 0;
    for (std::int32_t m = 0; m < mmax; ++m)
        if (plan.slot[m] == 0) {
            plan.slot[m] = nd;
            plan.listed[nd++] = m + 1;
        }
    plan.nd = nd;
    // A negative k must become 0 before the conversion, which would otherwise wrap it to a huge
    // size.
    const std::size_t radii_count = static_cast<std::size_t>(k < 0 ? 0 : k);
    auto* order = static_cast<std::int32_t*>(work_malloc(radii_count * sizeof(std::int32_t)));
    plan.rank = static_cast<std::int32_t*>(work_malloc(radii_count * sizeof(std::int32_t)));
    plan.ascending = static_cast<double*>(work_malloc(radii_count * sizeof(double)));
    // order[q] is the caller's index of the radius in place q, and rank is the inverse. Radii 0.5,
    // 0.1, 0.3 give order = {1, 2, 0}, ascending = {0.1, 0.3, 0.5} and rank = {2, 0, 1}.
    if (k > 0) order_radii(radii, k, order);
    for (std::int32_t q = 0; q < k; ++q) {
        plan.ascending[q] = radii[order[q]];
        plan.rank[order[q]] = q;
    }
    work_free(order);
    plan.far = static_cast<std::int64_t*>(
        work_calloc(static_cast<std::size_t>(nd) * radii_count, sizeof(std::int64_t)));
    return plan;
}

// The plan comes by const reference, yet its blocks are gone afterwards, so callers copy their
// cells out first.
void release_plan(const GridPlan& plan) {
    work_free(plan.far);
    work_free(plan.ascending);
    work_free(plan.rank);
    work_free(plan.listed);
    work_free(plan.slot);
}

// The far count of cell (j, q) from the plan's counts; 0 for a cell fixed
// by the sizes alone.
std::int64_t cell_far_count(const GridPlan& plan, std::int32_t tau, const std::int32_t* dims,
                            std::int32_t n, std::int32_t k, std::int32_t w, std::int32_t j,
                            std::int32_t q) {
    // The arguments must be those plan_grid had: that is what guarantees that a c above 0 has a
    // row and not -1 in slot.
    const std::int32_t c = counted_dimension(plan.N, tau, n, k, w, dims[j]);
    if (c == 0) return 0;
    // With dims 3, 1, 3 and radii 0.5, 0.1, 0.3, cell (0, 0) has row 1 and rank 2, so it reads
    // entry 1 * 3 + 2 = 5. The index is formed in 64 bits.
    return plan.far[static_cast<std::int64_t>(plan.slot[c - 1]) * k + plan.rank[q]];
}

}  // namespace

void correlation_grid_far_counts(std::int64_t* far, Series x, std::int32_t tau,
                                 const std::int32_t* dims, std::int32_t n,
                                 const double* radii, std::int32_t k, std::int32_t w,
                                 LagRange lags) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    const GridPlan plan = plan_grid(N, tau, dims, n, radii, k, w);
    // Raises the first lag to at least w, where correlation_grid also starts. The range is a copy,
    // so the caller's stays as it was.
    if (lags.first < w) lags.first = w;
    if (plan.nd > 0) {
        double* y = normalised_copy(x);
        far_pair_counts_of_series(y, N, tau, plan.listed, plan.nd, plan.ascending, k, w, lags,
                                  plan.far);
        work_free(y);
    }
    // Goes from plan order back to the caller's order; repeated dimensions read the same row.
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t q = 0; q < k; ++q)
            far[column_major_offset(j, q, n)] = cell_far_count(plan, tau, dims, n, k, w, j, q);
    release_plan(plan);
}

// Returns 0 both when there is nothing to count and when boxes_pay_for declines; otherwise the
// size of the block that correlation_grid_build_boxes fills.
std::int64_t correlation_grid_box_bytes(Series x, std::int32_t tau, const std::int32_t* dims,
                                        std::int32_t n, const double* radii, std::int32_t k,
                                        std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    const GridPlan plan = plan_grid(N, tau, dims, n, radii, k, w);
    std::int64_t bytes = 0;
    if (plan.nd > 0) {
        double* y = normalised_copy(x);
        if (boxes_pay_for(y, N, tau, plan.listed, plan.nd, plan.ascending, k, w))
            bytes = box_block_bytes(y, N, tau, plan.listed, plan.nd, plan.ascending, k, w);
        work_free(y);
    }
    release_plan(plan);
    return bytes;
}

// Expects arguments for which correlation_grid_box_bytes gave a size above 0, since it hands the
// plan on without testing nd. The block is obtained and released by the caller.
void correlation_grid_build_boxes(void* block, Series x, std::int32_t tau,
                                  const std::int32_t* dims, std::int32_t n, const double* radii,
                                  std::int32_t k, std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    const GridPlan plan = plan_grid(N, tau, dims, n, radii, k, w);
    double* y = normalised_copy(x);
    build_box_block(block, y, N, tau, plan.listed, plan.nd, plan.ascending, k, w);
    work_free(y);
    release_plan(plan);
}

bool correlation_grid_boxes_match(const void* block, std::int64_t bytes, Series x,
                                  std::int32_t tau, const std::int32_t* dims, std::int32_t n,
                                  const double* radii, std::int32_t k, std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    const GridPlan plan = plan_grid(N, tau, dims, n, radii, k, w);
    bool matches = false;
    // With no counted dimension or a delay below 1 the answer is false, and the block is not
    // looked at.
    if (plan.nd > 0 && tau >= 1) {
        double* y = normalised_copy(x);
        matches = box_block_matches(block, bytes, y, N, tau, plan.listed, plan.nd,
                                    plan.ascending, k, w);
        work_free(y);
    }
    release_plan(plan);
    return matches;
}

void correlation_grid_far_counts_of_share(std::int64_t* far, const void* block, Series x,
                                          std::int32_t tau, const std::int32_t* dims,
                                          std::int32_t n, const double* radii, std::int32_t k,
                                          std::int32_t w, std::int32_t share,
                                          std::int32_t shares, ProgressSpan progress) {
    // One share is the half-open range [share, share + 1): share 2 of 8 is first = 2, end = 3.
    correlation_grid_far_counts_of_shares(far, block, x, tau, dims, n, radii, k, w, share,
                                          share + 1, shares, progress);
}

// Follows the path of correlation_grid_far_counts, but takes the counts from the block and only
// for shares first to end - 1. The cells of far are assigned, not added to, so ranges counted
// apart need arrays of their own.
void correlation_grid_far_counts_of_shares(std::int64_t* far, const void* block, Series x,
                                           std::int32_t tau, const std::int32_t* dims,
                                           std::int32_t n, const double* radii, std::int32_t k,
                                           std::int32_t w, std::int32_t first, std::int32_t end,
                                           std::int32_t shares, ProgressSpan progress) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    const GridPlan plan = plan_grid(N, tau, dims, n, radii, k, w);
    if (plan.nd > 0) {
        double* y = normalised_copy(x);
        far_pair_counts_of_box_shares(block, y, N, tau, plan.listed, plan.nd, plan.ascending, k,
                                      w, first, end, shares, plan.far, progress);
        work_free(y);
    }
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t q = 0; q < k; ++q)
            far[column_major_offset(j, q, n)] = cell_far_count(plan, tau, dims, n, k, w, j, q);
    release_plan(plan);
}

// Needs neither the samples nor the radii, since the counts already hold their effect. far has the
// layout correlation_grid_far_counts writes, and N, tau, dims, n, k and w must be the ones used
// there.
void correlation_grid_from_far_counts(double* out, const std::int64_t* far, std::int32_t N,
                                      std::int32_t tau, const std::int32_t* dims,
                                      std::int32_t n, std::int32_t k, std::int32_t w) {
    if (N < 0) N = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        // The value is formed with the listed m even for delay 0, where the pairs were counted in
        // dimension 1.
        const std::int32_t m = dims[j];
        const bool counted = counted_dimension(N, tau, n, k, w, m) > 0;
        for (std::int32_t q = 0; q < k; ++q) {
            const std::int64_t cell = column_major_offset(j, q, n);
            // NaN outside the domain; else 0 for no pair, 1 for no coordinate.
            out[cell] = !counted && (tau < 0 || w < 0)
                            ? not_a_number()
                            : correlation_value(delay_vector_count(N, tau, m), w, m,
                                                counted ? far[cell] : 0);
        }
    }
}

// Gives what correlation_grid_far_counts over LagRange{w, kEveryLag} followed by
// correlation_grid_from_far_counts would give, without the far matrix in between. The choice
// between NaN and a value is written out in both places and must stay the same in both.
void correlation_grid(double* out, Series x, std::int32_t tau,
                      const std::int32_t* dims, std::int32_t n, const double* radii,
                      std::int32_t k, std::int32_t w) {
    const std::int32_t N = x.length < 0 ? 0 : x.length;
    // Made before the plan, so also when nothing is to be counted, and released after it.
    double* y = normalised_copy(x);
    // One count gives every dimension up to the largest and every radius.
    const GridPlan plan = plan_grid(N, tau, dims, n, radii, k, w);
    if (plan.nd > 0)
        far_pair_counts_of_series(y, N, tau, plan.listed, plan.nd, plan.ascending, k, w,
                                  LagRange{w, kEveryLag}, plan.far);
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t m = dims[j];
        const bool counted = counted_dimension(N, tau, n, k, w, m) > 0;
        for (std::int32_t q = 0; q < k; ++q) {
            // NaN outside the domain; else 0 for no pair, 1 for no coordinate.
            out[column_major_offset(j, q, n)] =
                !counted && (tau < 0 || w < 0)
                    ? not_a_number()
                    : correlation_value(delay_vector_count(N, tau, m), w, m,
                                        cell_far_count(plan, tau, dims, n, k, w, j, q));
        }
    }
    release_plan(plan);
    work_free(y);
}

}  // namespace phasekit
