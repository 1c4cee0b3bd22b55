/*
 * Prints a stage's name and later its elapsed time on one line, and separately decides when a poll
 * should add a percentage. begin_stage and text_at must be given seconds from the same clock,
 * since they work on differences.
 */
#include "common/progress_lines.h"

#include <cstdio>

#include "common/workspace.h"

namespace phasekit {

ShownLine begin_shown_line(bool shown, const char* text) {
    ShownLine line;
    if (!shown) return line;
    line.shown = true;
    char begun[320];
    std::snprintf(begun, sizeof begun, "%s ...", text);
    work_print(begun);
    line.started = std::chrono::steady_clock::now();
    return line;
}

void end_shown_line(const ShownLine& line) {
    if (!line.shown) return;
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - line.started;
    char text[48];
    std::snprintf(text, sizeof text, " %.1f s\n", taken.count());
    work_print(text);
}

void PercentLines::begin_stage(double seconds) {
    stage_start_ = seconds;
    last_shown_ = seconds;
    last_percent_ = -1;
}

bool PercentLines::text_at(double seconds, double fraction, char* text, std::int32_t capacity) {
    // Negated so that a NaN fraction is refused along with a negative one.
    if (!(fraction >= 0.0) || seconds - stage_start_ < kFirstAfterSeconds) return false;
    if (last_percent_ >= 0 && seconds - last_shown_ < kEverySeconds) return false;
    // Whole percent, rounded down: 100 only when the stage is done.
    const std::int32_t percent =
        fraction >= 1.0 ? 100 : static_cast<std::int32_t>(fraction * 100.0);
    // The -1 from begin_stage lets 0% through once. A refusal here leaves last_shown_ alone, so
    // the next growth shows without a new wait.
    if (percent <= last_percent_) return false;
    last_percent_ = percent;
    last_shown_ = seconds;
    std::snprintf(text, static_cast<std::size_t>(capacity), " %d%%", static_cast<int>(percent));
    return true;
}

}  // namespace phasekit
