// The progress lines of an estimator's stages, for a call that asks for
// them (EstimateCall::show_progress; the front ends' 'Progress' option):
//     correlation_dimension: pair counts, 10 dimensions x 41 radii ...
// as a stage begins, and as it ends the same text with its time,
//     correlation_dimension: pair counts, 10 dimensions x 41 radii: 3.2 s
// through the host's print service (work_print). The stages of an
// estimator that another calls in turn (the delay under the correlation
// dimension) carry the name of the call the user made.
#pragma once

#include <chrono>

#include "estimate/estimate.h"

namespace phasekit::estimate {

struct StageLine {
    bool shown = false;
    std::chrono::steady_clock::time_point started{};
    char text[160] = {};
};

// Shows the line of a stage beginning (`format`, printf style, says what
// it does); nothing when the call shows no progress.
StageLine begin_stage(const EstimateCall& call, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Shows the stage's line again with its time.
void end_stage(const StageLine& stage);

}  // namespace phasekit::estimate
