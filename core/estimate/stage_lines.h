// The progress of an estimator's stages, for a call that asks for it
// (EstimateCall::show_progress; the front ends' 'Progress' option): a line
// per stage, its name shown as it begins and its time as it ends,
//     correlation_dimension: pair counts, 10 dimensions x 41 radii ... 3.2 s
// through the host's print service (work_print), which may add the
// stage's percentage in between (common/progress_lines.h). The line begins
// with the name of the call the user made, for the stages of the
// estimators it calls in turn too (the delay under the correlation
// dimension), or with the text the call was given in its place.
#pragma once

#include "common/progress_lines.h"
#include "estimate/estimate.h"

namespace phasekit::estimate {

using StageLine = ShownLine;

// Shows the beginning of a stage's line (`format`, printf style, says
// what the stage does); nothing when the call shows no progress.
StageLine begin_stage(const EstimateCall& call, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Ends the stage's line with its time.
void end_stage(const StageLine& stage);

}  // namespace phasekit::estimate
