// The sampling rate an estimator takes after the series.
#pragma once

#include "estimate/estimators.h"

namespace phasekit::estimate {

bool sampling_rate(const Context& context, double* fs);
bool dimension_option(const Context& context, std::int32_t option, std::int32_t least,
                      std::int32_t fallback, const char* matlab_example,
                      const char* python_example, std::int32_t** dims, std::int32_t* count);

}  // namespace phasekit::estimate
