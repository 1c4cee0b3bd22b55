// [K, info] = kolmogorov_entropy(x, fs [, name, value])
// The Kolmogorov entropy, with its convergence in the dimension.
#include "estimator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    phasekit::host::estimator_gateway(
        "kolmogorov_entropy",
        "[K, info] = kolmogorov_entropy(x, fs [, name, value])", nlhs, plhs, nrhs, prhs);
}
