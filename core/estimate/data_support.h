// Whether a series supports a judged invariant at all, whatever its curves
// look like: a drifting series, a few outliers, a coarse quantisation,
// independent samples and a straight line get `converged` false, each with
// a note that says what was found and what to do.
#pragma once

#include "common/series.h"
#include "estimate/estimators.h"
#include "estimate/series_screen.h"

namespace phasekit::estimate {

// Whether the samples look independent at every lag: the mutual
// information at lag 1 (default_delay_bins bins) lies within the noise
// floor (below level + kFloorSpreads spreads), as for white noise.
bool looks_independent(Series x, const SeriesScreen& screen);

// Applied once to the finished result of an estimator of an invariant
// (correlation_dimension, kolmogorov_entropy, lyapunov_exponent,
// estimate_dimension): the screen's notes, and `converged` set false where
// the series cannot support the number. Other estimators are left alone.
void judge_support(Context& context);

}  // namespace phasekit::estimate
