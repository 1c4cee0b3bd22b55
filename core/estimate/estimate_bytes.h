// The memory an estimator needs (common/memory_need.h), stated before it
// has chosen its delay, dimension or radii: the most its stages can take on
// the series, at the largest values its options allow. Each stage is the
// routine it calls (its own *_bytes need), the copies of the series it
// makes, and the curves the record keeps; the stages run one after
// another, each nested estimator (the delay, the dimension, the exponent
// of K's bound) counted as a stage.
#pragma once

#include "estimate/estimate.h"

namespace phasekit::estimate {

double estimator_bytes(const EstimateCall& call);

}  // namespace phasekit::estimate
