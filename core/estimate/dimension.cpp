// The embedding dimension where the averaged false neighbours level off
// (Cao 1997).
#include <cmath>

#include "estimate/stage_lines.h"
#include "estimate/estimators.h"
#include "estimate/scaling.h"
#include "estimate/series_screen.h"
#include "neighbours/false_neighbour_scan.h"

namespace phasekit::estimate {
namespace {
// Turns the curves E1 and E2 of a false-neighbour scan into one embedding dimension. Arguments and
// the least usable length are checked before the record is opened; after that the function returns
// true and reports a missing estimate through notes. The scan fills E1 and E2 in place, then a
// straight line, a random-looking series and the level of E1 are judged in that order. The
// enumerators index call.options, so they must keep the order of this estimator's option table.
enum { MAX_DIMENSION, THEILER, THRESHOLD, TOLERANCE };

// The nearest-neighbour searches of noise in ten dimensions cost nearly
// every pair: a longer series is cut to its first kDimensionSamples
// samples, which hold neighbours enough for the averages E1 and E2.
constexpr std::int32_t kDimensionSamples = 200000;
}

bool dimension_estimator(Context& context) {
    const EstimateCall& call = context.call;
    const char* tau_name = call.host == Host::matlab ? "TAU" : "tau";
    if (!call.positional_given) {
        refuse(context.refusal, "badDelay",
               "pass the delay %s in samples, e.g. estimate_dimension(x, estimate_delay(x)).",
               tau_name);
        return false;
    }
    const double delay = call.positional;
    // The upper limit is the largest 32-bit integer, so the cast below cannot overflow; 2.5, 0,
    // NaN and infinity are refused here too.
    if (call.positional_invalid || !std::isfinite(delay) || delay < 1 ||
        delay != std::floor(delay) || delay > 2147483647.0) {
        refuse(context.refusal, "badDelay",
               "the delay %s must be a whole number of samples, at least 1.", tau_name);
        return false;
    }
    const std::int32_t tau = static_cast<std::int32_t>(delay);
    std::int32_t largest = 0;
    double threshold = 0;
    double tolerance = 0;
    if (!count_option(context, MAX_DIMENSION, 2, 10, &largest) ||
        !real_option(context, THRESHOLD, 0.8, &threshold) ||
        !real_option(context, TOLERANCE, 0.2, &tolerance) || !check_series(context, 1, "%s", "")) {
        return false;
    }
    const Series x = call.x;
    std::int32_t w = 0;
    if (call.options[THEILER].given) {
        if (!count_option(context, THEILER, 1, 0, &w)) return false;
    } else {
        w = autocorrelation_time(x.data, x.length);
    }
    // E1 at the largest dimension also needs the average at largest + 1, hence the extra delay.
    // With largest 10, tau 5 and w 20 the span is 11 * 5 + 40 = 95: below 105 samples the call is
    // refused, below 195 it runs with a note.
    const std::int64_t span = static_cast<std::int64_t>(largest + 1) * tau + 2 * static_cast<std::int64_t>(w);
    if (!check_series(context, span + 10,
                      "10 points with neighbours outside the Theiler window %d in dimension %d "
                      "at delay %d",
                      w, largest + 1, tau)) {
        return false;
    }

    Record& record = context.record;
    open_record(record);
    if (x.length < span + 100) {
        note_short_series(context, span + 100,
                          "that 100 points with neighbours outside the Theiler window %d in "
                          "dimension %d at delay %d need",
                          w, largest + 1, tau);
    }
    record_text(record, "rule",
                "smallest d with E1(d) >= %g that stays within %g of E1(d) at every higher d",
                threshold, tolerance);
    double* dimensions = record_matrix(record, "dimensions", largest, 1, true);
    for (std::int32_t d = 0; d < largest; ++d) dimensions[d] = d + 1;
    double* E1 = record_matrix(record, "E1", largest, 1);
    double* E2 = record_matrix(record, "E2", largest, 1);
    // Only the scan reads the cut length: a series of 250000 samples is scanned over 200000, while
    // the autocorrelation time and the straight-line screen use all of it.
    const std::int32_t used = x.length < kDimensionSamples ? x.length : kDimensionSamples;
    if (used < x.length) {
        note(record, "cutSeries",
             "the series has %d samples: E1 and E2 are averaged over the delay vectors of its "
             "first %d, as the neighbour searches grow faster than the length",
             x.length, used);
    }
    const StageLine stage =
        begin_stage(call, "false nearest neighbours, dimensions 1-%d", largest);
    if (call.routines.false_neighbour_scan != nullptr) {
        call.routines.false_neighbour_scan(call.routines.context, E1, E2, x.data, used, tau,
                                           largest, w);
    } else {
        false_neighbour_scan(E1, E2, x.data, used, tau, largest, w);
    }
    end_stage(stage);
    record_scalar(record, "theiler", w, true);
    record_scalar(record, "threshold", threshold);
    record_scalar(record, "tolerance", tolerance);

    // A line's E2 is 1 at every d, as for noise; it is the opposite.
    if (screen_series(x).straight_line) {
        record_scalar(record, "estimate", 1, true);
        note(record, "trivial",
             "the series is a straight line: trivial, of dimension 1, with no attractor to "
             "unfold");
        return true;
    }
    bool random = true;
    // A single d outside 0.9 to 1.1 clears the flag, and so does a NaN, whose comparison is false.
    for (std::int32_t d = 0; d < largest; ++d) random = random && std::fabs(E2[d] - 1) <= 0.1;
    if (random) {
        note(record, "looksRandom",
             "looks random: E2 stays within 0.1 of 1 at every d, so no dimension unfolds a "
             "deterministic attractor");
        return true;
    }
    std::int32_t m = 0;
    for (std::int32_t d = 1; d <= largest && m == 0; ++d) {
        // Written as a negation so that a NaN in E1 is skipped like a value below the threshold.
        if (!(E1[d - 1] >= threshold)) continue;
        bool level = true;
        // Index d is dimension d + 1. With threshold 0.8, tolerance 0.2 and E1 = 0.3, 0.75, 0.85,
        // 0.95, 0.98, d = 3 is the first to pass, 0.10 and 0.13 from the later values, so m = 3.
        // At d = largest the loop is empty and the level holds unchecked.
        for (std::int32_t later = d; later < largest; ++later) {
            level = level && std::fabs(E1[later] - E1[d - 1]) <= tolerance;
        }
        if (level) m = d;
    }
    if (m == 0) {
        note(record, "noLevel",
             "E1 does not level off up to d = %d: raise %s, or the series is dominated by noise",
             largest, option_name(context, MAX_DIMENSION));
        return true;
    }
    record_scalar(record, "estimate", m, true);
    // No higher dimension confirms this level, so the estimate stays but the converged flag is not
    // set.
    if (m == largest) {
        note(record, "levelAtEnd",
             "E1 levels off only at the largest dimension examined: raise %s to confirm",
             option_name(context, MAX_DIMENSION));
        return true;
    }
    record_flag(record, "converged", true);
    settle_short_series(context);
    return true;
}

}  // namespace phasekit::estimate
