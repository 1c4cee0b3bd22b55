// Binds the core's working memory, error exit, poll and print service to
// the host: blocks come from the host's allocator, which reclaims them if
// the call ends early, and the error exit is the host's. The memory
// available is the operating system's answer (no host call reports it on
// every host).
//
// The poll is answered by GNU Octave's interrupt check: after Ctrl-C it
// unwinds the call as Octave's error exit does, and Octave reclaims the
// call's blocks and unreturned arrays. The MATLAB builds answer nothing.
// Text the core prints goes to the host's command window at once (flushed:
// a plug-in's text is otherwise shown only when the call ends); in a stage
// of a call that shows its progress, the poll adds the stage's percentage
// to its line every few seconds.
#include "common/progress_lines.h"
#include "common/system_memory.h"
#include "common/workspace.h"
#include "mex_host.h"

#include <chrono>
#include <cstdlib>

#ifdef PHASEKIT_HOST_OCTAVE
#include <octave/quit.h>
#endif

namespace phasekit {
namespace {

// A plug-in runs one call at a time, on the host's thread.
struct ShownProgress {
    bool shown = false;
    PercentLines percentages;
};
ShownProgress shown_progress;

double host_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void show_text(const char* text) {
    mexPrintf("%s", text);
#ifdef PHASEKIT_HOST_OCTAVE
    mexEvalString("fflush (stdout);");
#else
    mexEvalString("drawnow;");
#endif
}

}  // namespace

void* work_malloc(std::size_t bytes) { return mxMalloc(bytes); }
void* work_calloc(std::size_t count, std::size_t size) { return mxCalloc(count, size); }
void work_free(void* block) { mxFree(block); }

// The host shows the message alone: its callers tell failures apart by the
// gateways' identifiers, which no failure of the core's carries.
void work_fail(const char* message, Failure) {
    mexErrMsgTxt(message);
    std::abort();  // not reached: the error exit does not return
}

void work_poll(double progress) {
#ifdef PHASEKIT_HOST_OCTAVE
    octave_quit();
#endif
    if (!shown_progress.shown) return;
    char text[16];
    if (shown_progress.percentages.text_at(host_seconds(), progress, text, sizeof text)) {
        show_text(text);
    }
}

// Each text the core prints begins or ends a stage's line.
void work_print(const char* text) {
    show_text(text);
    shown_progress.percentages.begin_stage(host_seconds());
}

double work_memory_available() { return system_memory_available(); }

namespace host {

void show_poll_percentages(bool shown) {
    shown_progress.shown = shown;
    shown_progress.percentages.begin_stage(host_seconds());
}

}  // namespace host
}  // namespace phasekit
