// Host-free binding of the core's working memory and error exit.
//
// Blocks come from malloc/calloc/free. work_fail releases every block the
// calling thread still holds (a core call frees all of its blocks before a
// normal return, so those are exactly the failed call's) and then throws
// CallFailed carrying the message bytes and the reason, which ends the call
// as a host's error exit would; a block malloc cannot give ends it with
// Failure::kOutOfMemory. work_free of a block so released (by a destructor
// while the call unwinds) does nothing.
//
// work_poll asks the calling thread's poll handler, if one is set; when the
// handler answers true, the blocks are released as by work_fail and
// CallInterrupted is thrown. work_print hands the text to the calling
// thread's print handler, if one is set.
#pragma once

#include <cstddef>
#include <string>

#include "workspace.h"

namespace phasekit {

struct CallFailed {
    std::string message;  // the bytes passed to work_fail, without the NUL
    Failure reason = Failure::kGeneral;
};

struct CallInterrupted {};

// Called by work_poll with the handler's context and the progress; true
// ends the call.
using PollHandler = bool (*)(void* context, double progress);

// Sets the calling thread's poll handler (nullptr clears it).
void set_poll_handler(PollHandler handler, void* context);

// Called by work_print with the handler's context and the text.
using PrintHandler = void (*)(void* context, const char* text);

// Sets the calling thread's print handler (nullptr clears it: the text is
// dropped).
void set_print_handler(PrintHandler handler, void* context);

// Number of blocks the calling thread holds now; 0 after every call.
std::size_t work_blocks_outstanding();

}  // namespace phasekit
