// [m, info] = estimate_dimension(x, tau [, name, value])
// The embedding dimension where the false neighbours level off.
#include "estimator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    phasekit::host::estimator_gateway(
        "estimate_dimension",
        "[m, info] = estimate_dimension(x, tau [, name, value])", nlhs, plhs, nrhs, prhs);
}
