// C = correlation_sum_at(x, tau, m, r, w)
// The fraction of pairs of delay vectors (at least w apart) within max
// distance r, r in the units of x.
#include <cmath>

#include "arguments.h"
#include "surrogates/discriminating_statistics.h"

using namespace phasekit;

// Checks the five arguments of a call, then has the core compute one number, which goes into the
// host's 1-by-1 result. The enum order is the argument order, so IN_END is also the number of
// inputs required. The scalars pass their range checks before the count of delay vectors is
// derived from them, and the result is created only after the memory check.
enum { IN_SERIES, IN_DELAY, IN_DIMENSION, IN_RADIUS, IN_WINDOW, IN_END };
enum { OUT_SUM };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"correlation_sum_at", "C = correlation_sum_at(x, tau, m, r, w)", nrhs,
                          prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const std::int32_t tau = host::truncated_scalar(call, IN_DELAY, "tau");
    const std::int32_t m = host::truncated_scalar(call, IN_DIMENSION, "m");
    const double r = host::scalar(call, IN_RADIUS, "r");
    const std::int32_t w = host::truncated_scalar(call, IN_WINDOW, "w");
    host::require_within(call, tau, calls::correlation_sum_at::tau);
    host::require_within(call, m, calls::correlation_sum_at::m);
    host::require_within(call, w, calls::correlation_sum_at::w);
    // The negated comparison also refuses NaN, for which r >= 0.0 is false.
    if (!(r >= 0.0) || std::isinf(r)) {
        host::refuse(call, "badRadius", "r must be finite and at least 0; got %.17g.", r);
    }
    // Widening m - 1 first makes the product 64-bit, so it cannot overflow 32 bits. With 1000
    // samples, m = 3 and tau = 10 this gives 1000 - 2 * 10 = 980 vectors, so w may be at most 979.
    const std::int64_t vectors = static_cast<std::int64_t>(x.length) - static_cast<std::int64_t>(m - 1) * tau;
    if (vectors <= w) {
        host::refuse(call, "tooShort",
                     "x is too short: %d samples give %lld delay vectors (N - (m-1)*tau), which "
                     "must exceed w = %d.",
                     static_cast<int>(x.length), static_cast<long long>(vectors), static_cast<int>(w));
    }
    host::require_varying(call, x, "x");
    host::require_memory(call, correlation_sum_at_bytes(x.length, m));
    double* C = host::create_result(call, plhs, OUT_SUM, 1, 1);
    *C = correlation_sum_at(x.data, x.length, tau, m, r, w);
}
