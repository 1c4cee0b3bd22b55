// Bit-for-bit comparison of doubles for tests whose arithmetic is fixed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace phasekit::testing {

inline std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline std::string describe(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

// Passes when both doubles have the same bit pattern (so -0.0 != 0.0 and a
// NaN equals only the same NaN).
inline ::testing::AssertionResult SameBits(double actual, double expected) {
    if (bits_of(actual) == bits_of(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << describe(actual) << ", expected " << describe(expected);
}

inline ::testing::AssertionResult SameBits(const std::vector<double>& actual,
                                           const std::vector<double>& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "got " << actual.size() << " values, expected " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (bits_of(actual[i]) != bits_of(expected[i])) {
            return ::testing::AssertionFailure() << "element " << i << ": got "
                                                 << describe(actual[i]) << ", expected "
                                                 << describe(expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace phasekit::testing
