// [S, iterations] = surrogates(x, n, kind, seed [, cap])
// n surrogates of x, one a column, of kind 'shuffle', 'phase', 'aaft' or
// 'iaaft'; the iterations each took (iaaft; 0 for the others).
#include "arguments.h"
#include "surrogates/surrogates.h"

using namespace phasekit;

enum { IN_SERIES, IN_COUNT, IN_KIND, IN_SEED, IN_CAP, IN_END };
enum { OUT_SURROGATES, OUT_ITERATIONS, OUT_END };

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"surrogates", "[S, iterations] = surrogates(x, n, kind, seed [, cap])",
                          nrhs, prhs};
    host::require_inputs(call, IN_CAP);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const std::int32_t n = host::truncated_scalar(call, IN_COUNT, "n");
    const char* const kinds[] = {"shuffle", "phase", "aaft", "iaaft"};
    const std::int32_t kind = host::choice(call, IN_KIND, "kind", kinds, kSurrogateKinds, "unknownKind");
    const std::uint64_t seed = host::seed_scalar(call, IN_SEED, "seed");
    const std::int32_t cap =
        nrhs > IN_CAP ? host::truncated_scalar(call, IN_CAP, "cap") : kDefaultIterationCap;
    host::require_within(call, n, calls::surrogates::n);
    host::require_within(call, cap, calls::surrogates::cap);
    if (x.length < 2) {
        host::refuse(call, "tooShort", "x must hold at least 2 samples; it has %d.",
                     static_cast<int>(x.length));
    }
    host::require_varying(call, x, "x");
    host::require_memory(call, surrogates_bytes(x.length, n));

    double* surrogate = host::result_or_working(call, nlhs, plhs, OUT_SURROGATES, x.length, n);
    double* iterations = host::result_or_working(call, nlhs, plhs, OUT_ITERATIONS, 1, n);
    // The counts are written as 32-bit integers into the front of the
    // result, then widened from the last one down.
    auto* counts = reinterpret_cast<std::int32_t*>(iterations);
    make_surrogates(surrogate, counts, x.data, x.length, static_cast<SurrogateKind>(kind), seed,
                    0, n, cap);
    for (std::int32_t k = n - 1; k >= 0; --k) iterations[k] = counts[k];
    host::release_if_unasked(nlhs, OUT_SURROGATES, surrogate);
    host::release_if_unasked(nlhs, OUT_ITERATIONS, iterations);
}
