// The memory an estimator states before it runs, on options as the caller
// gave them: it is computed before the options are checked.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "estimate/estimate.h"
#include "estimate/estimate_bytes.h"

namespace phasekit::estimate {
namespace {

double correlation_dimension_bytes(const std::vector<double>& x,
                                   const std::vector<double>& dimensions) {
    EstimateCall call;
    call.entry = estimator_named("correlation_dimension");
    call.x = Series{x.data(), static_cast<std::int32_t>(x.size())};
    OptionSlot& slot = call.options[option_index(*call.entry, Host::matlab, "Dimensions")];
    slot.given = true;
    slot.list = dimensions.data();
    slot.length = static_cast<std::int32_t>(dimensions.size());
    return estimator_bytes(call);
}

TEST(EstimatorBytes, ADimensionPastTheSeriesCountsAsTheSeriesLength) {
    // Past the 32-bit range too (no conversion of an unrepresentable value),
    // or not a number at all.
    const std::vector<double> x(300, 0.5);
    const double at_length = correlation_dimension_bytes(x, {300});
    EXPECT_EQ(correlation_dimension_bytes(x, {1e308}), at_length);
    EXPECT_EQ(correlation_dimension_bytes(x, {std::numeric_limits<double>::infinity()}),
              at_length);
    EXPECT_EQ(correlation_dimension_bytes(x, {2, 4e9}), correlation_dimension_bytes(x, {2, 300}));
    EXPECT_EQ(correlation_dimension_bytes(x, {std::numeric_limits<double>::quiet_NaN()}),
              correlation_dimension_bytes(x, {-5}));
}

}  // namespace
}  // namespace phasekit::estimate
