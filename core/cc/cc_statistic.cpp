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
#include "common/moments.h"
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

// The sweep counts dimensions 1..5 under its four radii in one pass over a
// subseries: far[(m - 1) * 4 + q], 20 counts a subseries.
constexpr std::int32_t kSweepDims = 5;
constexpr std::int32_t kSweepCounts = kSweepDims * 4;

// Copies subseries s of delay t (L > 1 samples) into buffer and adds its
// far counts over the lags in `lags` (window 1) to far[0 ... 20).
void count_sweep_subseries(std::int64_t* far, const double* x, std::int32_t L,
                           const double* radii, std::int32_t t, std::int32_t s, LagRange lags,
                           double* buffer, PairCountScratch& scratch, ProgressSpan progress) {
    static const std::int32_t every[kSweepDims] = {1, 2, 3, 4, 5};
    for (std::int32_t j = 0; j < L; ++j) buffer[j] = x[s + static_cast<std::int64_t>(j) * t];
    // Dimensions leaving fewer than two vectors have no pair to count.
    std::int32_t nd = 0;
    while (nd < kSweepDims && L - every[nd] + 1 > 1) ++nd;
    if (lags.first < 1) lags.first = 1;
    far_pair_counts_in_lags(VectorColumns{buffer, 1, 1, L, 1}, every, nd, radii, 4, lags, far,
                            scratch, progress);
}

// Adds the sixteen terms C_m - pow(C_1, m) (m = 2..5 under four radii) of
// one subseries of L samples, from its far counts, to sums[i*4 + j].
void add_sweep_terms(double* sums, const SweepTables& tables, const std::int64_t* far,
                     std::int32_t L) {
    double C[kSweepCounts];
    for (std::int32_t m = 1; m <= kSweepDims; ++m)
        for (std::int32_t q = 0; q < 4; ++q)
            C[(m - 1) * 4 + q] = correlation_value(static_cast<std::int64_t>(L) - (m - 1), 1, m,
                                                   far[(m - 1) * 4 + q]);
    for (int i = 0; i < 4; ++i) {
        const std::int32_t m = tables.dims[i];
        for (int j = 0; j < 4; ++j) {
            const double term = C[(m - 1) * 4 + j] - libm_pow(C[j], static_cast<double>(m));
            sums[i * 4 + j] = sums[i * 4 + j] + term;
        }
    }
}

// The row of delay t from the sums of its subseries, into *mean, *spread
// and *corrected.
void store_sweep_sums(const SweepTables& tables, const double* sums, std::int32_t t,
                      double* mean, double* spread, double* corrected) {
    double S[4 * 4];
    for (int k = 0; k < 16; ++k) S[k] = sums[k] / static_cast<double>(t);
    store_sweep_row(tables, S, 1, mean, spread, corrected);
}

}  // namespace

namespace {

// Subseries of at most one sample: C_m = C_1 = 0 and 0 - pow(0, m) is +0
// for m >= 1, so the sum stays +0 and so does S.
bool statistic_is_zero(std::int32_t m, std::int32_t L) { return L <= 1 && m >= 1; }

// Dimensions counted for a subseries of L samples: 1 and m, or only 1
// (for m <= 0, no coordinates, C_m is fixed by the sizes alone).
std::int32_t statistic_dims_counted(std::int32_t m, std::int32_t L) {
    return m >= 2 && L - m + 1 > 1 ? 2 : 1;
}

// Copies subseries s of delay t (L samples) into buffer and adds its far
// counts of dimensions 1 and m over the lags in `lags` to far[0], far[1].
void count_statistic_subseries(std::int64_t* far, std::int32_t m, const double* x,
                               std::int32_t L, double r, std::int32_t t, std::int32_t s,
                               LagRange lags, double* buffer, PairCountScratch& scratch,
                               ProgressSpan progress) {
    const std::int32_t dims[2] = {1, m};
    for (std::int32_t j = 0; j < L; ++j) buffer[j] = x[s + static_cast<std::int64_t>(j) * t];
    if (lags.first < 1) lags.first = 1;  // window 1
    far_pair_counts_in_lags(VectorColumns{buffer, 1, 1, L, 1}, dims,
                            statistic_dims_counted(m, L), &r, 1, lags, far, scratch, progress);
}

// C_m - pow(C_1, m) of one subseries of L samples from its far counts of
// dimensions 1 and m.
double statistic_term(std::int64_t far_1, std::int64_t far_m, std::int32_t m, std::int32_t L) {
    const std::int32_t counted = statistic_dims_counted(m, L);
    const double C1 = correlation_value(L, 1, 1, far_1);
    const double Cm =
        m == 1 ? C1
               : correlation_value(delay_vector_count(L, 1, m), 1, m, counted == 2 ? far_m : 0);
    return Cm - libm_pow(C1, static_cast<double>(m));
}

}  // namespace

