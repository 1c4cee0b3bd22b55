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
    const char* name = call.shown_name != nullptr ? call.shown_name : call.entry->name;
    const int used = std::snprintf(stage.text, sizeof stage.text, "%s: ", name);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(stage.text + used, sizeof stage.text - static_cast<std::size_t>(used), format,
                   arguments);
    va_end(arguments);
    char line[sizeof stage.text + 8];
    std::snprintf(line, sizeof line, "%s ...", stage.text);
    work_print(line);
    stage.started = std::chrono::steady_clock::now();
    return stage;
}

void end_stage(const StageLine& stage) {
    if (!stage.shown) return;
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - stage.started;
    char line[sizeof stage.text + 32];
    std::snprintf(line, sizeof line, "%s: %.1f s", stage.text, taken.count());
    work_print(line);
}

}  // namespace phasekit::estimate
