// T = convection_flow(x0, h, N, sigma, rho, beta)
// Lorenz trajectory by fixed-step RK4.
#include "generator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    static const char* const kParameters[] = {"sigma", "rho", "beta"};
    phasekit::host::generate_trajectory<phasekit::LorenzField>(
        {"convection_flow", "T = convection_flow(x0, h, N, sigma, rho, beta)", nrhs, prhs},
        phasekit::calls::convection_flow::N, plhs, kParameters);
}