double cc_statistic(std::int32_t m, const double* x, std::int32_t N, double r,
                    std::int32_t t) {
    if (t < 1) return not_a_number();
    const std::int32_t L = (N < 0 ? 0 : N) / t;
    if (statistic_is_zero(m, L)) return 0.0;
    std::int64_t far[2];
    double* buffer = work_doubles(L);
    PairCountScratch scratch;
    const double per_subseries = subset_units(L, statistic_dims_counted(m, L));
    PollPacer pacer(per_subseries * t);
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        far[0] = far[1] = 0;
        count_statistic_subseries(far, m, x, L, r, t, s, LagRange{1, kEveryLag}, buffer,
                                  scratch, pacer.next_span(per_subseries));
        pacer.advance(per_subseries);
        const double term = statistic_term(far[0], far[1], m, L);
        sum = sum + term;
    }
    release_pair_count_scratch(scratch);
    work_free(buffer);
    return sum / static_cast<double>(t);
}

std::int64_t cc_statistic_count_length(std::int32_t N, std::int32_t t) {
    // Subseries (or subsets) of at most one element hold no pair.
    const std::int32_t L = t < 1 ? 0 : (N < 0 ? 0 : N) / t;
    return L > 1 ? 2 * static_cast<std::int64_t>(t) : 0;
}

void cc_statistic_far_counts(std::int64_t* far, std::int32_t m, const double* x,
                             std::int32_t N, double r, std::int32_t t, LagRange lags) {
    const std::int64_t length = cc_statistic_count_length(N, t);
    for (std::int64_t i = 0; i < length; ++i) far[i] = 0;
    if (length == 0) return;
    const std::int32_t L = N / t;
    double* buffer = work_doubles(L);
    PairCountScratch scratch;
    const double per_subseries = subset_units(L, statistic_dims_counted(m, L));
    PollPacer pacer(per_subseries * t);
    for (std::int32_t s = 0; s < t; ++s) {
        count_statistic_subseries(far + 2 * static_cast<std::int64_t>(s), m, x, L, r, t, s, lags,
                                  buffer, scratch, pacer.next_span(per_subseries));
        pacer.advance(per_subseries);
    }
    release_pair_count_scratch(scratch);
    work_free(buffer);
}

double cc_statistic_from_far_counts(const std::int64_t* far, std::int32_t m, std::int32_t N,
                                    std::int32_t t) {
    if (t < 1) return not_a_number();
    const std::int32_t L = (N < 0 ? 0 : N) / t;
    if (statistic_is_zero(m, L)) return 0.0;
    // Without pairs (L <= 1, m <= 0 here) every count is 0 and none is held.
    const bool held = L > 1;
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) {
        const std::int64_t at = 2 * static_cast<std::int64_t>(s);
        const double term = statistic_term(held ? far[at] : 0, held ? far[at + 1] : 0, m, L);
        sum = sum + term;
    }
    return sum / static_cast<double>(t);
}

void cc_sweep(double* mean_out, double* spread_out, double* corrected_out,
              const double* x, std::int32_t N, std::int32_t T) {
    const SweepTables tables = obtain_sweep_tables(population_deviation(x, N));
    std::int64_t far[kSweepCounts];
    double sums[4 * 4];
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
            for (std::int64_t& f : far) f = 0;
            count_sweep_subseries(far, x, L, tables.radii, t, s, LagRange{1, kEveryLag}, buffer,
                                  scratch, pacer.next_span(per_subseries));
            pacer.advance(per_subseries);
            add_sweep_terms(sums, tables, far, L);
        }
        store_sweep_sums(tables, sums, t, mean_out + (t - 1), spread_out + (t - 1),
                         corrected_out + (t - 1));
    }
    release_pair_count_scratch(scratch);
    work_free(buffer);
    release_sweep_tables(tables);
}

std::int64_t cc_sweep_count_length(std::int32_t N, std::int32_t t) {
    const std::int32_t L = t < 1 ? 0 : (N < 0 ? 0 : N) / t;
    return L > 1 ? static_cast<std::int64_t>(kSweepCounts) * t : 0;
}

