// S = s_stat(m, x, r, t)
// C-C statistic S(m, N, r, t) over t interleaved subseries.
#include "arguments.h"
#include "cc/cc_statistic.h"
#include "cc/cc_statistic_bytes.h"

using namespace phasekit;

// Here m comes before the series, unlike in most of the related calls, so inputs are read through
// these names rather than by assumed position.
enum { IN_DIMENSION, IN_SERIES, IN_RADIUS, IN_SUBSERIES_COUNT, IN_END };
enum { OUT_STATISTIC };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"s_stat", "S = s_stat(m, x, r, t)", nrhs, prhs};
    host::require_inputs(call, IN_END);
    const std::int32_t m = host::truncated_scalar(call, IN_DIMENSION, "m");
    const Series x = host::series_by_rows(call, IN_SERIES, "x");
    const double r = host::scalar(call, IN_RADIUS, "r");
    const std::int32_t t = host::truncated_scalar(call, IN_SUBSERIES_COUNT, "t");
    // The range check on t precedes the memory estimate, which is computed from it.
    host::require_within(call, t, calls::s_stat::t);

    // Runs before the result is created, so a call too large for the machine is refused without
    // obtaining anything for the output.
    host::require_memory(call, cc_statistic_bytes(m, x.length, t));
    double* S = host::create_result(call, plhs, OUT_STATISTIC, 1, 1);
    S[0] = cc_statistic(m, x.data, x.length, r, t);
}
