// Max-norm correlation sum over delay vectors (Grassberger & Procaccia 1983).
#pragma once

#include <cstdint>

namespace phasekit {

// Fraction of the pairs (a, b), 0 <= a, b < M, b - a >= w, of delay vectors
// v_i = (x[i], x[i+tau], ..., x[i+(m-1)tau]), M = N - (m-1)*tau, that lie in
// the closed max-norm ball of radius r: no coordinate differs by more than r
// (a NaN difference never makes a pair far). With F far pairs and
// P = (M - w)(M - w + 1) formed in 64 bits, the result is 1 - (2.0 / P) * F
// in that order; 0 when M <= 1 or M <= w. Requires tau >= 0, w >= 0.
double correlation_sum(const double* x, std::int32_t N, std::int32_t tau,
                       std::int32_t m, double r, std::int32_t w);

// Its definition (correlation_sum_definition.cpp), and the same over M
// vectors of m coordinates laid out row-major (coordinate k of vector i at
// i*m + k): every pair of vectors visited, coordinates compared one by one
// until one differs by more than r, the far pairs counted in a double.
double correlation_sum_definition(const double* x, std::int32_t N, std::int32_t tau,
                                  std::int32_t m, double r, std::int32_t w);
double correlation_sum_embedded_definition(const double* vectors, std::int32_t m,
                                           std::int32_t M, double r, std::int32_t w);

}  // namespace phasekit
