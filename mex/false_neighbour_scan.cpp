// [E1, E2] = false_neighbour_scan(x, tau, mmax, w)
// Averaged false nearest neighbours for embedding dimensions 1..mmax.
#include "arguments.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/neighbour_bytes.h"

using namespace phasekit;

// Checks the four arguments, then runs one scan that fills two columns of mmax rows, E1 and E2.
// The output enum indexes both the caller's outputs and the local array of pointers, so its order
// must stay that of the call's left-hand side.
enum { IN_SERIES, IN_DELAY, IN_MOST_DIMENSIONS, IN_WINDOW, IN_END };
enum { OUT_E1, OUT_E2, OUT_END };

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"false_neighbour_scan", "[E1, E2] = false_neighbour_scan(x, tau, mmax, w)",
                          nrhs, prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const std::int32_t tau = host::truncated_scalar(call, IN_DELAY, "tau");
    const std::int32_t mmax = host::truncated_scalar(call, IN_MOST_DIMENSIONS, "mmax");
    const std::int32_t w = host::truncated_scalar(call, IN_WINDOW, "w");
    host::require_within(call, tau, calls::false_neighbour_scan::tau);
    host::require_within(call, mmax, calls::false_neighbour_scan::mmax);
    host::require_within(call, w, calls::false_neighbour_scan::w);

    host::require_memory(call, false_neighbour_scan_bytes(x.length, mmax));
    double* E[OUT_END];
    // The core is handed both arrays even when the caller asks for E1 alone, so an output not
    // asked for still needs storage; it is released after the scan.
    for (int k = 0; k < OUT_END; ++k) E[k] = host::result_or_working(call, nlhs, plhs, k, mmax, 1);
    false_neighbour_scan(E[OUT_E1], E[OUT_E2], x.data, x.length, tau, mmax, w);
    for (int k = 0; k < OUT_END; ++k) host::release_if_unasked(nlhs, k, E[k]);
}
