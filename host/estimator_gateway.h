// The gateway every estimator plug-in shares: [VALUE, INFO] = NAME(x, ...)
// decoded into the core's estimator call (options by the names of the
// core's one table), the estimate as VALUE and the rest of the result
// record as the struct INFO.
#pragma once

#include "mex_host.h"

namespace phasekit::host {

void estimator_gateway(const char* name, const char* usage, int nlhs, mxArray* plhs[],
                       int nrhs, const mxArray* prhs[]);

}  // namespace phasekit::host
