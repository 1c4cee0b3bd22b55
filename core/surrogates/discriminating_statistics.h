// Statistics that tell a nonlinear process from its linear surrogates
// (Schreiber & Schmitz 1997, "Discrimination power of measures for
// nonlinearity in a time series", Phys. Rev. E 55, 5443). Each is a
// number of the whole series; the rank test (rank_test.h) compares the
// data's with its surrogates'. None of them calls the mathematics library.
#pragma once

#include <cstdint>

#include "neighbours/neighbour_bytes.h"
#include "pairs/pair_counts_bytes.h"

namespace phasekit {

// Time-reversal asymmetry at delay tau >= 1 (tau < n):
//     A = sum_i d_i^3 / (S sqrt(S)),  S = sum_i d_i^2,  d_i = x[i+tau] - x[i],
// both sums over i = 0 ... n-tau-1 in index order. A linear Gaussian
// process is reversible in time, so E[A] = 0 for it; NaN when S = 0.
// Dimensionless; the sign tells which way the series rises faster.
double time_reversal_asymmetry(const double* x, std::int32_t n, std::int32_t tau);

// Mean error of the locally constant predictor (Sugihara & May 1990;
// Schreiber & Schmitz 1997): the P = n - (m-1) tau - h delay vectors
// v_i = (x[i], x[i+tau], ..., x[i+(m-1)tau]) each find their nearest
// neighbour v_j (max norm, |i - j| >= w, distance > 0, as
// neighbours/nearest_neighbour.h defines it), and x[j+(m-1)tau+h]
// predicts x[i+(m-1)tau+h]. The result is
//     E = sqrt(sum e_i^2 / count) / sigma,
// e_i the prediction errors summed in index order over the points that
// have a neighbour, sigma the population standard deviation of x (mean
// and squares summed in index order): about sqrt(2) for independent
// samples, small for a predictable series. NaN when no point has a
// neighbour or sigma = 0. Requires tau, m, h >= 1, w >= 0 and P > w.
double prediction_error(const double* x, std::int32_t n, std::int32_t tau, std::int32_t m,
                        std::int32_t w, std::int32_t h);
double prediction_error_definition(const double* x, std::int32_t n, std::int32_t tau,
                                   std::int32_t m, std::int32_t w, std::int32_t h);

// The memory of prediction_error: the neighbour list and the search.
constexpr double prediction_error_bytes(std::int32_t n) { return nearest_neighbours_bytes(n); }

// The memory of correlation_sum_at: the pair counting's scratch.
constexpr double correlation_sum_at_bytes(std::int32_t n, std::int32_t m) {
    return far_pair_count_scratch_bytes(n, m, 1.0);
}

// The number of delay vectors prediction_error predicts from (may be
// negative for a short series).
std::int64_t prediction_points(std::int32_t n, std::int32_t tau, std::int32_t m, std::int32_t h);

// The correlation sum at radius r in the units of x: corrsum/correlation_sum.h
// (the fraction of the pairs of delay vectors at least w apart within max
// distance r). Requires tau >= 1, m >= 1, w >= 0, r >= 0 and
// M = n - (m-1) tau > w.
double correlation_sum_at(const double* x, std::int32_t n, std::int32_t tau, std::int32_t m,
                          double r, std::int32_t w);
double correlation_sum_at_definition(const double* x, std::int32_t n, std::int32_t tau,
                                     std::int32_t m, double r, std::int32_t w);

}  // namespace phasekit
