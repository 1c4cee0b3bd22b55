// The C-C method of Kim, Eykholt & Salas (1999): the statistic
// S(m, N, r, t), its sweep over t, and the variant with a separate delay.
#pragma once

#include <cstdint>

namespace phasekit {

// S(m, N, r, t) = (1/t) * sum over the t interleaved subseries s of
// (C_m(s) - C_1(s)^m), each subseries x[s], x[s+t], ..., of L = N / t
// samples, C the correlation sum with delay 1 and window 1, the power from
// the C library (pow(C_1, (double)m)), the terms summed in ascending s from
// 0.0 and the sum divided by t. Requires t >= 1 (t < 1 gives NaN).
double cc_statistic(std::int32_t m, const double* x, std::int32_t N, double r,
                    std::int32_t t);

// Two-pass population standard deviation, sqrt(sum (x_i - mean)^2 / n).
double population_std(const double* x, std::int32_t n);

// Largest / smallest of a[0..n) keeping the first of equal values (a value
// replaces the held one only when strictly greater / less). n <= 0 reads
// nothing and gives NaN.
double max_of(const double* a, std::int32_t n);
double min_of(const double* a, std::int32_t n);

// For t = 1..T: with sigma the population deviation of x, h = sigma * 0.5 and
// radii h, h*2, h*3, h*4, the sixteen S(m, N, r_j, t) for m = 2..5 give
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
