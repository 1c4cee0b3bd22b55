// T = spiral_flow(x0, h, N, a, b, c)
// Roessler trajectory by fixed-step RK4.
#include "generator_gateway.h"

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    static const char* const kParameters[] = {"a", "b", "c"};
    phasekit::host::generate_trajectory<phasekit::RosslerField>(
        {"spiral_flow", "T = spiral_flow(x0, h, N, a, b, c)", nrhs, prhs},
        phasekit::calls::spiral_flow::N, plhs, kParameters);
}
