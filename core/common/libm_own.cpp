// The project's own cos, pow, log and exp, for targets whose C library is not
// accurate enough (MinGW's static cos loses all accuracy for large
// arguments). Each result is within one unit in the last place of the
// exact value for every finite argument; the same bits on every machine,
// since only IEEE double operations in a fixed order are used: no tables
// of function values, no FMA (products are made exact with Dekker's split),
// no extended precision, no calls into any library.
//
// Building blocks:
//   - double-double numbers (hi + lo, |lo| <= ulp(hi)) with Knuth's
//     two-sum and Dekker's two-product as error-free transformations;
//   - cos: reduction modulo pi/2 by the Payne-Hanek method with the bits
//     of 2/pi held as integers (exact for every double, including the
//     worst cases near multiples of pi/2, which need about 61 bits beyond
//     the leading ones), then Taylor kernels of sin and cos on
//     |r| <= pi/4 with the leading terms in double-double;
//   - log: x = 2^e * m with m in [sqrt(1/2), sqrt(2)), log m = 2 atanh(s),
//     s = (m - 1) / (m + 1), series in s^2 evaluated in double-double;
//   - pow: exp(y * log|x|) with log|x| in double-double (relative error
//     about 2^-70, enough for |y log|x|| up to the overflow threshold),
//     exp by k ln 2 + r, |r| <= ln(2)/2, and a Taylor kernel;
//   - exp: the same exp kernel on x itself.
// The Taylor coefficients are 1/n! and 1/(2k+1) rounded to double; on the
// reduced ranges the truncated series are below 2^-60 relative.
#include "libm.h"

#include <cstdint>
#include <cstring>

