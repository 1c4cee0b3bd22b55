// What the estimators share inside the subsystem: the call being run, the
// checks of its arguments in the host's words, and one entry per estimator.
#pragma once

#include <cstdint>

#include "estimate/estimate.h"
#include "estimate/record.h"

namespace phasekit::estimate {

struct Context {
    const EstimateCall& call;
    Record& record;
    Refusal& refusal;
    bool short_series = false;  // a short-series note was made: not converged
};

// The option's name as the host's messages quote it: 'MaxLag' or max_lag.
struct Label {
    char text[48];
};
Label option_label(const Context& context, std::int32_t option);
// The bare name, as a note says "raise MaxLag" or "raise max_lag".
const char* option_name(const Context& context, std::int32_t option);

// Each returns false with the refusal set.
bool count_option(const Context& context, std::int32_t option, std::int32_t least,
                  std::int32_t fallback, std::int32_t* value);
bool real_option(const Context& context, std::int32_t option, double fallback, double* value);
// The series: every sample finite, not constant, at least `needed` samples
// (`why`, printf style, says what for). Obtains no memory, so that every
// refusal of the arguments comes before any work.
bool check_series(const Context& context, std::int64_t needed, const char* why, ...)
    __attribute__((format(printf, 3, 4)));

// A series shorter than `reliable` samples, the length the rule is made
// for (`what` says why): noted, and the estimate is not converged.
void note_short_series(Context& context, std::int64_t reliable, const char* what, ...)
    __attribute__((format(printf, 3, 4)));
// converged false when the series was short; call last.
void settle_short_series(Context& context);

// A note: its code and its text, appended to the fields note_codes and notes.
void note(Record& record, const char* code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The common fields every result starts with, in their fixed order.
void open_record(Record& record);

// The call for another estimator on the same series and host, every option
// at its default.
EstimateCall nested_call(const EstimateCall& call, const char* estimator);

// The delay of an estimator that takes a Delay option (index `option`):
// that option when given, else estimate_delay's (1, with a note, when
// the mutual information gives none). check_delay_option refuses a bad one
// before any work.
bool check_delay_option(const Context& context, std::int32_t option);
std::int32_t delay_of(Context& context, std::int32_t option);
// The least series that estimate_delay reads a delay from.
inline constexpr std::int32_t kShortestForDelay = 20;

// One estimator's rule on the call's series, its support judged; the
// comparison with surrogates left out. false with the refusal set.
bool estimate_once(const EstimateCall& call, Record& record, Refusal& refusal);

bool delay_estimator(Context& context);
bool window_estimator(Context& context);
bool dimension_estimator(Context& context);
bool correlation_estimator(Context& context);
bool entropy_estimator(Context& context);
bool lyapunov_estimator(Context& context);

// Whole numbers as "[8 9 10]", one alone as "8".
void values_text(char* out, std::int32_t capacity, const double* values, std::int32_t count);

}  // namespace phasekit::estimate
