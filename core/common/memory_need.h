// How much memory a call needs, and the refusal of a call that needs more
// than the host can give (work_memory_available).
//
// Each call states its need once, beside its entry point (cc_sweep_bytes,
// correlation_grid_bytes, ...): its results and the working memory that
// grows with its arguments, so that a call too large for the machine is
// refused before it obtains anything. Blocks of a fixed size are left out;
// where a fast path's memory depends on the data, the need is the most it
// can take. Bytes are doubles: a product of 32-bit counts and element
// sizes never wraps, and every count below 2^53 is exact.
#pragma once

#include <cstddef>

namespace phasekit {

// count * element bytes; nothing for a count below 0.
constexpr double bytes_of(double count, double element_bytes) {
    return count > 0.0 ? count * element_bytes : 0.0;
}

// A call may take at most this share of the memory available: its caller
// must still have room to use the results (any arithmetic on a result, or a
// piece of one, makes another array of its size). The refusal says "half".
inline constexpr double kShareOfAvailableMemory = 0.5;

// The words of the refusal that follow the need; what follows them is the
// host's answer at the time of the call, which differs from call to call.
inline constexpr char kMemoryAvailableClause[] = "; the machine has ";

// True when `need` bytes exceed kShareOfAvailableMemory of
// work_memory_available(); the refusal's message is then written into
// `message`:
//   "The results and working memory of this call need 51539607552 bytes
//    (48.0 GiB), more than half of the memory available; the machine has
//    10737418240 bytes (10.0 GiB) available."
bool exceeds_available_memory(double need, char* message, std::size_t size);

}  // namespace phasekit
