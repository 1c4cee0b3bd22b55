// Pacing of the host's poll (work_poll) over the work of one call.
//
// A loop advances a pacer by the units of work it has done (a unit is
// about one elementary operation of that loop); the pacer polls once about
// every kUnitsPerPoll units, a fraction of a millisecond of work, so the
// polls cost nothing measurable and come often enough for an interrupt to
// end the call at once. The progress passed to the host is the pacer's
// fraction of its total, placed in the span of the call it covers, so a
// routine that is one part of a larger call reports the call's progress.
#pragma once

#include <cstdint>

namespace phasekit {

// The part [from, from + width] of a call's progress that a stretch of
// work covers; the default is the whole call.
struct ProgressSpan {
    double from = 0.0;
    double width = 1.0;
};

class PollPacer {
public:
    static constexpr double kUnitsPerPoll = 1 << 20;

    // total: the units of the whole stretch (<= 0 when not known).
    explicit PollPacer(double total, ProgressSpan span = {}) : total_(total), span_(span) {}

    void advance(double units) {
        done_ += units;
        // The poll is out of line and takes values, so that the pacer can
        // stay in registers in the loops that advance it.
        if (done_ >= next_) next_ = poll_and_schedule(done_, done_, total_, span_);
    }

    // For a stretch whose units are not known before it runs (a search's
    // queries, each of a cost found only as it goes): total counts its
    // steps, not its units; the polls keep to the units done, and report
    // the progress of the `steps_done` steps finished.
    void advance_steps(double units, double steps_done) {
        done_ += units;
        if (done_ >= next_) next_ = poll_and_schedule(done_, steps_done, total_, span_);
    }

    // The span of the call's progress covered by the next `units` of the
    // stretch, for a routine that does them with its own pacer.
    ProgressSpan next_span(double units) const;

private:
    // Polls with the progress of `progressed` of `total` in `span`; returns
    // the units at which to poll next, `done` being those done so far.
    static double poll_and_schedule(double done, double progressed, double total,
                                    ProgressSpan span);

    double total_;
    ProgressSpan span_;
    double done_ = 0.0;
    double next_ = kUnitsPerPoll;
};

}  // namespace phasekit
