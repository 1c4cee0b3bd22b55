// [y, count] = lyapunov_divergence(x, tau, m, w, K)
// Mean log divergence of nearest neighbours over k = 0..K steps.
#include "arguments.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/neighbour_bytes.h"

using namespace phasekit;

// Checks the five arguments, then has the core fill two columns of equal length, the divergence
// and its count, with a row for each step. Both columns come from one pass of the core, so both
// are provided whichever outputs the caller asked for. The output enum gives their order on the
// left-hand side and in the local array.
enum { IN_SERIES, IN_DELAY, IN_DIMENSION, IN_WINDOW, IN_STEPS, IN_END };
enum { OUT_DIVERGENCE, OUT_COUNT, OUT_END };

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"lyapunov_divergence",
                          "[y, count] = lyapunov_divergence(x, tau, m, w, K)", nrhs, prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const std::int32_t tau = host::truncated_scalar(call, IN_DELAY, "tau");
    const std::int32_t m = host::truncated_scalar(call, IN_DIMENSION, "m");
    const std::int32_t w = host::truncated_scalar(call, IN_WINDOW, "w");
    const std::int32_t K = host::truncated_scalar(call, IN_STEPS, "K");
    host::require_within(call, tau, calls::lyapunov_divergence::tau);
    host::require_within(call, m, calls::lyapunov_divergence::m);
    host::require_within(call, w, calls::lyapunov_divergence::w);
    host::require_within(call, K, calls::lyapunov_divergence::K);

    host::require_memory(call, lyapunov_divergence_bytes(x.length, K));
    double* result[OUT_END];
    for (int k = 0; k < OUT_END; ++k) {
        // Step 0 is included, so K = 50 needs 51 rows in each column.
        result[k] = host::result_or_working(call, nlhs, plhs, k, K + 1, 1);
    }
    lyapunov_divergence(result[OUT_DIVERGENCE], result[OUT_COUNT], x.data, x.length, tau, m, w,
                        K);
    // Only after the core has written both columns may the one the caller did not ask for be
    // released.
    for (int k = 0; k < OUT_END; ++k) host::release_if_unasked(nlhs, k, result[k]);
}
