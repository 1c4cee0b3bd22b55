// The memory reference_grid(out, x, tau, dims, n, radii, k, w, runs) needs
// (common/memory_need.h): the n x k result, the far counts and the two
// sets of lag counts a part keeps, the normalised copy of the series, and
// the scratch of the lag counting over at most L + 256 vectors (a part,
// reference_far_counts, needs all but the result and the copy).
#pragma once

#include <cstdint>

#include "common/memory_need.h"
#include "pairs/pair_counts_bytes.h"

namespace phasekit {

constexpr double reference_far_count_bytes(std::int32_t mmax, std::int32_t n, std::int32_t k,
                                           std::int32_t tau, std::int32_t run_length) {
    const double cells = static_cast<double>(n < 0 ? 0 : n) * (k < 0 ? 0 : k);
    const double reach = static_cast<double>(mmax < 1 ? 0 : mmax - 1) * (tau < 0 ? 0 : tau);
    return bytes_of(cells, 3 * 8) +
           far_pair_count_scratch_bytes(run_length + 256.0 + reach, mmax, cells);
}

constexpr double reference_grid_bytes(std::int32_t N, std::int32_t mmax, std::int32_t n,
                                      std::int32_t k, std::int32_t tau, std::int32_t run_length) {
    const double cells = static_cast<double>(n < 0 ? 0 : n) * (k < 0 ? 0 : k);
    return bytes_of(cells, 8) + bytes_of(N < 0 ? 0.0 : N, 8) +
           reference_far_count_bytes(mmax, n, k, tau, run_length);
}

}  // namespace phasekit
