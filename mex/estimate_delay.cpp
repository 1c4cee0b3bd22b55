// [tau, info] = estimate_delay(x [, name, value])
// The embedding delay of a series.
#include "estimator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    phasekit::host::estimator_gateway(
        "estimate_delay",
        "[tau, info] = estimate_delay(x [, name, value])", nlhs, plhs, nrhs, prhs);
}
