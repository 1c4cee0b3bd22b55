// The embedding delay: the first minimum of the average mutual information
// (Fraser & Swinney 1986), or the C-C delay of the window estimator.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "estimate/estimators.h"
#include "estimate/scaling.h"
#include "mutual_info/average_mutual_information.h"

namespace phasekit::estimate {
namespace {

enum { METHOD, MAX_LAG, BINS };

// Replaces every `from` in `text` (of `capacity` bytes) by `to`.
void replace_all(char* text, std::size_t capacity, const char* from, const char* to) {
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
    result[used < sizeof result ? used : sizeof result - 1] = '\0';
    std::snprintf(text, capacity, "%s", result);
}

bool cc_delay(Context& context) {
    EstimateCall call = nested_call(context.call, "estimate_window");
    call.options[0] = context.call.options[MAX_LAG];  // MaxDelay
    Context window{call, context.record, context.refusal};
    if (!window_estimator(window)) {
        replace_all(context.refusal.message, sizeof context.refusal.message,
                    option_label(window, 0).text, option_label(context, MAX_LAG).text);
        return false;
    }
    Record& record = context.record;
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
    if (!count_option(context, BINS, 2, 32, &bins)) return false;
    std::int32_t largest = x.length / 4 < 100 ? x.length / 4 : 100;
    if (context.call.options[MAX_LAG].given) {
        if (!count_option(context, MAX_LAG, 2, 0, &largest)) return false;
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
    open_record(record);
    // A short series gets as many bins as it has tens of samples.
    if (!bins_given && x.length < 10 * bins) {
        bins = x.length / 10;
        note_short_series(context, 320, "that the 32 bins of the mutual information need (%d used)",
                          bins);
    }
    record_text(record, "method", "information");
    double* lags = record_matrix(record, "lags", largest + 1, 1, true);
    for (std::int32_t k = 0; k <= largest; ++k) lags[k] = k;
    double* information = record_matrix(record, "information", largest + 1, 1);
    average_mutual_information(information, context.call.x, largest, bins);
    record_scalar(record, "bins", bins, true);

    const std::int32_t k = first_local_minimum(information, largest + 1);
    if (k >= 0) {
        record_scalar(record, "estimate", k, true);
        record_flag(record, "converged", true);
        record_text(record, "rule", "first local minimum of the mutual information");
        settle_short_series(context);
        return true;
    }
    const double level = information[0] / std::exp(1.0);
    std::int32_t below = -1;
    for (std::int32_t j = 0; j <= largest && below < 0; ++j) {
        if (information[j] < level) below = j;
    }
    if (below < 0) {
        note(record, "noMinimum",
             "the mutual information has no minimum up to lag %d and stays above I(0)/e: "
             "raise %s or pass the delay yourself",
             largest, option_name(context, MAX_LAG));
        record_text(record, "rule",
                    "none: the mutual information has no minimum and does not fall below I(0)/e");
        return true;
    }
    note(record, "noMinimum",
         "the mutual information has no minimum up to lag %d; the delay is where it falls "
         "below I(0)/e",
         largest);
    record_scalar(record, "estimate", below, true);
    record_text(record, "rule", "first lag at which the mutual information falls below I(0)/e");
    return true;
}

}  // namespace phasekit::estimate
