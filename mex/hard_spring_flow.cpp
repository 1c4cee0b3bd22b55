// T = hard_spring_flow(x0, h, N, delta, alpha, gamma, omega)
// Hardening Duffing trajectory by fixed-step RK4.
#include "generator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    static const char* const kParameters[] = {"delta", "alpha", "gamma", "omega"};
    phasekit::host::generate_trajectory<phasekit::HardeningDuffingField>(
        {"hard_spring_flow", "T = hard_spring_flow(x0, h, N, delta, alpha, gamma, omega)", nrhs, prhs},
        phasekit::calls::hard_spring_flow::N, plhs, kParameters);
}
