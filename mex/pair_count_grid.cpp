// C = pair_count_grid(x, tau, dims, radii, w)
// Correlation integrals C(m, r) of the normalised series for every dimension
// and radius, pairs at least w apart.
#include "arguments.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/correlation_grid_bytes.h"

using namespace phasekit;

// Positions follow the call's argument order from 0, so IN_END comes to 5 and serves as the number
// of required inputs.
enum { IN_SERIES, IN_DELAY, IN_DIMENSIONS, IN_RADII, IN_WINDOW, IN_END };
enum { OUT_GRID };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"pair_count_grid", "C = pair_count_grid(x, tau, dims, radii, w)",
                          nrhs, prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::vector_by_longer_side(call, IN_SERIES, "x");
    const std::int32_t tau = host::truncated_scalar(call, IN_DELAY, "tau");
    const Series radii = host::vector_by_longer_side(call, IN_RADII, "radii");
    const std::int32_t w = host::truncated_scalar(call, IN_WINDOW, "w");
    host::require_within(call, tau, calls::pair_count_grid::tau);
    host::require_within(call, w, calls::pair_count_grid::w);
    // Decoded into storage that the memory estimate and the computation both read, so it is held
    // until release_count_list() at the end.
    const host::CountList dims =
        host::count_list(call, IN_DIMENSIONS, calls::pair_count_grid::dims);

    // The need depends on the series length and on both list lengths, so this waits until they are
    // known, yet comes before the result is created.
    host::require_memory(call,
                         correlation_grid_bytes(x.length, dims.data, dims.length, radii.length));
    // One row per dimension and one column per radius: 3 dimensions with 10 radii give a 3-by-10
    // result.
    double* C = host::create_result(call, plhs, OUT_GRID, dims.length, radii.length);
    correlation_grid(C, x, tau, dims.data, dims.length, radii.data, radii.length, w);
    host::release_count_list(dims);
}
