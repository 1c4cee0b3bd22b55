#include "random/deviates.h"

#include <cmath>
#include <cstring>

namespace phasekit {

CosSin eighth_turn_cos_sin(double t) {
    const double x = t * 0.7853981633974483;  // pi/4, rounded
    const double y = x * x;
    // Coefficients 1/n!, correctly rounded.
    double c = -1.5619206968586225e-16;  // 1/18!
    c = c * y + 4.779477332387385e-14;   // 1/16!
    c = c * y - 1.1470745597729725e-11;  // 1/14!
    c = c * y + 2.08767569878681e-09;    // 1/12!
    c = c * y - 2.755731922398589e-07;   // 1/10!
    c = c * y + 2.48015873015873e-05;    // 1/8!
    c = c * y - 0.001388888888888889;    // 1/6!
    c = c * y + 0.041666666666666664;    // 1/4!
    c = c * y - 0.5;
    c = c * y + 1.0;
    double s = 2.8114572543455206e-15;   // 1/17!
    s = s * y - 7.647163731819816e-13;   // 1/15!
    s = s * y + 1.6059043836821613e-10;  // 1/13!
    s = s * y - 2.505210838544172e-08;   // 1/11!
    s = s * y + 2.7557319223985893e-06;  // 1/9!
    s = s * y - 0.0001984126984126984;   // 1/7!
    s = s * y + 0.008333333333333333;    // 1/5!
    s = s * y - 0.16666666666666666;     // 1/3!
    return {c, x + (x * y) * s};
}

CosSin turn_cos_sin(int octant, double t, double complement) {
    // Even octants measure from their start, odd ones from their end, so
    // the kernel always sees an angle in [0, pi/4].
    const CosSin a = eighth_turn_cos_sin((octant & 1) ? complement : t);
    switch (octant) {
        case 0: return {a.cos, a.sin};
        case 1: return {a.sin, a.cos};
        case 2: return {-a.sin, a.cos};
        case 3: return {-a.cos, a.sin};
        case 4: return {-a.cos, -a.sin};
        case 5: return {-a.sin, -a.cos};
        case 6: return {a.sin, -a.cos};
        default: return {a.cos, -a.sin};
    }
}

CosSin root_of_unity(std::int64_t k, std::int64_t n) {
    const std::int64_t eighths = 8 * k;
    const int octant = static_cast<int>(eighths / n);
    const std::int64_t r = eighths - octant * n;
    return turn_cos_sin(octant, static_cast<double>(r) / static_cast<double>(n),
                        static_cast<double>(n - r) / static_cast<double>(n));
}

CosSin random_turn(CounterRandom& random) {
    // 8u and its fraction are exact (u is a multiple of 2^-53), and so is
    // the fraction's complement.
    const double eighths = 8.0 * random.next_unit();
    const int octant = static_cast<int>(eighths);
    const double t = eighths - octant;
    return turn_cos_sin(octant, t, 1.0 - t);
}

double own_log(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    int exponent = static_cast<int>((bits >> 52) & 0x7ff);
    if (exponent == 0) {  // subnormal: scale into the normal range first
        v *= 0x1p54;
        std::memcpy(&bits, &v, sizeof bits);
        exponent = static_cast<int>((bits >> 52) & 0x7ff) - 54;
    }
    exponent -= 1023;
    // m in [1, 2), then into [sqrt(1/2), sqrt(2)).
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        exponent += 1;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double y = s * s;
    double p = 2.0 / 25.0;
    p = p * y + 2.0 / 23.0;
    p = p * y + 2.0 / 21.0;
    p = p * y + 2.0 / 19.0;
    p = p * y + 2.0 / 17.0;
    p = p * y + 2.0 / 15.0;
    p = p * y + 2.0 / 13.0;
    p = p * y + 2.0 / 11.0;
    p = p * y + 2.0 / 9.0;
    p = p * y + 2.0 / 7.0;
    p = p * y + 2.0 / 5.0;
    p = p * y + 2.0 / 3.0;
    const double log_m = 2.0 * s + (s * y) * p;
    // log 2 = 0x1.62e42fefa3800p-1 + 0x1.ef35793c76730p-45 (the high part
    // has 43 bits, so e times it is exact).
    const double e = exponent;
    return e * 0x1.62e42fefa3800p-1 + (log_m + e * 0x1.ef35793c76730p-45);
}

double next_gaussian(CounterRandom& random) {
    for (;;) {
        const double a = 2.0 * random.next_unit() - 1.0;
        const double b = 2.0 * random.next_unit() - 1.0;
        const double q = a * a + b * b;
        if (q > 0.0 && q < 1.0) return a * std::sqrt(-2.0 * own_log(q) / q);
    }
}

}  // namespace phasekit
