// T = double_well_flow(x0, h, N, delta, alpha, gamma, omega)
// Double-well Duffing trajectory by fixed-step RK4.
#include "generator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    static const char* const kParameters[] = {"delta", "alpha", "gamma", "omega"};
    phasekit::host::generate_trajectory<phasekit::DoubleWellDuffingField>(
        {"double_well_flow", "T = double_well_flow(x0, h, N, delta, alpha, gamma, omega)", nrhs, prhs},
        phasekit::calls::double_well_flow::N, plhs, kParameters);
}
