// [p, rejected, verdict, caveats] = surrogate_rank_test(x, t, ts)
// The two-sided rank test of the data's statistic t against the
// surrogates' T at 5 %; the verdict and the caveats of x as character codes.
#include <cstring>

#include "arguments.h"
#include "surrogates/rank_test.h"

using namespace phasekit;

enum { IN_SERIES, IN_DATA_STATISTIC, IN_SURROGATE_STATISTICS, IN_END };
enum { OUT_P, OUT_REJECTED, OUT_VERDICT, OUT_CAVEATS, OUT_END };

namespace {

// Stores text as a 1-by-length row of character codes. Position k is skipped unless the host has
// room for it, which is max(nlhs, 1) results: with nlhs = 2, positions 2 and 3 return at once.
void store_text(const host::Call& call, int nlhs, mxArray* plhs[], int k, const char* text) {
    if (k >= (nlhs < 1 ? 1 : nlhs)) return;
    const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
    double* codes = host::create_result(call, plhs, k, 1, length);
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 233, where a signed
    // char would give -23.
    for (std::int32_t i = 0; i < length; ++i) codes[i] = static_cast<unsigned char>(text[i]);
}

}  // namespace

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"surrogate_rank_test",
                          "[p, rejected, verdict, caveats] = surrogate_rank_test(x, t, ts)", nrhs,
                          prhs};
    host::require_inputs(call, IN_END);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const double t = host::scalar(call, IN_DATA_STATISTIC, "t");
    const Series T = host::vector_by_longer_side(call, IN_SURROGATE_STATISTICS, "ts");
    // Checks how many surrogate statistics there are, not their values.
    host::require_within(call, T.length, calls::surrogate_rank_test::ts_count);
    if (x.length < 4) {
        host::refuse(call, "tooShort", "x must hold at least 4 samples; it has %d.",
                     static_cast<int>(x.length));
    }
    host::require_varying(call, x, "x");

    const RankTest test = rank_test(t, T.data, T.length);
    const SurrogateCaveats caveats = surrogate_caveats(x.data, x.length);
    // Starts empty because strcat appends to it. Two full lines of 511 characters, a newline and
    // the terminator come to exactly 1024, so enlarging `line` or adding a third caveat needs a
    // larger buffer.
    char text[1024] = "";
    char line[512];
    if (end_mismatch_text(caveats, line, sizeof line)) std::strcat(text, line);
    if (non_stationarity_text(caveats, line, sizeof line)) {
        // The newline separates two caveats, so it is left out when the second stands alone.
        if (text[0] != '\0') std::strcat(text, "\n");
        std::strcat(text, line);
    }
    // Created whatever nlhs is, as the host has room for one result even when none is asked for.
    double* p = host::create_result(call, plhs, OUT_P, 1, 1);
    *p = test.p;
    if (nlhs > OUT_REJECTED) *host::create_result(call, plhs, OUT_REJECTED, 1, 1) = test.rejected ? 1.0 : 0.0;
    store_text(call, nlhs, plhs, OUT_VERDICT, test.verdict);
    // With no caveat the text is empty and the result is 1-by-0.
    store_text(call, nlhs, plhs, OUT_CAVEATS, text);
}
