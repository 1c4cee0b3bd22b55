/*
 * Builds the opening text of a stage's line, a prefix followed by the caller's formatted words,
 * and passes its start and end to the shared progress lines.
 */
#include "estimate/stage_lines.h"

#include <cstdarg>
#include <cstdio>

namespace phasekit::estimate {

const OptionEntry kProgressOption = {"Progress", "progress", OptionKind::number};

StageLine begin_stage(const EstimateCall& call, const char* format, ...) {
    if (!call.show_progress) return StageLine{};
    char text[240];
    const int used =
        call.shown_text != nullptr
            ? std::snprintf(text, sizeof text, "%s", call.shown_text)
            : std::snprintf(text, sizeof text, "%s: ",
                            call.shown_call != nullptr ? call.shown_call : call.entry->name);
    // snprintf returns the length it wanted, not the length written. A prefix too long for the
    // buffer is therefore cut back to its terminator at 239, and the stage's words are dropped.
    const std::size_t at = used < static_cast<int>(sizeof text) - 1 ? static_cast<std::size_t>(used)
                                                                    : sizeof text - 1;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text + at, sizeof text - at, format, arguments);
    va_end(arguments);
    return begin_shown_line(true, text);
}

void end_stage(const StageLine& stage) { end_shown_line(stage); }

}  // namespace phasekit::estimate