void cc_sweep_far_counts(std::int64_t* far, const double* x, std::int32_t N, std::int32_t t,
                         LagRange lags) {
    const std::int64_t length = cc_sweep_count_length(N, t);
    for (std::int64_t i = 0; i < length; ++i) far[i] = 0;
    if (length == 0) return;
    const std::int32_t L = N / t;
    const SweepTables tables = obtain_sweep_tables(population_deviation(x, N));
    double* buffer = work_doubles(L);
    PairCountScratch scratch;
    const double per_subseries = subset_units(L, 5);
    PollPacer pacer(per_subseries * t);
    for (std::int32_t s = 0; s < t; ++s) {
        count_sweep_subseries(far + static_cast<std::int64_t>(kSweepCounts) * s, x, L,
                              tables.radii, t, s, lags, buffer, scratch,
                              pacer.next_span(per_subseries));
        pacer.advance(per_subseries);
    }
    release_pair_count_scratch(scratch);
    work_free(buffer);
    release_sweep_tables(tables);
}

void cc_sweep_row_from_far_counts(double* row, const std::int64_t* far, std::int32_t N,
                                  std::int32_t t) {
    // The radii are not read here: only the dimensions and the buffer.
    const SweepTables tables = obtain_sweep_tables(0.0);
    double sums[4 * 4];
    for (double& v : sums) v = 0.0;
    const std::int32_t L = (N < 0 ? 0 : N) / t;
    for (std::int32_t s = 0; L > 1 && s < t; ++s)
        add_sweep_terms(sums, tables, far + static_cast<std::int64_t>(kSweepCounts) * s, L);
    store_sweep_sums(tables, sums, t, row, row + 1, row + 2);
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

// Far counts of the t interleaved subsets of vectors whose coordinate j of
// vector a is at base[j*col_step + a*row_step], M of them, counting the
// first `counted` coordinates (m, or 1 when all coordinates coincide), over
// the lags in `lags` (at least w): far[s] for subset s (for t = 1 the one
// set of all vectors). Each subset is copied column by column into a
// buffer (L * counted doubles) unless t = 1 and the columns are already
// contiguous. Adds to far; requires some subset to hold a pair.
void add_subset_far_counts(std::int64_t* far, const double* base, std::int64_t col_step,
                           std::int64_t row_step, std::int32_t M, std::int32_t counted,
                           double r, std::int32_t w, std::int32_t t, LagRange lags,
                           PairCountScratch& scratch, ProgressSpan progress) {
    if (lags.first < w) lags.first = w;
    if (t == 1 && row_step == 1) {
        if (!correlation_set_empty(M, w))
            far_pair_counts_in_lags(VectorColumns{base, col_step, 1, M, 0}, &counted, 1, &r, 1,
                                    lags, far, scratch, progress);
        return;
    }
    const std::int32_t L = (M < 0 ? 0 : M) / t;
    if (correlation_set_empty(L, w)) return;
    double* buffer = work_doubles(static_cast<std::int64_t>(L) * counted);
    const double per_subset = subset_units(L, counted);
    PollPacer pacer(per_subset * t, progress);
    for (std::int32_t s = 0; s < t; ++s) {
        for (std::int32_t j = 0; j < counted; ++j) {
            const double* from = base + j * col_step + s * row_step;
            double* to = buffer + static_cast<std::int64_t>(j) * L;
            const std::int64_t stride = static_cast<std::int64_t>(t) * row_step;
            for (std::int32_t e = 0; e < L; ++e) to[e] = from[e * stride];
        }
        far_pair_counts_in_lags(VectorColumns{buffer, L, 1, L, 0}, &counted, 1, &r, 1, lags,
                                far + s, scratch, pacer.next_span(per_subset));
        pacer.advance(per_subset);
    }
    work_free(buffer);
}

// The subset sum from the far counts of add_subset_far_counts: the subset
// correlation sums in ascending s, divided by t. For t = 1 this is 0.0 + C
// and C / 1.0, both exactly C (C is never -0), the correlation sum of all
// vectors.
double subset_sum_from_far(const std::int64_t* far, std::int32_t M, std::int32_t m,
                           std::int32_t w, std::int32_t t) {
    if (t == 1) return correlation_set_empty(M, w) ? 0.0 : correlation_value(M, w, m, far[0]);
    if (subsets_have_no_pair(M, w, t)) return 0.0;
    const std::int32_t L = (M < 0 ? 0 : M) / t;
    double sum = 0.0;
    for (std::int32_t s = 0; s < t; ++s) sum = sum + correlation_value(L, w, m, far[s]);
    return sum / static_cast<double>(t);
}

// The subset sum of M vectors of dimension m >= 1 (see add_subset_far_counts).
double subset_sum_counted(const double* base, std::int64_t col_step,
                          std::int64_t row_step, std::int32_t M, std::int32_t m,
                          std::int32_t counted, double r, std::int32_t w,
                          std::int32_t t, ProgressSpan progress = {}) {
    if (t != 1 && subsets_have_no_pair(M, w, t)) return 0.0;
    auto* far = static_cast<std::int64_t*>(
        work_calloc(static_cast<std::size_t>(t), sizeof(std::int64_t)));
    PairCountScratch scratch;
    add_subset_far_counts(far, base, col_step, row_step, M, counted, r, w, t,
                          LagRange{0, kEveryLag}, scratch, progress);
    release_pair_count_scratch(scratch);
    const double sum = subset_sum_from_far(far, M, m, w, t);
    work_free(far);
    return sum;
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

namespace {

// The two sums of the lagged statistic share the call's progress by their
// work: the delay vectors' first.
double lagged_share(std::int32_t N, std::int32_t M, std::int32_t m, std::int32_t counted,
                    std::int32_t t) {
    const double work_m = m <= 0 ? 0.0 : subset_units(M / t, counted) * t;
    const double work_1 = subset_units(N / t, 1) * t;
    return work_m + work_1 > 0.0 ? work_m / (work_m + work_1) : 0.0;
}

}  // namespace

double cc_statistic_lagged(const double* x, std::int32_t N, std::int32_t tau,
                           std::int32_t m, double r, std::int32_t t) {
    if (t < 1 || tau < 0) return not_a_number();
    if (N < 0) N = 0;
    const std::int32_t M = lagged_vector_count(N, tau, m);
    const std::int32_t counted = tau == 0 ? 1 : m;
    const double share_m = lagged_share(N, M, m, counted, t);
    // The delay vectors are read straight out of the series: coordinate j
    // of vector a is x[a + j*tau]. With tau = 0 all coordinates coincide.
    const double Cm =
        m <= 0 ? (subsets_have_no_pair(M, 1, t) ? 0.0 : coordinate_free_subset_sum())
               : subset_sum_counted(x, tau, 1, M, m, counted, r, 1, t, {0.0, share_m});
    const double C1 = subset_sum_counted(x, 0, 1, N, 1, 1, r, 1, t, {share_m, 1.0 - share_m});
    return Cm - libm_pow(C1, static_cast<double>(m));
}

void cc_statistic_lagged_far_counts(std::int64_t* far, const double* x, std::int32_t N,
                                    std::int32_t tau, std::int32_t m, double r, std::int32_t t,
                                    LagRange lags) {
    if (tau < 0) return;
    const std::int64_t length = cc_statistic_count_length(N, t);
    for (std::int64_t i = 0; i < length; ++i) far[i] = 0;
    if (length == 0) return;
    const std::int32_t M = lagged_vector_count(N, tau, m);
    PairCountScratch scratch;
    const std::int32_t counted = tau == 0 ? 1 : m;
    const double share_m = lagged_share(N, M, m, counted, t);
    if (m >= 1)
        add_subset_far_counts(far, x, tau, 1, M, counted, r, 1, t, lags, scratch,
                              {0.0, share_m});
    add_subset_far_counts(far + t, x, 0, 1, N, 1, r, 1, t, lags, scratch,
                          {share_m, 1.0 - share_m});
    release_pair_count_scratch(scratch);
}

double cc_statistic_lagged_from_far_counts(const std::int64_t* far, std::int32_t N,
                                           std::int32_t tau, std::int32_t m, std::int32_t t) {
    if (t < 1 || tau < 0) return not_a_number();
    if (N < 0) N = 0;
    const std::int32_t M = lagged_vector_count(N, tau, m);
    const double Cm =
        m <= 0 ? (subsets_have_no_pair(M, 1, t) ? 0.0 : coordinate_free_subset_sum())
               : subset_sum_from_far(far, M, m, 1, t);
    // The samples' counts, where any are held (none is read otherwise).
    const std::int64_t* samples = cc_statistic_count_length(N, t) > 0 ? far + t : nullptr;
    const double C1 = subset_sum_from_far(samples, N, 1, 1, t);
    return Cm - libm_pow(C1, static_cast<double>(m));
}

}  // namespace phasekit
