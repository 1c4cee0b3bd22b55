// Working memory and the one error exit of the numerical core.
//
// The core never sees a host. These calls are bound at link time:
// in a plug-in to the host's allocator and error exit (host/workspace_mex.cpp),
// in host-free builds to the C library (core/common/workspace_libc.cpp).
//
// No result of work_malloc or work_calloc needs testing: a binding that
// cannot supply the block ends the call through work_fail instead.
// Core code must stay exception-neutral (no noexcept on routines that
// allocate or fail), because a binding may end the call by unwinding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace phasekit {

// Why a call ends through the error exit, for a binding that reports
// failures by kind (the plug-ins show the message alone).
enum class Failure : std::int32_t { kGeneral, kOutOfMemory, kReserveTooSmall };

void* work_malloc(std::size_t bytes);                     // uninitialised block
void* work_calloc(std::size_t count, std::size_t size);  // zero-filled block
void work_free(void* block);

// Ends the current call with a NUL-terminated message; never returns.
// The binding reclaims the blocks the call still holds.
[[noreturn]] void work_fail(const char* message, Failure reason = Failure::kGeneral);

// Lets the host look in between blocks of work, a few milliseconds of work
// apart at most: `progress` is the fraction of the call's work done, in
// [0, 1], or negative when it is not known. The binding may end the call
// here (an interrupt from the user), exactly as work_fail ends it, blocks
// reclaimed; otherwise it returns at once.
void work_poll(double progress);

// Shows text to the user at once (the progress of a long call that asked
// for it): NUL-terminated, a line ended by its '\n', so that a line can be
// shown in pieces as the work goes. A binding with nowhere to show text
// drops it. Showing text changes no result.
void work_print(const char* text);

// The bytes of memory the host can still give a call, as the operating
// system reports them now (core/common/system_memory.h); a call compares
// its need with this before it obtains anything (core/common/memory_need.h).
double work_memory_available();

}  // namespace phasekit
