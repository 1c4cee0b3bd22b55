// The memory average_mutual_information(output, series, L, B) needs
// (common/memory_need.h): L + 1 results; the bin of every sample and its
// place in three orders; the joint table of B x B cells (and its record of
// occupied cells); the edges and marginals of B bins.
#pragma once

#include <cstdint>

#include "common/memory_need.h"

namespace phasekit {

constexpr double average_mutual_information_bytes(std::int32_t n, std::int32_t L,
                                                  std::int32_t B) {
    const double bins = B < 1 ? 0.0 : B;
    return bytes_of(L + 1.0, 8) + bytes_of(n, 16) + bytes_of(bins * bins, 16) +
           bytes_of(bins + 1.0, 40);
}

}  // namespace phasekit
