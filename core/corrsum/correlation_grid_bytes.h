// The memory correlation_grid(out, x, tau, dims, n, radii, k, w) needs
// (common/memory_need.h): the n x k result and its far counts; the
// normalised copy of the series and, when it counts by boxes, the block of
// its boxes (box_counts.h: the sorted values, the offsets and pairs tested
// of at most two boxes a point, the points by box with up to 16 leading
// coordinates each, the wild points) and the boxing's own work: at most
// 84 + 8 min(mmax, 16) bytes a sample in all; for each dimension up to the
// largest counted (at most the series' length) its slot, and its near
// counts under every radius; and the pair counting's scratch.
#pragma once

#include <cstdint>

#include "common/memory_need.h"
#include "pairs/pair_counts_bytes.h"

namespace phasekit {

constexpr double correlation_grid_bytes(std::int32_t N, const std::int32_t* dims,
                                        std::int32_t n, std::int32_t k) {
    double largest = 0.0;
    for (std::int32_t j = 0; j < n; ++j)
        if (dims[j] > largest) largest = dims[j];
    const double samples = N < 0 ? 0.0 : N;
    const double mmax = largest < samples ? largest : samples;
    const double cells = static_cast<double>(n < 0 ? 0 : n) * (k < 0 ? 0 : k);
    const double kept = mmax < 16.0 ? mmax : 16.0;
    return bytes_of(cells, 3 * 8) + bytes_of(samples, 84.0 + 8.0 * kept) +
           bytes_of(mmax, 16.0 * (k + 1.0)) +
           far_pair_count_scratch_bytes(samples, mmax, cells);
}

}  // namespace phasekit
