// Binds the core's working memory, error exit and poll to the host: blocks
// come from the host's allocator, which reclaims them if the call ends
// early, and the error exit is the host's. The memory available is the
// operating system's answer (no host call reports it on every host).
//
// The poll is answered by GNU Octave's interrupt check: after Ctrl-C it
// unwinds the call as Octave's error exit does, and Octave reclaims the
// call's blocks and unreturned arrays. The MATLAB builds answer nothing, so
// they import exactly the host calls they did before.
#include "common/system_memory.h"
#include "common/workspace.h"
#include "mex_host.h"

#include <cstdlib>

#ifdef PHASEKIT_HOST_OCTAVE
#include <octave/quit.h>
#endif

namespace phasekit {

void* work_malloc(std::size_t bytes) { return mxMalloc(bytes); }
void* work_calloc(std::size_t count, std::size_t size) { return mxCalloc(count, size); }
void work_free(void* block) { mxFree(block); }

// The host shows the message alone: its callers tell failures apart by the
// gateways' identifiers, which no failure of the core's carries.
void work_fail(const char* message, Failure) {
    mexErrMsgTxt(message);
    std::abort();  // not reached: the error exit does not return
}

void work_poll(double) {
#ifdef PHASEKIT_HOST_OCTAVE
    octave_quit();
#endif
}

double work_memory_available() { return system_memory_available(); }

}  // namespace phasekit
