// T = dual_convection_flow(x0, h, N, a, b, c)
// Chen trajectory by fixed-step RK4.
#include "generator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    static const char* const kParameters[] = {"a", "b", "c"};
    phasekit::host::generate_trajectory<phasekit::ChenField>(
        {"dual_convection_flow", "T = dual_convection_flow(x0, h, N, a, b, c)", nrhs, prhs},
        phasekit::calls::dual_convection_flow::N, plhs, kParameters);
}
