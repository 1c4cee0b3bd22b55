// [S, iterations] = surrogates(x, n, kind, seed [, cap] [, name, value])
// n surrogates of x, one a column, of kind 'shuffle', 'phase', 'aaft' or
// 'iaaft'; the iterations each took (iaaft; 0 for the others). 'Progress'
// shows the work as a line with its percentages.
#include <strings.h>

#include "arguments.h"
#include "common/progress_lines.h"
#include "surrogates/surrogates.h"

using namespace phasekit;

enum { IN_SERIES, IN_COUNT, IN_KIND, IN_SEED, IN_CAP, IN_END };
enum { OUT_SURROGATES, OUT_ITERATIONS, OUT_END };

namespace {

constexpr int kLongestLead = 64;

// The options after the cap (or in its place): 'Progress' alone.
host::ProgressChoice decode_options(const host::Call& call, int first, char* lead) {
    host::ProgressChoice progress;
    if ((call.nrhs - first) % 2 != 0) {
        host::refuse(call, "badOption", "options come as name-value pairs, e.g. 'Progress', true.");
    }
    for (int k = first; k < call.nrhs; k += 2) {
        char name[kLongestLead] = "";
        if (host::is_text(call, k)) {
            host::text_argument(call, k, "option name", name, sizeof name);
        }
        if (strcasecmp(name, "Progress") != 0) {
            host::refuse(call, "unknownOption", "input %d is not an option; the option is 'Progress'.",
                         k + 1);
        }
        progress = host::progress_option(call, k + 1, lead, kLongestLead);
    }
    return progress;
}

}  // namespace

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"surrogates",
                          "[S, iterations] = surrogates(x, n, kind, seed [, cap] [, name, value])",
                          nrhs, prhs};
    host::require_inputs(call, IN_CAP);
    const Series x = host::finite_vector(call, IN_SERIES, "x");
    const std::int32_t n = host::truncated_scalar(call, IN_COUNT, "n");
    const char* const kinds[] = {"shuffle", "phase", "aaft", "iaaft"};
    const std::int32_t kind = host::choice(call, IN_KIND, "kind", kinds, kSurrogateKinds, "unknownKind");
    const std::uint64_t seed = host::seed_scalar(call, IN_SEED, "seed");
    const bool cap_given = nrhs > IN_CAP && !host::is_text(call, IN_CAP);
    const std::int32_t cap =
        cap_given ? host::truncated_scalar(call, IN_CAP, "cap") : kDefaultIterationCap;
    char lead[kLongestLead];
    const host::ProgressChoice progress = decode_options(call, cap_given ? IN_END : IN_CAP, lead);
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
    char text[160];
    surrogates_line_text(text, sizeof text, progress.text != nullptr ? progress.text : "surrogates: ",
                         static_cast<SurrogateKind>(kind), 0, n, x.length);
    const ShownLine line = begin_shown_line(progress.shown, text);
    host::show_poll_percentages(progress.shown);
    make_surrogates(surrogate, counts, x.data, x.length, static_cast<SurrogateKind>(kind), seed,
                    0, n, cap);
    host::show_poll_percentages(false);
    end_shown_line(line);
    for (std::int32_t k = n - 1; k >= 0; --k) iterations[k] = counts[k];
    host::release_if_unasked(nlhs, OUT_SURROGATES, surrogate);
    host::release_if_unasked(nlhs, OUT_ITERATIONS, iterations);
}
