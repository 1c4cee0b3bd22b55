// [Smean, dSmean, Scor] = window_scan(x, T)
// C-C sweep over t = 1..T: mean statistic, mean spread, corrected statistic.
#include "arguments.h"
#include "cc/cc_statistic.h"
#include "cc/cc_statistic_bytes.h"
#include "common/workspace.h"

using namespace phasekit;

enum { IN_SERIES, IN_LARGEST_DELAY, IN_END };
enum { OUT_MEAN, OUT_SPREAD, OUT_CORRECTED, OUT_END };

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"window_scan", "[Smean, dSmean, Scor] = window_scan(x, T)", nrhs,
                          prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::series_by_rows(call, IN_SERIES, "x");
    const std::int32_t T = host::truncated_scalar(call, IN_LARGEST_DELAY, "T");
    host::require_within(call, T, calls::window_scan::T);

    host::require_memory(call, cc_sweep_bytes(x.length, T));

    // The host provides room for max(nlhs, 1) results; a curve nobody asked
    // for is computed into working memory instead of past that room.
    const int stored = nlhs < 1 ? 1 : (nlhs < OUT_END ? nlhs : OUT_END);
    double* curve[OUT_END];
    for (int k = 0; k < OUT_END; ++k) {
        curve[k] = k < stored ? host::create_result(call, plhs, k, T, 1)
                              : static_cast<double*>(work_malloc(sizeof(double) * T));
    }
    cc_sweep(curve[OUT_MEAN], curve[OUT_SPREAD], curve[OUT_CORRECTED], x.data, x.length, T);
    for (int k = stored; k < OUT_END; ++k) work_free(curve[k]);
}
