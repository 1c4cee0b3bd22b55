// The percentages that show a long call's progress as text (through a
// host's print service, work_print).
//
// A call that shows its progress gives each of its stages a line: its name
// as it begins, its time as it ends. In between, the polls report the
// fraction of the stage done; the line is given the stage's percentage
// once the stage has run kFirstAfterSeconds, then at most every
// kEverySeconds, and only when the percentage has grown (a stage of
// several routines reports each from 0), so that a short stage shows no
// percentage at all and a long one one every few seconds:
//     correlation_dimension: pair counts, 10 dimensions x 41 radii ... 10% 21% 32% 18.4 s
// The clock is the host's: seconds from any origin.
#pragma once

#include <chrono>
#include <cstdint>

namespace phasekit {

// A stage's line as the user sees it: `text` and " ..." as the stage
// begins, " 3.2 s" and the end of the line as it ends, each through
// work_print; `shown` false shows nothing.
struct ShownLine {
    bool shown = false;
    std::chrono::steady_clock::time_point started{};
};
ShownLine begin_shown_line(bool shown, const char* text);
void end_shown_line(const ShownLine& line);

class PercentLines {
public:
    static constexpr double kFirstAfterSeconds = 2.0;
    static constexpr double kEverySeconds = 3.0;

    // A stage begins (its name was shown) at `seconds`.
    void begin_stage(double seconds);

    // For a poll at `seconds` with `fraction` of the stage done (negative
    // when not known): true with the text to show, " 37%", in `text` (at
    // most `capacity` bytes with the NUL) when one is due.
    bool text_at(double seconds, double fraction, char* text, std::int32_t capacity);

private:
    double stage_start_ = 0.0;
    double last_shown_ = 0.0;
    std::int32_t last_percent_ = -1;
};

}  // namespace phasekit
