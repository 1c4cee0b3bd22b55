// A = time_reversal_asymmetry(x, tau)
// sum d^3 / (sum d^2)^(3/2) of the increments d = x(i+tau) - x(i).
#include "arguments.h"
#include "surrogates/discriminating_statistics.h"

using namespace phasekit;

// IN_END is 2, the number of required inputs.
enum { IN_SERIES, IN_DELAY, IN_END };
enum { OUT_ASYMMETRY };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"time_reversal_asymmetry", "A = time_reversal_asymmetry(x, tau)", nrhs,
                          prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const std::int32_t tau = host::truncated_scalar(call, IN_DELAY, "tau");
    host::require_within(call, tau, calls::time_reversal_asymmetry::tau);
    // There are x.length - tau increments, so tau = 5 needs at least 6 samples, which give one;
    // with 5 there would be nothing to sum.
    if (x.length <= tau) {
        host::refuse(call, "tooShort", "x must hold more than tau = %d samples; it has %d.",
                     static_cast<int>(tau), static_cast<int>(x.length));
    }
    // In a constant series each increment is zero, and the ratio of the sums would be 0/0.
    host::require_varying(call, x, "x");
    // Created after the checks, as a single value that the next line fills.
    double* A = host::create_result(call, plhs, OUT_ASYMMETRY, 1, 1);
    *A = time_reversal_asymmetry(x.data, x.length, tau);
}
