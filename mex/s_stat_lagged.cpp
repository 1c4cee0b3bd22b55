// S = s_stat_lagged(m, x, r, tau, t)
// C-C statistic with its own embedding delay tau and t interleaved subsets.
#include "arguments.h"
#include "cc/cc_statistic.h"
#include "cc/cc_statistic_bytes.h"

using namespace phasekit;

// The order is that of the call, m, x, r, tau, t; the computation below takes its arguments in
// another order.
enum { IN_DIMENSION, IN_SERIES, IN_RADIUS, IN_DELAY, IN_SUBSET_COUNT, IN_END };
enum { OUT_STATISTIC };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"s_stat_lagged", "S = s_stat_lagged(m, x, r, tau, t)", nrhs, prhs};
    host::require_inputs(call, IN_END);
    const std::int32_t m = host::truncated_scalar(call, IN_DIMENSION, "m");
    const Series x = host::series_by_rows(call, IN_SERIES, "x");
    const double r = host::scalar(call, IN_RADIUS, "r");
    const std::int32_t tau = host::truncated_scalar(call, IN_DELAY, "tau");
    const std::int32_t t = host::truncated_scalar(call, IN_SUBSET_COUNT, "t");
    // Both counts are checked before they enter the memory estimate.
    host::require_within(call, tau, calls::s_stat_lagged::tau);
    host::require_within(call, t, calls::s_stat_lagged::t);

    host::require_memory(call, cc_statistic_lagged_bytes(x.length, tau, m, t));
    double* S = host::create_result(call, plhs, OUT_STATISTIC, 1, 1);
    // The core takes tau before m and r after both. As tau, m and t are all 32-bit integers,
    // swapping them would compile without complaint and change the result, so keep this order and
    // that of the estimate above in step with their declarations.
    S[0] = cc_statistic_lagged(x.data, x.length, tau, m, r, t);
}
