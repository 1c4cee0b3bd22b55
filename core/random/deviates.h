// Doubles from a CounterRandom that are the same bits on every host: the
// kernels below use only +, -, *, / and sqrt, each rounded on its own in a
// fixed order (no mathematics library), so no host's cos or log enters.
#pragma once

#include <cstdint>

#include "random/counter_random.h"

namespace phasekit {

// cos(pi/4 t) and sin(pi/4 t) for t in [0, 1]: Taylor polynomials of
// x = t * (pi/4) in Horner form, to x^18 and x^17 (truncation below
// 4e-20); within a few ulp.
struct CosSin {
    double cos;
    double sin;
};
CosSin eighth_turn_cos_sin(double t);

// cos and sin of 2 pi u for a turn u = (q + t) / 8, octant q in 0..7 and
// t in [0, 1) with its complement 1 - t given exactly (the caller forms
// both without rounding); by the symmetries of the octants.
CosSin turn_cos_sin(int octant, double t, double complement);

// cos and sin of 2 pi k / n, 0 <= k < n, n >= 1: the octant and its
// fraction r / n found in integers (8 k = q n + r), then turn_cos_sin.
CosSin root_of_unity(std::int64_t k, std::int64_t n);

// cos and sin of 2 pi u for the next unit draw u of `random`.
CosSin random_turn(CounterRandom& random);

// log(v) for finite v > 0: v = m 2^e with m in [sqrt(1/2), sqrt(2)),
// s = (m - 1) / (m + 1), log m = 2 (s + s^3/3 + ... + s^25/25) in Horner
// form, plus e log 2 in two parts; within a few ulp.
double own_log(double v);

// A standard normal deviate by Marsaglia's polar method (1964): unit draws
// u, v in [0, 1) mapped to a = 2u - 1, b = 2v - 1 until 0 < q = a^2 + b^2 < 1,
// then a * sqrt(-2 log(q) / q). The second deviate of each pair is left
// unused, so that each deviate is a function of the stream's counter
// alone.
double next_gaussian(CounterRandom& random);

}  // namespace phasekit
