// I = lag_information(x, L, B)
// Average mutual information, in bits, between x(i) and x(i + tau), tau = 0..L.
#include "arguments.h"
#include "mutual_info/average_mutual_information.h"
#include "mutual_info/average_mutual_information_bytes.h"

using namespace phasekit;

// Checks the series, the largest lag and the number of bins, then has the core write the
// information at each lag straight into the host's result column. The memory check needs the
// length, L and B together, so it follows the range checks and comes before the result is created.
enum { IN_SERIES, IN_LARGEST_LAG, IN_BINS, IN_END };
enum { OUT_INFORMATION };

extern "C" PHASEKIT_EXPORT void mexFunction(int, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"lag_information", "I = lag_information(x, L, B)", nrhs, prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::series_by_rows(call, IN_SERIES, "x");
    const std::int32_t L = host::truncated_scalar(call, IN_LARGEST_LAG, "L");
    const std::int32_t B = host::truncated_scalar(call, IN_BINS, "B");
    host::require_within(call, L, calls::lag_information::L);
    host::require_within(call, B, calls::lag_information::B);

    host::require_memory(call, average_mutual_information_bytes(x.length, L, B));
    // Lag 0 has a row of its own: L = 20 gives 21 rows, with lags 0 to 20.
    double* I = host::create_result(call, plhs, OUT_INFORMATION, L + 1, 1);
    average_mutual_information(I, x, L, B);
}
