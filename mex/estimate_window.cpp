// [window, info] = estimate_window(x [, name, value])
// The C-C embedding window and delay of a series.
#include "estimator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    phasekit::host::estimator_gateway(
        "estimate_window",
        "[window, info] = estimate_window(x [, name, value])", nlhs, plhs, nrhs, prhs);
}
