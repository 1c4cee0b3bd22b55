// The memory a trajectory needs (common/memory_need.h): its N rows of n
// coordinates; the integration's own state vectors are of a fixed size.
#pragma once

#include <cstdint>

#include "common/memory_need.h"

namespace phasekit {

constexpr double rk4_trajectory_bytes(std::int32_t n, std::int32_t N) {
    return bytes_of(static_cast<double>(N) * n, 8);
}

}  // namespace phasekit
