#include "common/poll_pacer.h"

#include "common/workspace.h"

namespace phasekit {
namespace {

// The fraction `done` is of `total`, at most 1 (the total may be an
// estimate); 0 when the total is not known.
double fraction_of(double done, double total) {
    if (!(total > 0.0)) return 0.0;
    const double f = done / total;
    return f < 1.0 ? f : 1.0;
}

}  // namespace

ProgressSpan PollPacer::next_span(double units) const {
    const double from = fraction_of(done_, total_);
    return {span_.from + span_.width * from,
            span_.width * (fraction_of(done_ + units, total_) - from)};
}

double PollPacer::poll_and_schedule(double done, double progressed, double total,
                                    ProgressSpan span) {
    work_poll(total > 0.0 ? span.from + span.width * fraction_of(progressed, total) : -1.0);
    return done + kUnitsPerPoll;
}

}  // namespace phasekit
