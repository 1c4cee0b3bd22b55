// [D2, info] = correlation_dimension(x [, name, value])
// The correlation dimension from a plateau of local slopes.
#include "estimator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    phasekit::host::estimator_gateway(
        "correlation_dimension",
        "[D2, info] = correlation_dimension(x [, name, value])", nlhs, plhs, nrhs, prhs);
}
