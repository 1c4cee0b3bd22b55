// C-C statistics by bulk pair counting (pairs/pair_counts.h): each subseries
// or subset is counted once for every dimension and radius it needs, with
// one scratch for all of them. The pair-by-pair definitions are in the
// cc/*_definition.cpp files and give the same bits; the order of every
// floating-point sum here follows them.
#include "cc/cc_statistic.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cc/sweep_tables.h"
#include "common/libm.h"
#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "pairs/correlation_value.h"
#include "pairs/pair_counts.h"

namespace phasekit {

namespace {

double* work_doubles(std::int64_t count) {
    return static_cast<double*>(
        work_malloc(static_cast<std::size_t>(count < 0 ? 0 : count) * sizeof(double)));
}

// Units of pacing for copying `count` vectors of `coordinates` coordinates
// and counting their pairs.
double subset_units(std::int32_t count, std::int32_t coordinates) {
    const double L = count < 0 ? 0.0 : static_cast<double>(count);
    return coordinates * (L + 0.5 * L * L);
}

// Correlation sum with delay 1 and window 1 of a contiguous subseries of L
// samples for every dimension 1..mmax and every radius:
// C[(m - 1) * nr + q]. far holds mmax * nr counts.
void subseries_sums(const double* y, std::int32_t L, std::int32_t mmax,
                    const double* radii, std::int32_t nr, std::int64_t* far,
                    const std::int32_t* dims, double* C, PairCountScratch& scratch,
                    ProgressSpan progress) {
    for (std::int32_t i = 0; i < mmax * nr; ++i) far[i] = 0;
    // Dimensions leaving fewer than two vectors have no pair to count.
    std::int32_t nd = 0;
    while (nd < mmax && L - dims[nd] + 1 > 1) ++nd;
    const VectorColumns columns{y, 1, 1, L, 1};
    far_pair_counts(columns, dims, nd, radii, nr, 1, far, scratch, progress);
    for (std::int32_t m = 1; m <= mmax; ++m)
        for (std::int32_t q = 0; q < nr; ++q)
            C[(m - 1) * nr + q] = correlation_value(
                static_cast<std::int64_t>(L) - (m - 1), 1, m, far[(m - 1) * nr + q]);
}

}  // namespace

double cc_statistic(std::int32_t m, const double* x, std::int32_t N, double r,
                    std::int32_t t) {
    if (t < 1) return not_a_number();
    const std::int32_t L = (N < 0 ? 0 : N) / t;
    // Subseries of at most one sample: C_m = C_1 = 0 and 0 - pow(0, m) is
    // +0 for m >= 1, so the sum stays +0 and so does S.
    if (L <= 1 && m >= 1) return 0.0;
    // For m <= 0 (no coordinates) C_m is fixed by the sizes alone.
    const std::int32_t counted = m >= 2 && L - m + 1 > 1 ? 2 : 1;
    const std::int32_t dims[2] = {1, m};
    std::int64_t far[2];
    double* buffer = work_doubles(L);
    PairCountScratch scratch;
    const double per_subseries = subset_units(L, counted);
    PollPacer pacer(per_subseries * t);
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        for (std::int32_t j = 0; j < L; ++j)
            buffer[j] = x[s + static_cast<std::int64_t>(j) * t];
        far[0] = far[1] = 0;
        far_pair_counts(VectorColumns{buffer, 1, 1, L, 1}, dims, counted, &r, 1, 1, far,
                        scratch, pacer.next_span(per_subseries));
        pacer.advance(per_subseries);
        const double C1 = correlation_value(L, 1, 1, far[0]);
        const double Cm =
            m == 1 ? C1
                   : correlation_value(delay_vector_count(L, 1, m), 1, m, counted == 2 ? far[1] : 0);
        const double term = Cm - libm_pow(C1, static_cast<double>(m));
        sum = sum + term;
    }
    release_pair_count_scratch(scratch);
    work_free(buffer);
    return sum / static_cast<double>(t);
}

void cc_sweep(double* mean_out, double* spread_out, double* corrected_out,
              const double* x, std::int32_t N, std::int32_t T) {
    const SweepTables tables = obtain_sweep_tables(population_std(x, N));
    // One pass over a subseries counts dimensions 1..5 under all four radii.
    const std::int32_t every[5] = {1, 2, 3, 4, 5};
    std::int64_t far[5 * 4];
    double C[5 * 4];
    double sums[4 * 4];
    double S[4 * 4];
    double* buffer = work_doubles(N);
    PairCountScratch scratch;
    // Units: each subseries with a pair, and a few for every row.
    constexpr double kRowUnits = 16.0;
    double total = kRowUnits * (T < 0 ? 0 : T);
    for (std::int32_t t = 1; t <= T && (N < 0 ? 0 : N) / t > 1; ++t)
        total += t * subset_units(N / t, 5);
    PollPacer pacer(total);
    for (std::int32_t t = 1; t <= T; ++t) {
        const std::int32_t L = (N < 0 ? 0 : N) / t;
        const double per_subseries = subset_units(L, 5);
        pacer.advance(kRowUnits);
        for (double& v : sums) v = 0.0;
        // A subseries of at most one sample adds 0 - pow(0, m) = +0 to every
        // sum (as in cc_statistic), so such subseries are not visited: a
        // sweep far past N/2 would otherwise walk t of them for every t.
        for (std::int32_t s = 0; L > 1 && s < t; ++s) {
            for (std::int32_t j = 0; j < L; ++j)
                buffer[j] = x[s + static_cast<std::int64_t>(j) * t];
            subseries_sums(buffer, L, 5, tables.radii, 4, far, every, C, scratch,
                           pacer.next_span(per_subseries));
            pacer.advance(per_subseries);
            for (int i = 0; i < 4; ++i) {
                const std::int32_t m = tables.dims[i];
                for (int j = 0; j < 4; ++j) {
                    const double term =
                        C[(m - 1) * 4 + j] - libm_pow(C[j], static_cast<double>(m));
                    sums[i * 4 + j] = sums[i * 4 + j] + term;
                }
            }
        }
        for (int k = 0; k < 16; ++k) S[k] = sums[k] / static_cast<double>(t);
        store_sweep_row(tables, S, t, mean_out, spread_out, corrected_out);
    }
    release_pair_count_scratch(scratch);
    work_free(buffer);
    release_sweep_tables(tables);
}

