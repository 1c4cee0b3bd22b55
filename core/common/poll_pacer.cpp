#include "common/poll_pacer.h"

#include "common/workspace.h"

namespace phasekit {

double PollPacer::fraction(double done) const {
    if (!(total_ > 0.0)) return 0.0;
    const double f = done / total_;
    return f < 1.0 ? f : 1.0;  // the total may be an estimate
}

ProgressSpan PollPacer::next_span(double units) const {
    const double from = fraction(done_);
    return {span_.from + span_.width * from, span_.width * (fraction(done_ + units) - from)};
}

void PollPacer::poll_now() {
    next_ = done_ + kUnitsPerPoll;
    work_poll(total_ > 0.0 ? span_.from + span_.width * fraction(done_) : -1.0);
}

}  // namespace phasekit
