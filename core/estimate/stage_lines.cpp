#include "estimate/stage_lines.h"

#include <cstdarg>
#include <cstdio>

#include "common/workspace.h"

namespace phasekit::estimate {

const OptionEntry kProgressOption = {"Progress", "progress", OptionKind::number};

StageLine begin_stage(const EstimateCall& call, const char* format, ...) {
    StageLine stage;
    if (!call.show_progress) return stage;
    stage.shown = true;
    char text[240];
    const int used =
        call.shown_text != nullptr
            ? std::snprintf(text, sizeof text, "%s", call.shown_text)
            : std::snprintf(text, sizeof text, "%s: ",
                            call.shown_call != nullptr ? call.shown_call : call.entry->name);
    const std::size_t at = used < static_cast<int>(sizeof text) - 1 ? static_cast<std::size_t>(used)
                                                                    : sizeof text - 1;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text + at, sizeof text - at, format, arguments);
    va_end(arguments);
    char line[sizeof text + 4];
    std::snprintf(line, sizeof line, "%s ...", text);
    work_print(line);
    stage.started = std::chrono::steady_clock::now();
    return stage;
}

void end_stage(const StageLine& stage) {
    if (!stage.shown) return;
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - stage.started;
    char text[48];
    std::snprintf(text, sizeof text, " %.1f s\n", taken.count());
    work_print(text);
}

}  // namespace phasekit::estimate
