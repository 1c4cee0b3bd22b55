// Host-free binding of the core's working memory and error exit.
//
// Blocks come from malloc/calloc/free. work_fail releases every block the
// calling thread still holds (a core call frees all of its blocks before a
// normal return, so those are exactly the failed call's) and then throws
// CallFailed carrying the message bytes, which ends the call as a host's
// error exit would.
#pragma once

#include <cstddef>
#include <string>

namespace phasekit {

struct CallFailed {
    std::string message;  // the bytes passed to work_fail, without the NUL
};

// Number of blocks the calling thread holds now; 0 after every call.
std::size_t work_blocks_outstanding();

}  // namespace phasekit
