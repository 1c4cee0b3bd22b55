// K = divergence_entropy(x, fs, tau, dims, bmax [, w])
// Maximum-likelihood Kolmogorov entropy from divergence times, per dimension.
#include "arguments.h"
#include "entropy/ml_entropy.h"
#include "entropy/ml_entropy_bytes.h"

using namespace phasekit;

// Reads and checks the arguments, then lets the core fill one row with a column for each entry of
// dims. The list of dimensions is a block held by this call, from its reading until the core has
// finished with it. The window is last because it may be left out, so its index, 5, is also the
// number of inputs required.
enum { IN_SERIES, IN_SAMPLING_FREQUENCY, IN_THINNING, IN_DIMENSIONS, IN_RESERVE, IN_WINDOW };
enum { OUT_ENTROPY };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"divergence_entropy",
                          "K = divergence_entropy(x, fs, tau, dims, bmax [, w])", nrhs, prhs};
    host::require_inputs(call, IN_WINDOW);
    // With five inputs prhs has no entry at IN_WINDOW, so the count is tested before it is read.
    const std::int32_t w = nrhs > IN_WINDOW ? host::truncated_scalar(call, IN_WINDOW, "w")
                                            : calls::divergence_entropy::w_default;
    const Series s = host::vector_by_longer_side(call, IN_SERIES, "x");
    const std::int32_t fs = host::truncated_scalar(call, IN_SAMPLING_FREQUENCY, "fs");
    const std::int32_t tau = host::truncated_scalar(call, IN_THINNING, "tau");
    const std::int32_t bmax = host::truncated_scalar(call, IN_RESERVE, "bmax");
    host::require_within(call, tau, calls::divergence_entropy::tau);
    host::require_within(call, bmax, calls::divergence_entropy::bmax);
    host::require_within(call, w, calls::divergence_entropy::w);
    // The limits on dims follow from the thinned length, so tau must pass its own range check
    // first.
    const host::CountList dims = host::count_list(
        call, IN_DIMENSIONS, calls::divergence_entropy::dims(thinned_length(s.length, tau)));

    host::require_memory(call, ml_entropy_bytes(s.length, tau, dims.length));
    double* K = host::create_result(call, plhs, OUT_ENTROPY, 1, dims.length);
    ml_entropy_over_dimensions(K, s.data, s.length, fs, tau, dims.data, dims.length, bmax, w);
    host::release_count_list(dims);
}
