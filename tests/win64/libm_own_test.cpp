// The project's own cos, pow, log and exp (core/common/libm_own.cpp), compiled
// for this machine: accuracy against libquadmath, and the special values
// of C99 Annex F, which the C library here follows.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "libm_accuracy.h"

namespace phasekit::accuracy {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Same bits, or both NaN (a NaN's sign and payload are not specified).
::testing::AssertionResult SameValue(double got, double expected) {
    // Comparing bits tells -0.0 from 0.0, which == would accept as equal.
    if ((got != got && expected != expected) || bits(got) == bits(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << got << " (" << std::hexfloat << got
                                         << "), expected " << expected;
}

TEST(OwnLibm, CosineIsWithinOneUlpFromSmallToHugeArguments) {
    const Worst w = cos_worst();
    std::printf("%s\n", describe("cos", w, false).c_str());
    // ulp_error counts a NaN where the reference is a number as 1e300, so this bound catches it
    // too.
    EXPECT_LE(w.ulps, 1.0);
}

TEST(OwnLibm, PowerIsWithinOneUlpForFractionsToIntegerExponentsAndBeyond) {
    const Worst w = pow_worst();
    std::printf("%s\n", describe("pow", w, true).c_str());
    EXPECT_LE(w.ulps, 1.0);
}

TEST(OwnLibm, LogarithmIsWithinOneUlpDownToTheSubnormals) {
    const Worst w = log_worst();
    std::printf("%s\n", describe("log", w, false).c_str());
    EXPECT_LE(w.ulps, 1.0);
}

TEST(OwnLibm, ExponentialIsWithinOneUlpUpToOverflowAndIntoTheSubnormals) {
    // Where the exact result rounds to infinity as a double, libm_exp must return an infinity: a
    // finite value is recorded as 1e300 and breaks the bound.
    const Worst w = exp_worst();
    std::printf("%s\n", describe("exp", w, false).c_str());
    EXPECT_LE(w.ulps, 1.0);
}

TEST(OwnLibm, ExactCasesAreExact) {
    for (int k = 0; k <= 60; ++k) {
        EXPECT_EQ(libm_pow(0.5, k), std::ldexp(1.0, -k)) << k;
        EXPECT_EQ(libm_pow(2.0, -k), std::ldexp(1.0, -k)) << k;
        // The remainder wraps the exponent, so k = 34 tests 3^0 again; 3^34 would no longer fit in
        // 53 bits.
        EXPECT_EQ(libm_pow(3.0, k % 34), std::pow(3.0, k % 34)) << k;  // 3^33 < 2^53
    }
    const double x = 0.123456789;
    EXPECT_EQ(libm_pow(x, 1.0), x);
    EXPECT_EQ(libm_pow(x, 0.5), std::sqrt(x));
    EXPECT_EQ(libm_log(1.0), 0.0);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of the zero needs its own check.
    EXPECT_FALSE(std::signbit(libm_log(1.0)));
    EXPECT_EQ(libm_cos(0.0), 1.0);
    EXPECT_EQ(libm_cos(-0.0), 1.0);
    EXPECT_EQ(libm_exp(0.0), 1.0);
    EXPECT_EQ(libm_exp(-0.0), 1.0);
}

TEST(OwnLibm, SpecialValuesAreThoseOfTheCLibrary) {
    // The large values test the parity of pow's exponent: 2^52 + 1 is odd, so -1 raised to it is
    // -1, while 2^53 and 2^53 + 2 are even and give 1.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0, 3.0, -3.0, 2.5, -2.5,
                             1e300, -1e300, 1e-310, -1e-310, 0x1p53, -0x1p53, 0x1p53 + 2.0,
                             0x1p52 + 1.0, -(0x1p52 + 1.0), 1.0 - 0x1p-53, 1.0 + 0x1p-52,
                             kInf, -kInf, kNaN};
    for (double x : values) {
        EXPECT_TRUE(SameValue(libm_log(x), std::log(x))) << "log(" << x << ")";
        const double e = std::exp(x);
        // Results other than 0, 1, infinity and NaN are rounded, and two libraries may differ in
        // the last bit, so these are held to the quad reference.
        if (std::isfinite(e) && e != 0.0 && e != 1.0) {
            EXPECT_LE(ulp_error(libm_exp(x), expq(static_cast<__float128>(x))), 1.0) << "exp(" << x << ")";
        } else {
            EXPECT_TRUE(SameValue(libm_exp(x), e)) << "exp(" << x << ")";
        }
        // Other arguments are left to cos_worst, since two cosines can each be within one ulp and
        // still differ in bits.
        if (std::fabs(x) == kInf || x != x || x == 0.0) {
            EXPECT_TRUE(SameValue(libm_cos(x), std::cos(x))) << "cos(" << x << ")";
        }
        for (double y : values) {
            const double expected = std::pow(x, y);
            const double got = libm_pow(x, y);
            // An infinite or NaN result against a finite expected value goes to the exact branch
            // and fails there. An expected zero goes there too, so its sign counts: pow(-0.0, 3.0)
            // must be -0.0.
            if (std::isfinite(expected) && expected != 0.0 && std::isfinite(got)) {
                // Ordinary values: within the measured accuracy.
                EXPECT_LE(ulp_error(got, powq(static_cast<__float128>(x), static_cast<__float128>(y))), 1.0)
                    << "pow(" << x << ", " << y << ")";
            } else {
                EXPECT_TRUE(SameValue(got, expected)) << "pow(" << x << ", " << y << ")";
            }
        }
    }
}

}  // namespace
}  // namespace phasekit::accuracy
