// The memory ml_entropy_over_dimensions(out, s, n_s, fs, tau, dims, n_m,
// bmax, w) needs (common/memory_need.h): n_m results; for the thinned
// series of n = n_s / tau values its copy, the run counts (3 n), the
// counts of runs at least so long, the histogram of one dimension, the
// mask of a diagonal and the starts and ends of its runs.
#pragma once

#include <cstdint>

#include "common/memory_need.h"

namespace phasekit {

constexpr double ml_entropy_bytes(std::int32_t n_s, std::int32_t tau, std::int32_t n_m) {
    const double n = tau < 1 || n_s < 1 ? 0.0 : static_cast<double>(n_s / tau);
    return bytes_of(n_m, 8) + bytes_of(n + 80.0, 57);
}

}  // namespace phasekit