namespace phasekit {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

u64 bits_of(double x) {
    u64 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(u64 b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// 2^k for k in the normal exponent range.
double power_of_two(int k) { return from_bits(static_cast<u64>(1023 + k) << 52); }

// x * 2^k for any k, in at most three exact steps and one final rounding.
double scale(double x, int k) {
    while (k > 1000) {
        x = x * power_of_two(1000);
        k -= 1000;
    }
    while (k < -1000) {
        x = x * power_of_two(-1000);
        k += 1000;
    }
    return x * power_of_two(k);
}

const double kNaN = from_bits(0x7ff8000000000000ull);
const double kInf = from_bits(0x7ff0000000000000ull);

// --- double-double arithmetic ------------------------------------------------

struct DD {
    double hi, lo;
};

// s + e == a + b exactly (Knuth).
DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// Same, when |a| >= |b| or a == 0 (Dekker).
DD fast_two_sum(double a, double b) {
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

// Veltkamp's split: a == hi + lo, each with at most 26 significant bits.
void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// p + e == a * b exactly (Dekker), barring overflow and underflow.
DD two_product(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double e = (((ah * bh) - p) + (ah * bl) + (al * bh)) + (al * bl);
    return {p, e};
}

DD dd_add(DD a, DD b) {
    const DD s = two_sum(a.hi, b.hi);
    return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

DD dd_mul(DD a, DD b) {
    const DD p = two_product(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + ((a.hi * b.lo) + (a.lo * b.hi)));
}

DD dd_mul(DD a, double b) {
    const DD p = two_product(a.hi, b);
    return fast_two_sum(p.hi, p.lo + (a.lo * b));
}

// --- cos ---------------------------------------------------------------------

// The bits of 2/pi after the binary point, 64 to a word, most significant
// first: enough for the reduction of the largest double (bit 1161).
constexpr u64 kTwoOverPi[20] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D};

constexpr DD kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;  // below pi/4

// 64 bits of 2/pi starting at bit `first` (bit 1 is the first after the point).
u64 two_over_pi_bits(int first) {
    const int word = (first - 1) / 64;
    const int offset = (first - 1) % 64;
    if (offset == 0) return kTwoOverPi[word];
    return (kTwoOverPi[word] << offset) | (kTwoOverPi[word + 1] >> (64 - offset));
}

// 64 bits of the 256-bit number p[3]:p[2]:p[1]:p[0] starting at bit `low`.
u64 bits_at(const u64 p[4], int low) {
    const int word = low / 64;
    const int offset = low % 64;
    const u64 below = word < 4 ? p[word] : 0;
    const u64 above = word + 1 < 4 ? p[word + 1] : 0;
    if (offset == 0) return below;
    return (below >> offset) | (above << (64 - offset));
}

struct Reduced {
    int quadrant;  // n mod 4
    DD r;          // x - n pi/2, |r| <= pi/4
};

// x = n pi/2 + r for finite x > pi/4. x = m 2^e with m a 53-bit integer;
// x 2/pi = m sum b_i 2^(e-i). Bits with e - i >= 2 add multiples of 4 to
// n and are skipped; the next 192 bits give the two quadrant bits and the
// fraction to within m 2^(e - first - 191) < 2^-137.
Reduced reduce_half_pi(double x) {
    const u64 b = bits_of(x);
    const int e = static_cast<int>(b >> 52) - 1075;
    const u64 m = (b & 0x000fffffffffffffull) | 0x0010000000000000ull;
    const int first = e >= 2 ? e - 1 : 1;
    const int point = first + 191 - e;  // fraction bits of the product
    const u64 s0 = two_over_pi_bits(first);
    const u64 s1 = two_over_pi_bits(first + 64);
    const u64 s2 = two_over_pi_bits(first + 128);

    u64 p[4];
    u128 t = static_cast<u128>(m) * s2;
    p[0] = static_cast<u64>(t);
    t = static_cast<u128>(m) * s1 + (t >> 64);
    p[1] = static_cast<u64>(t);
    t = static_cast<u128>(m) * s0 + (t >> 64);
    p[2] = static_cast<u64>(t);
    p[3] = static_cast<u64>(t >> 64);

    int quadrant = static_cast<int>(bits_at(p, point) & 3);
    u128 fraction = (static_cast<u128>(bits_at(p, point - 64)) << 64) | bits_at(p, point - 128);
    bool negative = false;
    if (fraction >> 127) {  // fraction >= 1/2: round n up, r < 0
        fraction = -fraction;
        quadrant = (quadrant + 1) & 3;
        negative = true;
    }
    // |fraction| 2^-128 as a double-double: the leading 53 bits exactly,
    // the next 64 rounded.
    const u64 top = static_cast<u64>(fraction >> 64);
    const int zeros = top != 0 ? __builtin_clzll(top)
                               : 64 + __builtin_clzll(static_cast<u64>(fraction));
    fraction <<= zeros;
    const double lead = static_cast<double>(static_cast<u64>(fraction >> 75)) *
                        power_of_two(75 - 128 - zeros);
    const double rest = static_cast<double>(static_cast<u64>(fraction >> 11)) *  // bits 11..74
                        power_of_two(11 - 128 - zeros);
    const DD f = fast_two_sum(lead, rest);
    DD r = dd_mul(f, kHalfPi);
    if (negative) r = {-r.hi, -r.lo};
    return {quadrant, r};
}

// cos(a + b), |a| <= pi/4, |b| <= ulp(a).
// cos a = 1 - a^2/2 + a^4/4! - ... + a^16/16! - a^18/18!; the step
// 1 - a^2/2 is exact in double-double, and cos(a + b) = cos a - b sin a.
double cos_kernel(double a, double b) {
    const DD z = two_product(a, a);
    const double w = z.hi;
    const double tail =
        (w * w) *
        (0x1.5555555555555p-5 +
         w * (-0x1.6c16c16c16c17p-10 +
              w * (0x1.a01a01a01a01ap-16 +
                   w * (-0x1.27e4fb7789f5cp-22 +
                        w * (0x1.1eed8eff8d898p-29 +
                             w * (-0x1.93974a8c07c9dp-37 +
                                  w * (0x1.ae7f3e733b81fp-45 - w * 0x1.6827863b97d97p-53)))))));
    const DD one_minus = two_sum(1.0, -(0.5 * z.hi));
    const double sin_a = a * (1.0 - w * 0x1.5555555555555p-3);
    return one_minus.hi + (one_minus.lo + ((tail - 0.5 * z.lo) - b * sin_a));
}

// sin(a + b), |a| <= pi/4, |b| <= ulp(a).
// sin a = a - a^3/3! + a^5/5! - ... + a^17/17!, the a^3 term in
// double-double; sin(a + b) = sin a + b cos a.
double sin_kernel(double a, double b) {
    const DD z = two_product(a, a);
    const double w = z.hi;
    const DD cube = dd_mul(z, a);
    const DD third_term = dd_mul(cube, DD{-0x1.5555555555555p-3, -0x1.5555555555555p-57});
    const double tail =
        (cube.hi * w) *
        (0x1.1111111111111p-7 +
         w * (-0x1.a01a01a01a01ap-13 +
              w * (0x1.71de3a556c734p-19 +
                   w * (-0x1.ae64567f544e4p-26 +
                        w * (0x1.6124613a86d09p-33 +
                             w * (-0x1.ae7f3e733b81fp-41 + w * 0x1.952c77030ad4ap-49))))));
    const DD lead = two_sum(a, third_term.hi);
    return lead.hi + (lead.lo + ((third_term.lo + tail) + b * (1.0 - 0.5 * w)));
}

double cosine(double x) {
    const u64 magnitude = bits_of(x) & 0x7fffffffffffffffull;
    if (magnitude >= 0x7ff0000000000000ull) return x - x;  // NaN for NaN and infinities
    const double ax = from_bits(magnitude);
    if (ax <= kQuarterPi) return cos_kernel(ax, 0.0);
    const Reduced red = reduce_half_pi(ax);
    switch (red.quadrant) {
        case 0: return cos_kernel(red.r.hi, red.r.lo);
        case 1: return -sin_kernel(red.r.hi, red.r.lo);
        case 2: return -cos_kernel(red.r.hi, red.r.lo);
        default: return sin_kernel(red.r.hi, red.r.lo);
    }
}

// --- log ---------------------------------------------------------------------

// ln 2 = kLn2Hi + kLn2Lo to about 2^-102; kLn2Hi has 42 significant bits,
// so k * kLn2Hi is exact for |k| < 2^11.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;

// log x as a double-double for finite x > 0, relative error about 2^-70.
DD log_dd(double x) {
    u64 b = bits_of(x);
    int e = 0;
    if (b < 0x0010000000000000ull) {  // subnormal
        x = x * power_of_two(54);
        b = bits_of(x);
        e = -54;
    }
    e += static_cast<int>(b >> 52) - 1023;
    u64 mantissa = (b & 0x000fffffffffffffull) | 0x3ff0000000000000ull;  // m in [1, 2)
    if (mantissa > 0x3ff6a09e667f3bcdull) {  // m > sqrt(2): use m / 2
        mantissa -= 0x0010000000000000ull;
        e += 1;
    }
    const double m = from_bits(mantissa);
    const double f = m - 1.0;  // exact (Sterbenz)
    // s = f / (1 + m) in double-double.
    const DD d = two_sum(1.0, m);
    const double s_hi = f / d.hi;
    const DD q = two_product(s_hi, d.hi);
    const double s_lo = (((f - q.hi) - q.lo) - s_hi * d.lo) / d.hi;
    const DD s = fast_two_sum(s_hi, s_lo);

    // log m = 2s (1 + u/3 + u^2/5 + ... + u^12/25), u = s^2 <= 0.0295.
    const DD u = dd_mul(s, s);
    const double v = u.hi;
    const double beyond =
        v * (0x1.2492492492492p-3 +
             v * (0x1.c71c71c71c71cp-4 +
                  v * (0x1.745d1745d1746p-4 +
                       v * (0x1.3b13b13b13b14p-4 +
                            v * (0x1.1111111111111p-4 +
                                 v * (0x1.e1e1e1e1e1e1ep-5 +
                                      v * (0x1.af286bca1af28p-5 +
                                           v * (0x1.8618618618618p-5 +
                                                v * (0x1.642c8590b2164p-5 +
                                                     v * 0x1.47ae147ae147bp-5)))))))));
    DD series = dd_add(DD{0x1.999999999999ap-3, -0x1.999999999999ap-57}, DD{beyond, 0.0});
    series = dd_add(DD{0x1.5555555555555p-2, 0x1.5555555555555p-56}, dd_mul(series, u));
    series = dd_mul(series, u);
    const DD twice_s = {2.0 * s.hi, 2.0 * s.lo};
    const DD log_m = dd_add(twice_s, dd_mul(twice_s, series));
    const double k = static_cast<double>(e);
    return dd_add(DD{k * kLn2Hi, k * kLn2Lo}, log_m);
}

double logarithm(double x) {
    if (x != x) return x + x;
    if (x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (x == kInf) return x;
    const DD l = log_dd(x);
    return l.hi + l.lo;
}

// --- pow ---------------------------------------------------------------------

constexpr double kInvLn2 = 0x1.71547652b82fep+0;

// exp(y) for a double-double y with |y.hi| <= 1100 ln 2 (below and above
// that the result is 0 or infinite). y = k ln 2 + r, |r| <= ln(2)/2 + tiny;
// exp r = 1 + r + r^2/2 + r^3 (1/3! + ... + r^12/15!).
double exp_dd(DD y) {
    if (y.hi > 1025.0 * 0x1.62e42fefa39efp-1) return kInf;
    if (y.hi < -1080.0 * 0x1.62e42fefa39efp-1) return 0.0;
    const double shifter = 0x1.8p52;
    const double kd = (y.hi * kInvLn2 + shifter) - shifter;  // nearest integer
    const int k = static_cast<int>(kd);
    const double r_hi = y.hi - kd * kLn2Hi;  // exact: kd * kLn2Hi is exact and near y.hi
    const DD r = two_sum(r_hi, y.lo - kd * kLn2Lo);
    const double a = r.hi;
    const DD sq = two_product(a, a);
    const double tail =
        (a * sq.hi) *
        (0x1.5555555555555p-3 +
         a * (0x1.5555555555555p-5 +
              a * (0x1.1111111111111p-7 +
                   a * (0x1.6c16c16c16c17p-10 +
                        a * (0x1.a01a01a01a01ap-13 +
                             a * (0x1.a01a01a01a01ap-16 +
                                  a * (0x1.71de3a556c734p-19 +
                                       a * (0x1.27e4fb7789f5cp-22 +
                                            a * (0x1.ae64567f544e4p-26 +
                                                 a * (0x1.1eed8eff8d898p-29 +
                                                      a * (0x1.6124613a86d09p-33 +
                                                           a * (0x1.93974a8c07c9dp-37 +
                                                                a * 0x1.ae7f3e733b81fp-41))))))))))));
    const DD lead = dd_add(two_sum(1.0, a), DD{0.5 * sq.hi, 0.5 * sq.lo});
    // exp(a + b) = exp(a) (1 + b) with b = r.lo.
    const DD e = fast_two_sum(lead.hi, lead.lo + (tail + (r.lo + a * r.lo)));
    return scale(e.hi, k);
}

// 0 for a non-integer, 1 for an odd integer, 2 for an even integer.
int integer_kind(double y) {
    const u64 b = bits_of(y) & 0x7fffffffffffffffull;
    const int exponent = static_cast<int>(b >> 52) - 1023;
    if (exponent >= 53) return 2;  // all such doubles are even integers
    if (exponent < 0) return b == 0 ? 2 : 0;
    const u64 mantissa = (b & 0x000fffffffffffffull) | 0x0010000000000000ull;
    const int fraction_bits = 52 - exponent;
    if (fraction_bits > 0 && (mantissa & ((u64{1} << fraction_bits) - 1)) != 0) return 0;
    return ((mantissa >> fraction_bits) & 1) != 0 ? 1 : 2;
}

// The special values follow C99 Annex F (pow).
double power(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (x != x || y != y) return x + y;
    const double ax = x < 0.0 ? -x : x;
    if (y == kInf || y == -kInf) {
        if (ax == 1.0) return 1.0;
        return (ax < 1.0) == (y > 0.0) ? 0.0 : kInf;
    }
    const int kind = integer_kind(y);
    const bool odd = kind == 1;
    if (x == 0.0) {
        if (y < 0.0) return odd ? 1.0 / x : kInf;
        return odd ? x : 0.0;
    }
    if (ax == kInf) {
        const double magnitude = y < 0.0 ? 0.0 : kInf;
        return x < 0.0 && odd ? -magnitude : magnitude;
    }
    if (x < 0.0 && kind == 0) return kNaN;
    const bool flip = x < 0.0 && odd;
    double result;
    if (ax == 1.0) {  // x == -1 with an integer y
        result = 1.0;
    } else if (y > 0x1p64 || y < -0x1p64) {
        // |log ax| >= 2^-54 for ax != 1, so |y log ax| > 2^10.
        result = (ax < 1.0) == (y > 0.0) ? 0.0 : kInf;
    } else {
        const DD l = log_dd(ax);
        result = exp_dd(dd_mul(l, y));
    }
    return flip ? -result : result;
}

double exponential(double x) {
    if (x != x) return x + x;
    if (x == kInf) return kInf;
    if (x == -kInf) return 0.0;
    return exp_dd(DD{x, 0.0});
}

}  // namespace

double libm_cos(double x) { return cosine(x); }
double libm_pow(double base, double exponent) { return power(base, exponent); }
double libm_log(double x) { return logarithm(x); }
double libm_exp(double x) { return exponential(x); }

}  // namespace phasekit
