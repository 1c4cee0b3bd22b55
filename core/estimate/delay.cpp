// The embedding delay: the first minimum of the average mutual information
// (Fraser & Swinney 1986), or the C-C delay of the window estimator.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "estimate/stage_lines.h"
#include "estimate/estimators.h"
#include "estimate/delay_choice.h"
#include "estimate/scaling.h"
#include "estimate/series_screen.h"
#include "mutual_info/average_mutual_information.h"

namespace phasekit::estimate {
namespace {

// Positions in call.options, so their order must stay that of the option slots this estimator
// receives.
enum { METHOD, MAX_LAG, BINS };

// Replaces every `from` in `text` (of `capacity` bytes) by `to`.
void replace_all(char* text, std::size_t capacity, const char* from, const char* to) {
    // The copy is built aside because `text` is read while it grows. Inserted text is not scanned
    // again, so `to` may contain `from`; `from` must not be empty, since a match of length 0 would
    // never advance p.
    char result[sizeof(Refusal::message)];
    std::size_t used = 0;
    const std::size_t from_length = std::strlen(from);
    for (const char* p = text; *p != '\0' && used + 1 < sizeof result;) {
        if (std::strncmp(p, from, from_length) == 0) {
            used += std::snprintf(result + used, sizeof result - used, "%s", to);
            p += from_length;
        } else {
            result[used++] = *p++;
        }
    }
    // snprintf reports the untruncated length, so a cut replacement can leave `used` beyond the
    // buffer; the terminator then goes into the last byte.
    result[used < sizeof result ? used : sizeof result - 1] = '\0';
    std::snprintf(text, capacity, "%s", result);
}

// Runs the window estimator on the same record and refusal, then rearranges its result so that the
// delay, not the window, is the estimate.
bool cc_delay(Context& context) {
    EstimateCall call = nested_call(context.call, "estimate_window");
    call.options[0] = context.call.options[MAX_LAG];  // MaxDelay
    Context window{call, context.record, context.refusal};
    if (!window_estimator(window)) {
        // The refusal names the window estimator's own option, which the caller never typed; it is
        // reworded to the label of the maximum lag given here.
        replace_all(context.refusal.message, sizeof context.refusal.message,
                    option_label(window, 0).text, option_label(context, MAX_LAG).text);
        return false;
    }
    Record& record = context.record;
    // The window must be copied out before the next line stores the delay under "estimate", or its
    // value would be lost.
    record_scalar(record, "window_estimate", record_number(record, "estimate"), true);
    record_scalar(record, "estimate", record_number(record, "delay"), true);
    record_text(record, "method", "cc");
    return true;
}

}  // namespace

bool delay_estimator(Context& context) {
    const OptionSlot& method = context.call.options[METHOD];
    bool cc = false;
    if (method.given) {
        // The null test comes before the comparisons, and a method that passes has a text, which
        // the choice of `cc` below relies on. Case does not matter: "CC" selects cc.
        const bool known = !method.invalid && method.text != nullptr &&
                           (strcasecmp(method.text, "information") == 0 ||
                            strcasecmp(method.text, "cc") == 0);
        if (!known) {
            refuse(context.refusal, "badOption", "%s is 'information' or 'cc'.",
                   option_label(context, METHOD).text);
            return false;
        }
        cc = strcasecmp(method.text, "cc") == 0;
    }
    if (cc) return cc_delay(context);

    const Series x = context.call.x;
    const bool bins_given = context.call.options[BINS].given;
    std::int32_t bins = 0;
    if (!count_option(context, BINS, 2, kDelayBins, &bins)) return false;
    // By default a quarter of the samples, at most 100 lags: 240 samples give 60, 400 or more give
    // 100.
    std::int32_t largest = x.length / 4 < 100 ? x.length / 4 : 100;
    if (context.call.options[MAX_LAG].given) {
        if (!count_option(context, MAX_LAG, 2, 0, &largest)) return false;
        // The series must satisfy both demands, so the larger counts: 16 bins and lags up to 50
        // ask for 160 and 200 samples, hence 200. The products are taken in 64 bits because a
        // caller's lag times four may not fit in 32.
        const std::int64_t least = bins_given ? 10 * static_cast<std::int64_t>(bins) : kShortestForDelay;
        const std::int64_t needed = least > 4 * static_cast<std::int64_t>(largest) ? least : 4 * static_cast<std::int64_t>(largest);
        if (!check_series(context, needed,
                          "ten for each of the %d bins and four for every lag up to %s = %d",
                          bins_given ? bins : 2, option_name(context, MAX_LAG), largest)) {
            return false;
        }
    } else if (!check_series(context, bins_given ? 10 * bins : kShortestForDelay,
                             "ten for each of the %d bins", bins_given ? bins : 2)) {
        return false;
    }

    Record& record = context.record;
    // Opened only once the options and the length have passed, so a refusal on this path comes
    // before anything is recorded.
    open_record(record);
    // A short series gets fewer bins, whose counts it can fill: 8 below
    // 1000 samples, and as many as it has tens of samples below 80. The
    // delay is confirmed only from 1000 samples on.
    if (!bins_given) bins = default_delay_bins(x.length);
    // Refines the default just set, so it must follow it: 300 samples keep 8 bins, 60 samples drop
    // to 6. Bins named by the caller are not reduced.
    if (!bins_given && x.length < 10 * bins) bins = x.length / 10;
    if (x.length < kFewBinsBelow) {
        note_short_series(context, kFewBinsBelow,
                          "from which the mutual information confirms a delay (%d bins used)",
                          bins);
    }
    record_text(record, "method", "information");
    // One row more than the largest lag, because lag 0 is included; row k holds lag k in both
    // matrices.
    double* lags = record_matrix(record, "lags", largest + 1, 1, true);
    for (std::int32_t k = 0; k <= largest; ++k) lags[k] = k;
    double* information = record_matrix(record, "information", largest + 1, 1);
    const ScreenWithoutLattice screen = screen_without_lattice(x);
    const StageLine stage = begin_stage(context.call, "mutual information, lags 0-%d", largest);
    // Fills the information matrix in place. With outliers present, the curve, the floor and the
    // autocorrelation all come from the held copy, so they describe the same data.
    const DelayReading reading = read_delay(information, x, largest, bins, screen);
    end_stage(stage);
    record_scalar(record, "bins", bins, true);
    record_scalar(record, "floor", reading.floor.level);
    record_scalar(record, "floor_spread", reading.floor.spread);
    if (reading.outliers_held) {
        note(record, "outliersHeld",
             "%d outlying samples (beyond %g robust units of the median) were held at the "
             "bulk's extremes, so that the histogram spans the bulk",
             screen.outlier_count, kOutlierLimit);
    }
    const DelayChoice choice = reading.choice;
    switch (choice.basis) {
        // With floor level 0.70 and spread 0.03 the margin is 0.09. A curve 2.0, 1.2, 0.9, 1.3
        // dips at lag 2, rises again by 0.4 and stays above 0.79, so the delay is 2. This is the
        // one case that sets `converged` true; the drift and line checks after the switch may take
        // it back, so they must stay behind it.
        case DelayBasis::minimum:
            record_scalar(record, "estimate", choice.delay, true);
            record_flag(record, "converged", true);
            settle_short_series(context);
            record_text(record, "rule",
                        "first local minimum of the mutual information that stands %g floor "
                        "spreads above its noise floor and below the later curve",
                        kFloorSpreads);
            break;
        // Reached only when no lag qualified as a minimum and I(1) lies below the level plus three
        // spreads. Delay 1 is recorded as a usable value, without a claim of convergence.
        case DelayBasis::independent:
            record_scalar(record, "estimate", choice.delay, true);
            note(record, "independent",
                 "the samples look independent at every lag (the mutual information at lag 1 "
                 "is within its noise floor), as for white noise: no delay structure; delay 1");
            record_text(record, "rule", "none: the mutual information lies within its noise floor");
            break;
        // 1/e is about 0.368, so autocorrelations of 0.8, 0.5 and 0.3 at lags 1 to 3 give a delay
        // of 3. The search stops at the same largest lag as the information curve.
        case DelayBasis::autocorrelation:
            record_scalar(record, "estimate", choice.delay, true);
            note(record, "noMinimum",
                 "the mutual information has no minimum above its noise floor up to lag %d (a "
                 "map's falls straight into it); the delay is the first lag at which the "
                 "autocorrelation is 1/e or below",
                 largest);
            record_text(record, "rule",
                        "first lag at which the autocorrelation is 1/e or below (no significant "
                        "minimum of the mutual information)");
            break;
        // The chosen delay is NaN here, so unlike the other cases this one stores no estimate.
        case DelayBasis::none:
            note(record, "nonStationary",
                 "the mutual information has no minimum above its noise floor up to lag %d and "
                 "the autocorrelation stays above 1/e: the series may be non-stationary (a "
                 "trend, a random walk); difference or detrend it, or raise %s",
                 largest, option_name(context, MAX_LAG));
            record_text(record, "rule",
                        "none: no significant minimum of the mutual information, and the "
                        "autocorrelation does not fall to 1/e");
            break;
    }
    // A drift shapes the information as much as the dynamics do.
    if (screen.drifting && choice.basis != DelayBasis::none && !screen.straight_line) {
        record_flag(record, "converged", false);
        note(record, "nonStationary",
             "the series is not stationary: the means of its %d segments vary by %.2f of its "
             "variance (above %.2f), as for a trend; its mutual information reflects the drift "
             "as much as the dynamics: detrend it, or analyse a stationary stretch",
             kDriftSegments, screen.drift_index, kDriftLimit);
    }
    // A line's information is flat up to binning: any minimum is an artefact.
    if (screen.straight_line) {
        record_flag(record, "converged", false);
        note(record, "trivial",
             "the series is a straight line: it has no delay structure (any minimum of its "
             "mutual information is one of the histogram's bins)");
    }
    // True also when no delay was found or convergence was withdrawn: the notes tell that, and
    // false is kept for refused calls.
    return true;
}

}  // namespace phasekit::estimate
