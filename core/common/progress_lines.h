// The percentages that show a long call's progress as lines of text
// (through a host's print service, work_print).
//
// A call that shows its progress begins and ends each of its stages with a
// line of its own; in between, the polls report the fraction of the stage
// done. A stage is shown a percentage once it has run kFirstAfterSeconds,
// then at most every kEverySeconds, and only when the percentage has grown
// (a stage of several routines reports each from 0), so that a short stage
// shows no percentage at all and a long one a line every few seconds.
// The clock is the host's: seconds from any origin.
#pragma once

#include <cstdint>

namespace phasekit {

class PercentLines {
public:
    static constexpr double kFirstAfterSeconds = 2.0;
    static constexpr double kEverySeconds = 3.0;

    // A stage begins (its line was shown) at `seconds`.
    void begin_stage(double seconds);

    // For a poll at `seconds` with `fraction` of the stage done (negative
    // when not known): true with the line to show in `line` (at most
    // `capacity` bytes with the NUL) when one is due.
    bool line_at(double seconds, double fraction, char* line, std::int32_t capacity);

private:
    double stage_start_ = 0.0;
    double last_shown_ = 0.0;
    std::int32_t last_percent_ = -1;
};

}  // namespace phasekit
