// Average mutual information between a series and its lagged copy
// (Fraser & Swinney 1986), estimated with an equal-width histogram.
#pragma once

#include <cstdint>

#include "common/series.h"

namespace phasekit {

// I(tau), in bits, between x_i and x_{i+tau} for tau = 0 ... L, written to
// output[0 ... L] (nothing is written when L < 0).
//
// Range: min and max from one pass starting at x_0 that replaces the running
// value only by a strictly smaller (larger) one. Width D = (max - min) / B;
// edge e_k = (k + 1) * D + min, each edge formed on its own. The bin of v is
// the smallest k with v <= e_k, and B - 1 when there is none (the maximum
// when rounding leaves e_{B-1} below it, and every NaN).
//
// p_a = count_a / N over the whole series. For each lag the N - tau pairs
// (x_i, x_{i+tau}) are counted into cell (a, b), a the bin of x_i and b that
// of x_{i+tau}; P_ab = count_ab / (N - tau). Then, a outer and b inner,
//     I += (log(P_ab / (p_a * p_b)) / log(2.0)) * P_ab
// over the cells with P_ab > 0 and p_a * p_b != 0. A lag without pairs
// (tau >= N) gives 0.
//
// Requires B <= 46340, so that the B * B cells have 32-bit indices; for
// B < 1 there is no bin, and every output element is set to 0. An empty
// series gives zeros.
//
// Each bin is found once by a binary search over the stored edges and each
// lag's table is counted in integers; the result is the one of
// average_mutual_information_definition, bit for bit.
void average_mutual_information(double* output, Series series, std::int32_t L,
                                std::int32_t B);

// The definition (average_mutual_information_definition.cpp), step by step:
// a fresh zero-filled table of double counts per lag, and each value's bin
// found by scanning the edges from e_0 every time it is used. Same contract
// as above.
void average_mutual_information_definition(double* output, Series series, std::int32_t L,
                                           std::int32_t B);

}  // namespace phasekit
