// The checks of the estimators' arguments, in the words of the host.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "estimate/estimators.h"

namespace phasekit::estimate {

// Checks an estimator's options, sampling rate and series before it computes, and turns
// shortcomings met later into notes on its record. A failed check words its refusal into
// context.refusal, with option names spelled for the host, and returns false so that the estimator
// can stop. After the checks comes open_record, then notes are added as the work goes on, and
// settle_short_series must have the last word on convergence. When the caller leaves out the
// delay, it comes from a nested run of the delay estimator on the same series.
Label option_label(const Context& context, std::int32_t option) {
    Label label{};
    const OptionEntry& entry = context.call.entry->options[option];
    if (context.call.host == Host::matlab) {
        std::snprintf(label.text, sizeof label.text, "'%s'", entry.matlab);
    } else {
        std::snprintf(label.text, sizeof label.text, "%s", entry.python);
    }
    return label;
}

// Gives the bare name, without the quotes that option_label adds for MATLAB.
const char* option_name(const Context& context, std::int32_t option) {
    const OptionEntry& entry = context.call.entry->options[option];
    return context.call.host == Host::matlab ? entry.matlab : entry.python;
}

// On a refusal *value stays untouched. A missing option yields the fallback without comparing it
// with least, so the caller must pass a fallback it can use.
bool count_option(const Context& context, std::int32_t option, std::int32_t least,
                  std::int32_t fallback, std::int32_t* value) {
    const OptionSlot& slot = context.call.options[option];
    if (!slot.given) {
        *value = fallback;
        return true;
    }
    const double number = slot.number;
    // The upper bound is the largest 32-bit integer, so the cast below cannot overflow. With least
    // = 1, 3 passes while 2.5, 0, 3e9 and NaN are refused.
    if (slot.invalid || !std::isfinite(number) || number != std::floor(number) || number < least ||
        number > 2147483647.0) {
        refuse(context.refusal, "badOption", "%s must be a whole number of at least %d.",
               option_label(context, option).text, least);
        return false;
    }
    *value = static_cast<std::int32_t>(number);
    return true;
}

// Infinities pass here; a caller that needs a bound must test for it, as the correlation dimension
// does for its reference points.
bool real_option(const Context& context, std::int32_t option, double fallback, double* value) {
    const OptionSlot& slot = context.call.options[option];
    if (!slot.given) {
        *value = fallback;
        return true;
    }
    if (slot.invalid || std::isnan(slot.number)) {
        refuse(context.refusal, "badOption", "%s must be a number, not %s.",
               option_label(context, option).text, slot.invalid ? "of another kind" : "NaN");
        return false;
    }
    *value = slot.number;
    return true;
}

// The first problem found is the one reported, in a fixed order: a sample that is not finite, a
// constant series, too few samples. A short constant series is therefore called constant.
bool check_series(const Context& context, std::int64_t needed, const char* why, ...) {
    const Series x = context.call.x;
    for (std::int32_t i = 0; i < x.length; ++i) {
        if (!std::isfinite(x.data[i])) {
            // Spelled here: C libraries print NaN and infinities each their own way.
            const bool matlab = context.call.host == Host::matlab;
            const char* value = std::isnan(x.data[i]) ? (matlab ? "NaN" : "nan")
                                : x.data[i] > 0       ? (matlab ? "Inf" : "inf")
                                                      : (matlab ? "-Inf" : "-inf");
            if (matlab) {
                // MATLAB counts samples from 1, so the value at index 4 is sample 5 here and x[4]
                // in the message for Python.
                refuse(context.refusal, "notFinite",
                       "sample %d of the series is %s; every sample must be finite: remove or "
                       "fill the gaps first.",
                       i + 1, value);
            } else {
                refuse(context.refusal, "notFinite",
                       "sample x[%d] of the series is %s; every sample must be finite: remove "
                       "or fill the gaps first.",
                       i, value);
            }
            return false;
        }
    }
    // A series of one sample or none does not count as constant; it is left to the length test
    // below.
    bool constant = x.length > 1;
    for (std::int32_t i = 1; i < x.length && constant; ++i) constant = x.data[i] == x.data[0];
    if (constant) {
        refuse(context.refusal, "constant",
               "every sample of the series is %g; a constant series has no dynamics to measure.",
               x.data[0]);
        return false;
    }
    if (x.length < needed) {
        char reason[320];
        va_list arguments;
        // The reason is a format of its own, expanded only once the series is known to be too
        // short, and cut to fit the buffer.
        va_start(arguments, why);
        std::vsnprintf(reason, sizeof reason, why, arguments);
        va_end(arguments);
        refuse(context.refusal, "tooShort",
               "the series has %d samples; at least %lld are needed (%s).", x.length,
               static_cast<long long>(needed), reason);
        return false;
    }
    return true;
}

// Each call adds one row to notes and one to note_codes, so the same index in both belongs to one
// note. Text beyond 599 characters is cut.
void note(Record& record, const char* code, const char* format, ...) {
    char text[600];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    record_append(record, "notes", "%s", text);
    record_append(record, "note_codes", "%s", code);
}

// Starts from the answer "nothing found": an estimator that returns early leaves NaN and not
// converged, and sets only what it has established.
void open_record(Record& record) {
    record_scalar(record, "estimate", std::nan(""));
    record_scalar(record, "spread", std::nan(""));
    record_flag(record, "converged", false);
    record_texts(record, "notes");
    record_texts(record, "note_codes");
    record_text(record, "rule", "%s", "");
}

// Options and the positional argument are not copied, so the inner estimator does not see the
// outer one's settings. shown_call passes on the outermost name through several levels of nesting.
EstimateCall nested_call(const EstimateCall& call, const char* estimator) {
    EstimateCall nested;
    nested.entry = estimator_named(estimator);
    nested.host = call.host;
    nested.x = call.x;
    nested.span = call.span;
    nested.routines = call.routines;
    nested.show_progress = call.show_progress;
    nested.shown_text = call.shown_text;
    nested.shown_call = call.shown_call != nullptr ? call.shown_call : call.entry->name;
    return nested;
}

// A given delay is checked by value only, without a look at the series; the caller still has to
// run check_series itself.
bool check_delay_option(const Context& context, std::int32_t option) {
    std::int32_t tau = 0;
    if (context.call.options[option].given) return count_option(context, option, 1, 1, &tau);
    return check_series(context, kShortestForDelay, "%s",
                        "the delay is chosen from the mutual information");
}

// Call check_delay_option first: the result of count_option is ignored here. Without a given delay
// this may add a note, so the record should be open by then.
std::int32_t delay_of(Context& context, std::int32_t option) {
    std::int32_t tau = 1;
    if (context.call.options[option].given) {
        count_option(context, option, 1, 1, &tau);  // checked before
        return tau;
    }
    EstimateCall call = nested_call(context.call, "estimate_delay");
    // The inner run gets its own record and refusal, so its failure does not refuse the outer
    // call; it becomes a note and delay 1.
    Record found;
    Refusal refusal;
    Context nested{call, found, refusal};
    const double delay = delay_estimator(nested) ? record_number(found, "estimate") : NAN;
    if (std::isnan(delay)) {
        const RecordField* notes = record_find(found, "notes");
        note(context.record, "noDelay", "no delay from the mutual information (%s); delay 1 used",
             notes != nullptr && notes->rows > 0 ? notes->texts[0] : refusal.message);
    } else {
        tau = static_cast<std::int32_t>(delay);
    }
    // Released only after the note above, which may read its text from this record.
    record_release(found);
    return tau;
}

void note_short_series(Context& context, std::int64_t reliable, const char* what, ...) {
    char reason[320];
    va_list arguments;
    va_start(arguments, what);
    std::vsnprintf(reason, sizeof reason, what, arguments);
    va_end(arguments);
    note(context.record, "shortSeries",
         "a short series: %d samples, fewer than the %lld %s; the estimate is a rough guide, "
         "not converged",
         context.call.x.length, static_cast<long long>(reliable), reason);
    context.short_series = true;
}

// Call it after the last place that sets converged to true, or a short series would be reported as
// converged.
void settle_short_series(Context& context) {
    if (context.short_series) record_flag(context.record, "converged", false);
}

// One value is written bare, as 8; several are bracketed, as [8 9 10].
void values_text(char* out, std::int32_t capacity, const double* values, std::int32_t count) {
    if (count == 1) {
        std::snprintf(out, static_cast<std::size_t>(capacity), "%d",
                      static_cast<int>(values[0]));
        return;
    }
    std::int32_t used = std::snprintf(out, static_cast<std::size_t>(capacity), "[");
    // snprintf returns the length it wanted to write, so used can pass capacity once text is cut.
    // Testing it before each write keeps the remaining size from going negative.
    for (std::int32_t k = 0; k < count && used < capacity; ++k) {
        used += std::snprintf(out + used, static_cast<std::size_t>(capacity - used), "%s%d",
                              k == 0 ? "" : " ", static_cast<int>(values[k]));
    }
    if (used < capacity) std::snprintf(out + used, static_cast<std::size_t>(capacity - used), "]");
}

}  // namespace phasekit::estimate

#include "estimate/rate.h"

namespace phasekit::estimate {

bool sampling_rate(const Context& context, double* fs) {
    const EstimateCall& call = context.call;
    if (!call.positional_given) {
        refuse(context.refusal, "badRate",
               "pass the sampling rate %s, samples per unit of time, after the series.",
               call.host == Host::matlab ? "FS" : "fs");
        return false;
    }
    // Unlike real_option, this refuses infinities as well as NaN, zero and negative rates.
    if (call.positional_invalid || !std::isfinite(call.positional) || !(call.positional > 0)) {
        refuse(context.refusal, "badRate",
               "the sampling rate fs must be one finite number above 0 (samples per unit of "
               "time), e.g. 100.");
        return false;
    }
    *fs = call.positional;
    return true;
}

}  // namespace phasekit::estimate
