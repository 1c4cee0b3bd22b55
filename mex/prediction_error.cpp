// E = prediction_error(x, tau, m, w [, h])
// RMS error of the nearest-neighbour (locally constant) prediction h
// steps ahead, in units of the standard deviation of x.
#include "arguments.h"
#include "surrogates/discriminating_statistics.h"

using namespace phasekit;

// The optional h comes last, so IN_HORIZON is both its position, 4, and the number of inputs that
// must be present.
enum { IN_SERIES, IN_DELAY, IN_DIMENSION, IN_WINDOW, IN_HORIZON, IN_END };
enum { OUT_ERROR };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"prediction_error", "E = prediction_error(x, tau, m, w [, h])", nrhs,
                          prhs};
    host::require_inputs(call, IN_HORIZON);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const std::int32_t tau = host::truncated_scalar(call, IN_DELAY, "tau");
    const std::int32_t m = host::truncated_scalar(call, IN_DIMENSION, "m");
    const std::int32_t w = host::truncated_scalar(call, IN_WINDOW, "w");
    // With four inputs nrhs is 4, not above IN_HORIZON, so the default is taken and prhs[4] is not
    // read. Either value then passes the same range check.
    const std::int32_t h = nrhs > IN_HORIZON ? host::truncated_scalar(call, IN_HORIZON, "h")
                                             : calls::prediction_error::h_default;
    host::require_within(call, tau, calls::prediction_error::tau);
    host::require_within(call, m, calls::prediction_error::m);
    host::require_within(call, w, calls::prediction_error::w);
    host::require_within(call, h, calls::prediction_error::h);
    // With 100 samples, tau = 2, m = 3 and h = 1 the embedding spans 4 samples and the horizon 1
    // more, leaving 95 points. For a short series the count can fall to zero or below, which the
    // next test also catches.
    const std::int64_t points = prediction_points(x.length, tau, m, h);
    // With 95 points, w = 94 passes and w = 95 is refused.
    if (points <= w) {
        host::refuse(call, "tooShort",
                     "x is too short: %d samples give %lld points to predict (N - (m-1)*tau - h), "
                     "which must exceed w = %d.",
                     static_cast<int>(x.length), static_cast<long long>(points), static_cast<int>(w));
    }
    // The error is expressed in standard deviations of x, which has no meaning for a constant
    // series, where the deviation is zero.
    host::require_varying(call, x, "x");
    host::require_memory(call, prediction_error_bytes(x.length));
    double* E = host::create_result(call, plhs, OUT_ERROR, 1, 1);
    *E = prediction_error(x.data, x.length, tau, m, w, h);
}