namespace {

// True when no subset of the M vectors split t ways holds a pair at least w
// apart: every subset sum is then 0, their total +0 and so the average.
bool subsets_have_no_pair(std::int32_t M, std::int32_t w, std::int32_t t) {
    return correlation_set_empty((M < 0 ? 0 : M) / t, w);
}

// The subset sum of vectors without coordinates, where some subset holds a
// pair: nothing is compared and every pair is near, so each of the t subsets
// (all of the same size) has sum 1, their total is t exactly and the mean 1.
double coordinate_free_subset_sum() { return 1.0; }

// Sum over the t interleaved subsets (or, for t = 1, the correlation sum)
// of vectors whose coordinate j of vector a is at base[j*col_step +
// a*row_step], M of them, dimension m >= 1, counting the first `counted`
// coordinates (m, or 1 when all coordinates coincide). Each subset is copied
// column by column into `buffer` (L * counted doubles) unless t = 1 and the
// columns are already contiguous. The work covers `progress` of the call.
double subset_sum_counted(const double* base, std::int64_t col_step,
                          std::int64_t row_step, std::int32_t M, std::int32_t m,
                          std::int32_t counted, double r, std::int32_t w,
                          std::int32_t t, ProgressSpan progress = {}) {
    PairCountScratch scratch;
    if (t == 1 && row_step == 1) {
        std::int64_t far = 0;
        if (!correlation_set_empty(M, w))
            far_pair_counts(VectorColumns{base, col_step, 1, M, 0}, &counted, 1, &r, 1, w, &far,
                            scratch, progress);
        release_pair_count_scratch(scratch);
        return correlation_value(M, w, m, far);
    }
    if (subsets_have_no_pair(M, w, t)) return 0.0;
    const std::int32_t L = (M < 0 ? 0 : M) / t;
    double* buffer = work_doubles(static_cast<std::int64_t>(L) * counted);
    const double per_subset = subset_units(L, counted);
    PollPacer pacer(per_subset * t, progress);
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        std::int64_t far = 0;
        if (!correlation_set_empty(L, w)) {
            for (std::int32_t j = 0; j < counted; ++j) {
                const double* from = base + j * col_step + s * row_step;
                double* to = buffer + static_cast<std::int64_t>(j) * L;
                const std::int64_t stride = static_cast<std::int64_t>(t) * row_step;
                for (std::int32_t e = 0; e < L; ++e) to[e] = from[e * stride];
            }
            far_pair_counts(VectorColumns{buffer, L, 1, L, 0}, &counted, 1, &r, 1, w, &far,
                            scratch, pacer.next_span(per_subset));
        }
        pacer.advance(per_subset);
        // For t = 1 this is 0.0 + C and C / 1.0, both exactly C (C is
        // never -0), the correlation sum of all vectors.
        sum = sum + correlation_value(L, w, m, far);
    }
    release_pair_count_scratch(scratch);
    work_free(buffer);
    return sum / static_cast<double>(t);
}

}  // namespace

double subset_correlation_sum(const double* vectors, std::int32_t m,
                              std::int32_t M, double r, std::int32_t w,
                              std::int32_t t) {
    if (t < 1 || w < 0) return not_a_number();
    if (subsets_have_no_pair(M, w, t)) return 0.0;
    if (m <= 0) return coordinate_free_subset_sum();
    return subset_sum_counted(vectors, 1, m, M, m, m, r, w, t);
}

double cc_statistic_lagged(const double* x, std::int32_t N, std::int32_t tau,
                           std::int32_t m, double r, std::int32_t t) {
    if (t < 1 || tau < 0) return not_a_number();
    if (N < 0) N = 0;
    const std::int32_t M = lagged_vector_count(N, tau, m);
    const std::int32_t counted = tau == 0 ? 1 : m;
    // The two sums share the call's progress by their work.
    const double work_m = m <= 0 ? 0.0 : subset_units(M / t, counted) * t;
    const double work_1 = subset_units(N / t, 1) * t;
    const double share_m = work_m + work_1 > 0.0 ? work_m / (work_m + work_1) : 0.0;
    // The delay vectors are read straight out of the series: coordinate j
    // of vector a is x[a + j*tau]. With tau = 0 all coordinates coincide.
    const double Cm =
        m <= 0 ? (subsets_have_no_pair(M, 1, t) ? 0.0 : coordinate_free_subset_sum())
               : subset_sum_counted(x, tau, 1, M, m, counted, r, 1, t, {0.0, share_m});
    const double C1 = subset_sum_counted(x, 0, 1, N, 1, 1, r, 1, t, {share_m, 1.0 - share_m});
    return Cm - libm_pow(C1, static_cast<double>(m));
}

}  // namespace phasekit
