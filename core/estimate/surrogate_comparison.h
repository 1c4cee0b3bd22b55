// The estimators' comparison with linear surrogates ('Surrogates', n): the
// estimator runs on the data and on n IAAFT surrogates of them, and the
// data's estimate is ranked among the surrogates' (surrogates/rank_test.h).
// A linear Gaussian process with the data's values and spectrum gives
// numbers like the surrogates'; an estimate outside them is evidence of
// structure that such a process does not have.
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"
#include "estimate/estimators.h"

namespace phasekit::estimate {

struct SurrogateRequest {
    std::int32_t count = 0;  // 0: no comparison
    std::uint64_t seed = 0;
};

// Whether the estimator of `entry` takes 'Surrogates' (and 'Seed').
bool takes_surrogates(const EstimatorEntry& entry);

// The request of the call; false with the refusal set for a bad count or
// seed, or a seed without surrogates. Obtains nothing.
bool check_surrogate_request(const Context& context, SurrogateRequest* request);

// The call each surrogate is estimated with: the data's call on another
// series, without the comparison, and with the choices that follow from
// the data's time scale (the delay, the Theiler window, the exponent's
// embedding dimension) fixed to those the data's estimate used, so that
// all n + 1 estimates are made in the same embedding; the entropy's check
// against a bound, which changes no estimate, is left out.
EstimateCall surrogate_call(const EstimateCall& call, const Record& data);

// The estimates of surrogates first ... end-1 (IAAFT, stream k of the
// seed: the same bits in any split) into estimates[0 ... end-first-1]; NaN
// where the rule gives none. `call` is the data's call, `data` its record.
void estimate_surrogates(const EstimateCall& call, const Record& data,
                         const SurrogateRequest& request, std::int32_t first, std::int32_t end,
                         double* estimates, ProgressSpan span);

// The comparison's fields and note, added to the data's record.
void compare_with_surrogates(const EstimateCall& call, Record& record,
                             const SurrogateRequest& request, const double* estimates);

}  // namespace phasekit::estimate
