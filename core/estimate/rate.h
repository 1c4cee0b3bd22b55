// The sampling rate an estimator takes after the series.
#pragma once

#include "estimate/estimators.h"

namespace phasekit::estimate {

bool sampling_rate(const Context& context, double* fs);
// Lists of dimensions (correlation_dimension.cpp): checked without memory,
// then read.
bool dimension_option(const Context& context, std::int32_t option, std::int32_t least,
                      const char* matlab_example, const char* python_example);
std::int32_t dimension_count(const Context& context, std::int32_t option, std::int32_t fallback);
std::int32_t highest_dimension(const Context& context, std::int32_t option,
                               std::int32_t fallback);
std::int32_t* dimension_list(const Context& context, std::int32_t option, std::int32_t fallback);

}  // namespace phasekit::estimate
