// Maximum-likelihood estimate of the Kolmogorov entropy from the divergence
// times of close pairs of delay vectors (Schouten, Takens & van den Bleek
// 1994).
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"
#include "pairs/pair_counts.h"

namespace phasekit {

// The message of the one error exit: "\n错误: bmax 取值太小!\n" in code
// page 936 (GBK), 22 bytes and the terminating NUL.
inline constexpr char ml_entropy_reserve_message[] =
    "\x0a"
    "\xb4\xed\xce\xf3"
    ": bmax "
    "\xc8\xa1\xd6\xb5\xcc\xab\xd0\xa1"
    "!\x0a";

// K for one embedding dimension m of the series y of n values.
//
// r = sum_i |y[i] - mu| / n with mu = sum_i y[i] / n, both sums in index
// order. Delay vectors v_p = (y[p], ..., y[p+m-1]), p < M = n - m + 1; only
// p < L = M - bmax take part. For p ascending and q = p + w ... L - 1
// ascending, the pair is close when no coordinate differs by more than r
// (a difference equal to r, or NaN, is within). A close pair is followed:
// d = 0, k = 0; while d <= r { k++; d = |y[p+m-1+k] - y[q+m-1+k]| }, and the
// divergence time k >= 1 is counted in h[k-1]. A walk that would read past
// y[n-1] ends the call through work_fail(ml_entropy_reserve_message).
//
// S0 = sum_j h[j], S1 = sum_j (j+1) * h[j] (j ascending, doubles; the
// counts and products are 64-bit integers), b = S1 / S0, t = 1 - 1/b and
// K = -((log(t) * fs) / tau). No close pair gives NaN; pairs that all part
// at the first step give +Inf.
//
// Domain: tau >= 1, 1 <= m <= n, bmax >= 0, w >= 0. For m < 1, bmax < 0 or
// w < 0 no pair is examined and the result is that of an empty histogram
// (NaN); y is never read outside [0, n).
//
// Each diagonal q - p = k is followed once, and the close pairs of a run of
// indices i with |y[i] - y[i+k]| <= r are counted together (see
// ml_entropy.cpp); the result, and whether the call fails, are those of
// ml_entropy_definition.
double ml_entropy(const double* y, std::int32_t n, std::int32_t fs, std::int32_t tau,
                  std::int32_t m, std::int32_t bmax, std::int32_t w);

// The definition (ml_entropy_definition.cpp): the pair scan and the walks
// step by step.
double ml_entropy_definition(const double* y, std::int32_t n, std::int32_t fs,
                             std::int32_t tau, std::int32_t m, std::int32_t bmax,
                             std::int32_t w);

// Length of the series thinned to every tau-th sample: n_s / tau
// (truncating); 0 when tau < 1 or n_s < 1.
std::int32_t thinned_length(std::int32_t n_s, std::int32_t tau);

// y[i] = s[i * tau] for i = 0 ... thinned_length(n_s, tau) - 1; the samples
// after index (n - 1) * tau are not used.
void thin_series(double* y, const double* s, std::int32_t n_s, std::int32_t tau);

// out[j] = ml_entropy(y, n, fs, tau, dims[j], bmax, w) for j = 0 ... n_m - 1
// in order, y the thinned copy of s (work_calloc, freed before returning).
// The pass over the diagonals does not depend on m and is made once for the
// whole list. A failure for entry j leaves out[0 ... j-1] written, as the
// loop would.
void ml_entropy_over_dimensions(double* out, const double* s, std::int32_t n_s,
                                std::int32_t fs, std::int32_t tau, const std::int32_t* dims,
                                std::int32_t n_m, std::int32_t bmax, std::int32_t w);

// ml_entropy_over_dimensions in parts, by diagonals q - p of the pair
// table. A part collects, for the diagonals in `diagonals` (and in
// w ... n - 1 - bmax, n the thinned length), the integer counts every
// dimension's histogram is made of, into ml_entropy_count_length(n_s, tau)
// counts: the number of runs of each length, and for each diagonal the
// record of its last run. Each diagonal is counted by the one part that
// holds it, so the counts of parts over any split of the diagonals add up
// to those of the whole range [0, kEveryLag); ml_entropy_from_run_counts
// turns those into the list (every floating-point step, and every failure,
// as in the whole call), so the parts give its bits.
std::int64_t ml_entropy_count_length(std::int32_t n_s, std::int32_t tau);
void ml_entropy_run_counts(std::int64_t* counts, const double* s, std::int32_t n_s,
                           std::int32_t tau, std::int32_t bmax, std::int32_t w,
                           LagRange diagonals);
// Whether ml_entropy_from_run_counts can read `counts` (as many as
// ml_entropy_count_length(n_s, tau)) within its own arrays: every record
// of a diagonal's last run (length lambda >= 1 ending beta >= 0 before the
// diagonal's end) fits the thinned series, lambda + beta <= n, as the
// counts of parts over disjoint diagonals always do.
bool ml_entropy_run_counts_readable(const std::int64_t* counts, std::int32_t n_s,
                                    std::int32_t tau);
void ml_entropy_from_run_counts(double* out, const std::int64_t* counts, const double* s,
                                std::int32_t n_s, std::int32_t fs, std::int32_t tau,
                                const std::int32_t* dims, std::int32_t n_m, std::int32_t bmax,
                                std::int32_t w);

// The entropy per step of each dims[j] (K of ml_entropy with fs = tau = 1)
// on the series y of n values, already thinned, with the radius r given
// (ml_entropy uses mean_absolute_deviation of y) instead of one of its own.
// Returns false, out left unspecified, where ml_entropy_over_dimensions
// would fail for some entry: a walk runs out of data. Polls within `span`.
bool ml_entropy_per_step(double* out, const double* y, std::int32_t n, double r,
                         const std::int32_t* dims, std::int32_t n_m, std::int32_t bmax,
                         std::int32_t w, ProgressSpan span);

// ml_entropy_per_step in parts, by diagonals, as ml_entropy_run_counts
// splits ml_entropy_over_dimensions: a part collects the counts
// (ml_entropy_per_step_count_length(n) of them) of the diagonals in
// `diagonals` of y with the radius r; the counts of parts over any split
// of the diagonals add up to those of the whole, from which
// ml_entropy_per_step_from_run_counts gives ml_entropy_per_step's result,
// its bits and its failure.
std::int64_t ml_entropy_per_step_count_length(std::int32_t n);
void ml_entropy_per_step_run_counts(std::int64_t* counts, const double* y, std::int32_t n,
                                    double r, std::int32_t bmax, std::int32_t w,
                                    LagRange diagonals, ProgressSpan span = {});
bool ml_entropy_per_step_from_run_counts(double* out, const std::int64_t* counts,
                                         std::int32_t n, double r, const std::int32_t* dims,
                                         std::int32_t n_m, std::int32_t bmax, std::int32_t w);

// The definition of the whole list: the thinned copy, then
// ml_entropy_definition for each entry in order.
void ml_entropy_over_dimensions_definition(double* out, const double* s, std::int32_t n_s,
                                           std::int32_t fs, std::int32_t tau,
                                           const std::int32_t* dims, std::int32_t n_m,
                                           std::int32_t bmax, std::int32_t w);

}  // namespace phasekit
