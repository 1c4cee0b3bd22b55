// The C-C method of Kim, Eykholt & Salas (1999): the statistic
// S(m, N, r, t), its sweep over t, and the variant with a separate delay.
#pragma once

#include <cstdint>

#include "pairs/pair_counts.h"

namespace phasekit {

// S(m, N, r, t) = (1/t) * sum over the t interleaved subseries s of
// (C_m(s) - C_1(s)^m), each subseries x[s], x[s+t], ..., of L = N / t
// samples, C the correlation sum with delay 1 and window 1, the power from
// the C library (pow(C_1, (double)m)), the terms summed in ascending s from
// 0.0 and the sum divided by t. Requires t >= 1 (t < 1 gives NaN).
double cc_statistic(std::int32_t m, const double* x, std::int32_t N, double r,
                    std::int32_t t);

// Largest / smallest of a[0..n) keeping the first of equal values (a value
// replaces the held one only when strictly greater / less). n <= 0 reads
// nothing and gives NaN.
double max_of(const double* a, std::int32_t n);
double min_of(const double* a, std::int32_t n);

// For t = 1..T: with sigma the population deviation of x
// (population_deviation, common/moments.h), h = sigma * 0.5 and radii
// h, h*2, h*3, h*4, the sixteen S(m, N, r_j, t) for m = 2..5 give
//   mean_out[t-1]      = (sum of the sixteen, m-major) * 0.0625,
//   spread_out[t-1]    = (sum over m of max_j S - min_j S) * 0.25,
//   corrected_out[t-1] = |mean| + spread.
void cc_sweep(double* mean_out, double* spread_out, double* corrected_out,
              const double* x, std::int32_t N, std::int32_t T);

// Mean of the correlation sums of the t interleaved subsets of M row-major
// vectors of m coordinates (subset s: vectors s, s+t, ..., L = M / t of
// them), summed in ascending s and divided by t; for t = 1 the correlation
// sum of all vectors. Requires t >= 1 (t < 1 gives NaN).
double subset_correlation_sum(const double* vectors, std::int32_t m,
                              std::int32_t M, double r, std::int32_t w,
                              std::int32_t t);

// S = C_m - pow(C_1, (double)m), C_m the subset correlation sum (window 1,
// t subsets) of the M = N - (m-1)*tau delay vectors of x with delay tau,
// C_1 that of the samples of x. A series too short for one vector
// (M < 0) has no vector, so C_m = 0. Requires t >= 1 and tau >= 0
// (otherwise NaN).
double cc_statistic_lagged(const double* x, std::int32_t N, std::int32_t tau,
                           std::int32_t m, double r, std::int32_t t);

// The three statistics in parts. A part counts the far pairs (some
// coordinate difference above the radius) whose lag lies in `lags`, for
// every subseries or subset the statistic sums over; the counts of parts
// over any split of the lags add up, as integers, to those of the whole
// range [0, kEveryLag), and the *_from_far_counts routine turns those into
// the statistic with every floating-point step of the whole call, so the
// parts give its bits.
//
// cc_statistic: far[2s] and far[2s + 1] for subseries s < t (dimensions 1
// and m), cc_statistic_count_length(N, t) counts: 2t, or none when the
// subseries hold no pair (t < 1 or N / t <= 1), whatever t.
std::int64_t cc_statistic_count_length(std::int32_t N, std::int32_t t);
void cc_statistic_far_counts(std::int64_t* far, std::int32_t m, const double* x,
                             std::int32_t N, double r, std::int32_t t, LagRange lags);
double cc_statistic_from_far_counts(const std::int64_t* far, std::int32_t m, std::int32_t N,
                                    std::int32_t t);

// cc_sweep, one delay t at a time: far[20s + 4(m - 1) + j] for subseries
// s < t, dimension m = 1..5 and radius j, cc_sweep_count_length(N, t)
// counts (0 when the subseries hold no pair). The row is written to
// row[0 ... 2]: the elements t - 1 of S_mean, dS_mean and S_cor. The
// delays with no counts (t > N / 2) all have the same row: sums of +0,
// each divided by t.
std::int64_t cc_sweep_count_length(std::int32_t N, std::int32_t t);
void cc_sweep_far_counts(std::int64_t* far, const double* x, std::int32_t N, std::int32_t t,
                         LagRange lags);
void cc_sweep_row_from_far_counts(double* row, const std::int64_t* far, std::int32_t N,
                                  std::int32_t t);

// cc_statistic_lagged: far[s] for the t subsets of the delay vectors (C_m)
// and far[t + s] for those of the samples (C_1); as many counts as for
// cc_statistic (cc_statistic_count_length(N, t)), nothing written for
// tau < 0.
void cc_statistic_lagged_far_counts(std::int64_t* far, const double* x, std::int32_t N,
                                    std::int32_t tau, std::int32_t m, double r, std::int32_t t,
                                    LagRange lags);
double cc_statistic_lagged_from_far_counts(const std::int64_t* far, std::int32_t N,
                                           std::int32_t tau, std::int32_t m, std::int32_t t);

// The definitions of the four results above (cc_statistic_definition.cpp,
// cc_sweep_definition.cpp, cc_statistic_lagged_definition.cpp): every
// subseries or subset copied out and its correlation sums taken pair by
// pair. The routines above give the same bits by counting pairs in bulk.
double cc_statistic_definition(std::int32_t m, const double* x, std::int32_t N, double r,
                               std::int32_t t);
void cc_sweep_definition(double* mean_out, double* spread_out, double* corrected_out,
                         const double* x, std::int32_t N, std::int32_t T);
double subset_correlation_sum_definition(const double* vectors, std::int32_t m,
                                         std::int32_t M, double r, std::int32_t w,
                                         std::int32_t t);
double cc_statistic_lagged_definition(const double* x, std::int32_t N, std::int32_t tau,
                                      std::int32_t m, double r, std::int32_t t);

}  // namespace phasekit
