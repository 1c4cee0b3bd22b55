#include "workspace.h"
#include "workspace_libc.h"

#include "system_memory.h"

#include <cstdlib>
#include <unordered_set>

namespace phasekit {
namespace {

// Blocks handed out on this thread and not yet released.
std::unordered_set<void*>& held_blocks() {
    thread_local std::unordered_set<void*> blocks;
    return blocks;
}

void* remember(void* block) {
    if (block == nullptr) work_fail("out of memory", Failure::kOutOfMemory);
    held_blocks().insert(block);
    return block;
}

// A handler installed for the calling thread, with its context.
template <class Handler>
struct HandlerSlot {
    Handler handler = nullptr;
    void* context = nullptr;
};

HandlerSlot<PollHandler>& poll_handler() {
    thread_local HandlerSlot<PollHandler> slot;
    return slot;
}

HandlerSlot<PrintHandler>& print_handler() {
    thread_local HandlerSlot<PrintHandler> slot;
    return slot;
}

void release_held_blocks() {
    for (void* block : held_blocks()) std::free(block);
    held_blocks().clear();
}

}  // namespace

void* work_malloc(std::size_t bytes) {
    return remember(std::malloc(bytes == 0 ? 1 : bytes));
}

void* work_calloc(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0) return remember(std::calloc(1, 1));
    return remember(std::calloc(count, size));
}

void work_free(void* block) {
    // A block the error exit or an interrupt has already released (freed
    // again by a destructor while the call unwinds) is not freed twice.
    if (block == nullptr || held_blocks().erase(block) == 0) return;
    std::free(block);
}

void work_fail(const char* message, Failure reason) {
    release_held_blocks();
    throw CallFailed{message, reason};
}

void work_poll(double progress) {
    const HandlerSlot<PollHandler>& slot = poll_handler();
    if (slot.handler == nullptr || !slot.handler(slot.context, progress)) return;
    release_held_blocks();
    throw CallInterrupted{};
}

void set_poll_handler(PollHandler handler, void* context) {
    poll_handler() = HandlerSlot<PollHandler>{handler, handler == nullptr ? nullptr : context};
}

void work_print(const char* text) {
    const HandlerSlot<PrintHandler>& slot = print_handler();
    if (slot.handler != nullptr) slot.handler(slot.context, text);
}

void set_print_handler(PrintHandler handler, void* context) {
    print_handler() = HandlerSlot<PrintHandler>{handler, handler == nullptr ? nullptr : context};
}

double work_memory_available() { return system_memory_available(); }

std::size_t work_blocks_outstanding() { return held_blocks().size(); }

}  // namespace phasekit
