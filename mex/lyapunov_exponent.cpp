// [lambda, info] = lyapunov_exponent(x, fs [, name, value])
// The largest Lyapunov exponent from the mean log divergence.
#include "estimator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    phasekit::host::estimator_gateway(
        "lyapunov_exponent",
        "[lambda, info] = lyapunov_exponent(x, fs [, name, value])", nlhs, plhs, nrhs, prhs);
}
