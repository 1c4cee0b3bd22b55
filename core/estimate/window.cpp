// The C-C embedding window and delay (Kim, Eykholt & Salas 1999).
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "cc/cc_statistic.h"
#include "estimate/stage_lines.h"
#include "estimate/estimators.h"
#include "estimate/scaling.h"

namespace phasekit::estimate {
namespace {
// Positions of the two options in call.options, also used to name them in messages; the order must
// agree with the order the options are stored in.
enum { MAX_DELAY, LENGTH };

// Looks for `code` by text in the record's `note_codes`; a record without that field counts as
// having no notes.
bool has_note(const Record& record, const char* code) {
    const RecordField* codes = record_find(record, "note_codes");
    if (codes == nullptr) return false;
    for (std::int32_t i = 0; i < codes->rows; ++i) {
        if (std::strcmp(codes->texts[i], code) == 0) return true;
    }
    return false;
}
}  // namespace

// Returns false only when an option or the series is refused, and those checks come before
// open_record. A doubtful result still returns true: the estimate is kept, `converged` is lowered
// to false and a note says why.
bool window_estimator(Context& context) {
    const Series x = context.call.x;
    const bool scan_given = context.call.options[MAX_DELAY].given;
    std::int32_t largest = 0;
    if (scan_given) {
        if (!count_option(context, MAX_DELAY, 3, 0, &largest)) return false;
        if (!check_series(context, 4 * static_cast<std::int64_t>(largest),
                          "four samples for every delay up to %s = %d",
                          option_name(context, MAX_DELAY), largest)) {
            return false;
        }
    } else if (!check_series(context, kShortestForDelay, "%s",
                             "the mutual information chooses the range of the scan")) {
        return false;
    }
    // Without MaxDelay the scan reaches at least delay 20.
    std::int32_t used = x.length < 5000 ? x.length : 5000;
    if (context.call.options[LENGTH].given) {
        std::int32_t length = 0;
        // Without MaxDelay the end of the scan is not known yet, so Length is held against 4 * 20
        // = 80 here; a wider scan chosen below is cut to fit the samples.
        if (!count_option(context, LENGTH, 4 * (scan_given ? largest : 20), 0, &length)) return false;
        used = x.length < length ? x.length : length;
    }

    Record& record = context.record;
    open_record(record);
    // The information's delay rule tells whether there is a delay structure
    // for the C-C statistics to show: among independent samples (white
    // noise), in a map's or a linear process's information (no significant
    // minimum), in a drift or a straight line, a smallest Scor is no window.
    const char* structureless = nullptr;
    {
        // The nested run has its own record and refusal, so its notes and its failure stay out of
        // the caller's. If it is refused, tau stays 2 and `structureless` stays null.
        EstimateCall call = nested_call(context.call, "estimate_delay");
        Record found;
        Refusal refusal;
        Context nested{call, found, refusal};
        double tau = 2;
        if (delay_estimator(nested)) {
            tau = record_number(found, "estimate");
            // A NaN left in place would fail the `< 60` test below and select the widest scan, 60,
            // instead of the shortest, 20.
            if (std::isnan(tau)) tau = 2;
            // The order is a priority: the first code present wins, and the chain of notes below
            // takes whatever is not one of the first three as `trivial`. The pointer kept is to a
            // literal, so it outlives record_release(found).
            for (const char* code : {"independent", "noMinimum", "nonStationary", "trivial"}) {
                if (structureless == nullptr && has_note(found, code)) structureless = code;
            }
        }
        record_release(found);
        if (!scan_given) {
            // Ten times tau, held to 20 ... 60: tau 1 gives 20, tau 3 gives 30, tau 9 gives 60.
            const double scan = 10 * tau < 60 ? 10 * tau : 60;
            largest = static_cast<std::int32_t>(scan > 20 ? scan : 20);
            if (used < 4 * largest) {
                const std::int32_t wanted = largest;
                // With 130 samples and tau 9 the scan wants 60 delays, hence 240 samples, and is
                // cut to 130 / 4 = 32.
                largest = used / 4;
                note_short_series(context, 4 * static_cast<std::int64_t>(wanted),
                                  "that a scan of the delays up to %d needs (four each); delays "
                                  "up to %d are scanned",
                                  wanted, largest);
            }
        }
    }
    record_flag(record, "converged", true);
    record_text(record, "rule", "window: smallest Scor; delay: first local minimum of dSmean");
    double* delays = record_matrix(record, "delays", largest, 1, true);
    for (std::int32_t t = 0; t < largest; ++t) delays[t] = t + 1;
    double* mean = record_matrix(record, "Smean", largest, 1);
    double* spread = record_matrix(record, "dSmean", largest, 1);
    double* corrected = record_matrix(record, "Scor", largest, 1);
    const Routines& routines = context.call.routines;
    const StageLine stage = begin_stage(context.call, "C-C sweep, delays 1-%d", largest);
    if (routines.cc_sweep != nullptr) {
        routines.cc_sweep(routines.context, mean, spread, corrected, x.data, used, largest);
    } else {
        cc_sweep(mean, spread, corrected, x.data, used, largest);
    }
    end_stage(stage);

    // The first smallest Scor, NaN ignored (the first delay when all are NaN).
    std::int32_t smallest = 0;
    // Needed because the first entry may be NaN: a `<` against it is false, so `smallest` would
    // stay at 0. The strict `<` keeps the earliest delay on ties.
    bool any = false;
    for (std::int32_t t = 0; t < largest; ++t) {
        if (std::isnan(corrected[t])) continue;
        if (!any || corrected[t] < corrected[smallest]) smallest = t;
        any = true;
    }
    const std::int32_t window = smallest + 1;
    record_scalar(record, "estimate", window, true);
    // A minimum on the edge of the scan may be just the lowest point so far of a curve that is
    // still falling.
    if (window == largest) {
        record_flag(record, "converged", false);
        note(record, "windowAtEnd", "the smallest Scor is at the largest delay scanned, %d: raise %s",
             largest, option_name(context, MAX_DELAY));
    }
    if (structureless != nullptr) {
        record_flag(record, "converged", false);
        if (std::strcmp(structureless, "independent") == 0) {
            note(record, "independent",
                 "the samples look independent (the mutual information at lag 1 is within its "
                 "noise floor), as for white noise: the C-C statistics have no delay structure "
                 "to read a window or a delay from");
        } else if (std::strcmp(structureless, "noMinimum") == 0) {
            note(record, "noMinimum",
                 "the mutual information has no minimum above its noise floor (a map's falls "
                 "straight into it; a linear process's decays smoothly): the C-C statistics "
                 "have no delay structure to read a window or a delay from; for a map take "
                 "delay 1 and the dimension of estimate_dimension");
        } else if (std::strcmp(structureless, "nonStationary") == 0) {
            note(record, "nonStationary",
                 "the series drifts, as for a trend or a random walk: the C-C statistics of a "
                 "non-stationary series show no window; difference or detrend it");
        } else {
            note(record, "trivial",
                 "the series is a straight line: it has no delay structure to read a window "
                 "or a delay from");
        }
    }
    const std::int32_t k = first_local_minimum(spread, largest);
    // Stays NaN when dSmean gives no delay; the quotient behind `dimension` is then NaN too.
    double delay = std::nan("");
    if (k < 0) {
        record_flag(record, "converged", false);
        note(record, "noDelay", "dSmean has no local minimum up to delay %d: raise %s", largest,
             option_name(context, MAX_DELAY));
    } else {
        delay = k + 1;
    }
    double zero_delay = std::nan("");
    for (std::int32_t z = 0; z + 1 < largest; ++z) {
        // The first sign change or exact zero of Smean, taken at the neighbour nearer zero: 0.03
        // at delay 4 and -0.01 at delay 5 give 5, and a tie gives the earlier delay. NaN products
        // fail the test.
        if (mean[z] * mean[z + 1] <= 0) {
            zero_delay = std::fabs(mean[z + 1]) < std::fabs(mean[z]) ? z + 2 : z + 1;
            break;
        }
    }
    record_scalar(record, "delay", delay, true);
    record_scalar(record, "zero_delay", zero_delay, true);
    // The window spans (dimension - 1) * delay: window 18 and delay 5 give 3.6, rounded to 4, so
    // dimension 5.
    record_scalar(record, "dimension", round_half_away(window / delay) + 1, true);
    record_scalar(record, "length", used, true);
    settle_short_series(context);
    return true;
}

}  // namespace phasekit::estimate
