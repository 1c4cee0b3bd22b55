// Binds the core's working memory and error exit to the host: blocks come
// from the host's allocator, which reclaims them if the call ends early,
// and the error exit is the host's.
#include "common/workspace.h"
#include "mex_host.h"

#include <cstdlib>

namespace phasekit {

void* work_malloc(std::size_t bytes) { return mxMalloc(bytes); }
void* work_calloc(std::size_t count, std::size_t size) { return mxCalloc(count, size); }
void work_free(void* block) { mxFree(block); }

void work_fail(const char* message) {
    mexErrMsgTxt(message);
    std::abort();  // not reached: the error exit does not return
}

}  // namespace phasekit
