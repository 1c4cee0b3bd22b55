// What the tests of the estimators' rules share: literal bit patterns and
// a view of a test's samples as the series the rules read.
#pragma once

#include <cstdint>
#include <vector>

#include "common/series.h"
#include "exact.h"

namespace phasekit::estimate {

using phasekit::testing::bits_of;

inline Series of(const std::vector<double>& x) {
    return Series{x.data(), static_cast<std::int32_t>(x.size())};
}

}  // namespace phasekit::estimate
