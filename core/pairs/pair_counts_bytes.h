// The working memory of far_pair_counts (pairs/pair_counts.h) that grows
// with its arguments, whichever counting path it takes: byte arrays over
// the positions the vectors span, a slot and an offset for each dimension
// up to the largest, and partial counts for each listed dimension and
// radius. The blocks of a fixed size are left out (common/memory_need.h).
#pragma once

#include "common/memory_need.h"

namespace phasekit {

// `positions`: samples the vectors span (count + (mmax - 1) * step);
// `mmax`: the largest dimension; `cells`: listed dimensions times radii.
constexpr double far_pair_count_scratch_bytes(double positions, double mmax, double cells) {
    return bytes_of(positions + 64.0, 3.0) + bytes_of(mmax, 16.0) + bytes_of(cells + 1.0, 40.0);
}

}  // namespace phasekit
