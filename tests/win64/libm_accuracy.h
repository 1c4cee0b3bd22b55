// Worst error, in units in the last place, of the project's own cos, pow,
// log and exp against libquadmath (113-bit arithmetic), over the argument
// ranges the plug-ins meet and beyond. Used by the host-free accuracy test
// and by the Windows check run under wine, so both measure the same
// arguments: the generator below is fixed (splitmix64), not the C++
// library's distributions. A divisor d > 1 measures 1/d of every range's
// arguments (the hard cases always), for a quick check; d = 1 is the full
// sample.
#pragma once

#include <quadmath.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/libm.h"

namespace phasekit::accuracy {

struct Worst {
    double ulps = 0.0;     // largest error seen
    double argument = 0.0;  // where (first argument)
    double exponent = 0.0;  // second argument (pow)
    std::size_t count = 0;  // arguments measured
};

class Bits {
  public:
    explicit Bits(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
    // Spread evenly over the exponents of [lo, hi) (lo > 0).
    double log_uniform(double lo, double hi) {
        const __float128 l = logq(lo), h = logq(hi);
        const double v = static_cast<double>(expq(l + (h - l) * static_cast<__float128>(unit())));
        return v < lo ? lo : (v >= hi ? lo : v);
    }

  private:
    std::uint64_t state_;
};

// The error of `value` against the exact `reference`, in ulps of the
// reference's binade (subnormal spacing below the normal range).
inline double ulp_error(double value, __float128 reference) {
    if (isnanq(reference)) return value != value ? 0.0 : 1e300;
    if (isinfq(reference)) return static_cast<__float128>(value) == reference ? 0.0 : 1e300;
    if (value != value) return 1e300;
    int exponent = 0;
    frexpq(reference, &exponent);  // |reference| in [2^(exponent-1), 2^exponent)
    int ulp_exponent = exponent - 53;
    if (ulp_exponent < -1074) ulp_exponent = -1074;
    const __float128 ulp = ldexpq(static_cast<__float128>(1.0), ulp_exponent);
    return static_cast<double>(fabsq(static_cast<__float128>(value) - reference) / ulp);
}

inline void record(Worst& worst, double error, double x, double y = 0.0) {
    ++worst.count;
    if (error > worst.ulps) {
        worst.ulps = error;
        worst.argument = x;
        worst.exponent = y;
    }
}

inline void measure_cos(Worst& w, double x) {
    record(w, ulp_error(libm_cos(x), cosq(static_cast<__float128>(x))), x);
}

inline void measure_log(Worst& w, double x) {
    record(w, ulp_error(libm_log(x), logq(static_cast<__float128>(x))), x);
}

inline void measure_exp(Worst& w, double x) {
    const __float128 exact = expq(static_cast<__float128>(x));
    const double value = libm_exp(x);
    if (isinfq(static_cast<__float128>(static_cast<double>(exact)))) {  // overflows
        record(w, isinfq(static_cast<__float128>(value)) ? 0.0 : 1e300, x);
    } else {
        record(w, ulp_error(value, exact), x);
    }
}

inline void measure_pow(Worst& w, double x, double y) {
    // powq's own error is far below a double ulp for these arguments.
    record(w, ulp_error(libm_pow(x, y), powq(static_cast<__float128>(x), static_cast<__float128>(y))),
           x, y);
}

// cos: small arguments, a phase growing by a fixed step up to 1e6 (as a
// Duffing trajectory's third column does), arguments spread up to the
// largest double, and the doubles nearest to multiples of pi/2.
inline Worst cos_worst(int divisor = 1) {
    Worst w;
    Bits bits(1);
    for (int i = 0; i < 100000 / divisor; ++i) measure_cos(w, (bits.unit() - 0.5) * 20.0);
    double phase = 0.0;
    for (int i = 0; i < 100000 / divisor; ++i) {
        phase += 10.000000000000002;  // rounded at each step, as an integrator does
        measure_cos(w, phase);
    }
    for (int i = 0; i < 60000 / divisor; ++i) measure_cos(w, bits.log_uniform(10.0, 1e6));
    for (int i = 0; i < 60000 / divisor; ++i) measure_cos(w, bits.log_uniform(1e6, 1.7e308));
    const __float128 half_pi = acosq(static_cast<__float128>(0.0));
    for (int k = 1; k <= 20000 / divisor; ++k) {
        const double near = static_cast<double>(half_pi * k * k);
        measure_cos(w, near);
    }
    const double hard[] = {0x1.6ac5b262ca1ffp+849,  // 6381956970095103 * 2^797
                           1e22, 0x1.fffffffffffffp+1023, 0x1.921fb54442d18p+0,
                           0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1, 0x1p-1074, 0.0};
    for (double x : hard) {
        measure_cos(w, x);
        measure_cos(w, -x);
    }
    return w;
}

// pow: bases in [0, 1] with small integer exponents (the C-C statistics
// raise a pair fraction to the embedding dimension), bases spread down to
// the subnormals, and a sample of general bases and exponents.
inline Worst pow_worst(int divisor = 1) {
    Worst w;
    Bits bits(2);
    for (int i = 0; i < 150000 / divisor; ++i) {
        const double base = bits.unit();
        measure_pow(w, base, static_cast<double>(1 + i % 20));
    }
    for (int i = 0; i < 100000 / divisor; ++i) {
        const double base = bits.log_uniform(1e-300, 1.0);
        measure_pow(w, base, static_cast<double>(1 + i % 12));
    }
    for (int i = 0; i < 50000 / divisor; ++i) {
        const double base = bits.log_uniform(1e-10, 1e10);
        const double exponent = (bits.unit() - 0.5) * 60.0;
        measure_pow(w, base, exponent);
    }
    for (int k = 1; k <= 1000 / divisor; ++k) {
        measure_pow(w, 1.0 - k * 0x1p-53, 1e15);  // near 1 with a large exponent
        measure_pow(w, 0.5, k);                   // exact results
        measure_pow(w, -1.5, k);                  // negative base, integer exponent
    }
    return w;
}

// log: (0, 1e6] evenly and by exponent, near 1, and the subnormals.
inline Worst log_worst(int divisor = 1) {
    Worst w;
    Bits bits(3);
    for (int i = 0; i < 100000 / divisor; ++i) {
        const double x = (1.0 - bits.unit()) * 1e6;  // (0, 1e6]
        measure_log(w, x);
    }
    for (int i = 0; i < 100000 / divisor; ++i) measure_log(w, bits.log_uniform(1e-300, 1e6));
    for (int i = 0; i < 60000 / divisor; ++i) measure_log(w, 1.0 + (bits.unit() - 0.5) * 0x1p-10);
    for (int k = 1; k <= 20000 / divisor; ++k) {
        measure_log(w, 1.0 + k * 0x1p-52);
        measure_log(w, 1.0 - k * 0x1p-53);
    }
    for (int i = 0; i < 10000 / divisor; ++i) measure_log(w, bits.log_uniform(0x1p-1074, 0x1p-1022));
    const double hard[] = {1e6, 2.0, 0.5, 0x1.6a09e667f3bcdp+0, 0x1.6a09e667f3bccp-1,
                           0x1p-1074, 0x1.fffffffffffffp+1023};
    for (double x : hard) measure_log(w, x);
    return w;
}

// exp: the estimators' arguments (-K tau / fs, a log headroom), the whole
// finite range of results, near 0, and the results near overflow and in
// the subnormals.
inline Worst exp_worst(int divisor = 1) {
    Worst w;
    Bits bits(4);
    for (int i = 0; i < 100000 / divisor; ++i) measure_exp(w, -bits.unit() * 20.0);
    for (int i = 0; i < 60000 / divisor; ++i) measure_exp(w, (bits.unit() - 0.5) * 80.0);
    for (int i = 0; i < 100000 / divisor; ++i) measure_exp(w, -745.0 + bits.unit() * 1454.0);
    for (int i = 0; i < 40000 / divisor; ++i) {
        const double x = bits.log_uniform(1e-300, 1.0);
        measure_exp(w, x);
        measure_exp(w, -x);
    }
    for (int i = 0; i < 10000 / divisor; ++i) {
        measure_exp(w, 709.0 + bits.unit() * 0.78);   // near the largest double
        measure_exp(w, -745.1 + bits.unit() * 37.0);  // subnormal results
    }
    const double hard[] = {0.0, -1.0, 1.0, 0x1.62e42fefa39efp+9, 0x1.62e42fefa39f0p+9,
                           -0x1.74910d52d3051p+9, -0x1.74910d52d3052p+9, 0x1p-1074, -0x1p-1074,
                           0x1p-54, -0x1p-54, 1e-300};
    for (double x : hard) measure_exp(w, x);
    return w;
}

inline std::string describe(const char* name, const Worst& w, bool two_arguments) {
    char text[200];
    if (two_arguments) {
        std::snprintf(text, sizeof text, "%s: worst error %.4f ulp over %zu arguments (at %a, %a)",
                      name, w.ulps, w.count, w.argument, w.exponent);
    } else {
        std::snprintf(text, sizeof text, "%s: worst error %.4f ulp over %zu arguments (at %a)",
                      name, w.ulps, w.count, w.argument);
    }
    return text;
}

}  // namespace phasekit::accuracy
