// The plain pair-by-pair definitions of the correlation sums and of the C-C
// statistics. Each visits every pair of vectors and compares coordinates one
// by one; they define the results bit for bit. The public routines
// (correlation_sum.h, cc_statistic.h) compute the same values by counting
// pairs in bulk and are tested against these.
#pragma once

#include <cstdint>

namespace phasekit {

double correlation_sum_reference(const double* x, std::int32_t N,
                                 std::int32_t tau, std::int32_t m, double r,
                                 std::int32_t w);

double correlation_sum_embedded_reference(const double* vectors,
                                          std::int32_t m, std::int32_t M,
                                          double r, std::int32_t w);

double cc_statistic_reference(std::int32_t m, const double* x, std::int32_t N,
                              double r, std::int32_t t);

void cc_sweep_reference(double* mean_out, double* spread_out,
                        double* corrected_out, const double* x, std::int32_t N,
                        std::int32_t T);

double subset_correlation_sum_reference(const double* vectors, std::int32_t m,
                                        std::int32_t M, double r,
                                        std::int32_t w, std::int32_t t);

double cc_statistic_lagged_reference(const double* x, std::int32_t N,
                                     std::int32_t tau, std::int32_t m,
                                     double r, std::int32_t t);

}  // namespace phasekit
