/*
 * Refuses a call whose stated need passes half of what the host reports free at that moment, and
 * words the refusal.
 */
#include "common/memory_need.h"

#include <cmath>
#include <cstdio>

#include "common/workspace.h"

namespace phasekit {

namespace {

constexpr double kGibibyte = 1024.0 * 1024.0 * 1024.0;

}  // namespace

bool exceeds_available_memory(double need, char* message, std::size_t size) {
    const double available = work_memory_available();
    // Negated, so a NaN need is not refused; an infinite answer from the host refuses nothing.
    if (!(need > kShareOfAvailableMemory * available)) return false;
    std::snprintf(message, size,
                  "The results and working memory of this call need %.0f bytes (%.1f GiB), "
                  "more than half of the memory available%s%.0f bytes (%.1f GiB) available.",
                  need, need / kGibibyte, kMemoryAvailableClause, std::floor(available),
                  available / kGibibyte);
    return true;
}

}  // namespace phasekit
