// The largest Lyapunov exponent from the slope of the mean log divergence
// of nearest neighbours (Rosenstein, Collins & De Luca 1993).
#include <cmath>
#include <cstring>

#include "common/libm.h"
#include "estimate/estimators.h"
#include "estimate/rate.h"
#include "estimate/scaling.h"
#include "neighbours/lyapunov_divergence.h"

namespace phasekit::estimate {
namespace {

enum { DELAY, DIMENSION, THEILER, STEPS, TOLERANCE, MIN_RISE, MIN_HEADROOM };

// estimate_dimension's answer for the series at delay tau; NaN when it
// cannot judge or the series is too short for it (false: another refusal).
bool default_dimension(const Context& context, std::int32_t tau, double* m) {
    EstimateCall call = nested_call(context.call, "estimate_dimension");
    call.positional_given = true;
    call.positional = tau;
    Record found;
    Refusal refusal;
    Context nested{call, found, refusal};
    *m = std::nan("");
    const bool done = dimension_estimator(nested);
    if (done) *m = record_number(found, "estimate");
    record_release(found);
    if (!done && std::strcmp(refusal.reason, "tooShort") != 0) {
        context.refusal = refusal;
        return false;
    }
    return true;
}

}  // namespace

bool lyapunov_estimator(Context& context) {
    const EstimateCall& call = context.call;
    double fs = 0;
    double tolerance = 0;
    double min_rise = 0;
    if (!sampling_rate(context, &fs) || !real_option(context, TOLERANCE, 0.1, &tolerance) ||
        !real_option(context, MIN_RISE, 1.5, &min_rise)) {
        return false;
    }
    Record& record = context.record;
    open_record(record);
    std::int32_t tau = 0;
    if (!series_and_delay(context, DELAY, &tau)) return false;
    const Series x = call.x;
    std::int32_t m = 0;
    if (call.options[DIMENSION].given) {
        if (!count_option(context, DIMENSION, 1, 0, &m)) return false;
    } else {
        double found = 0;
        if (!default_dimension(context, tau, &found)) return false;
        if (std::isnan(found)) {
            found = 5;
            note(record, "defaultDimension",
                 "no embedding dimension from the false neighbours; dimension 5 used");
        }
        m = static_cast<std::int32_t>(found);
    }
    std::int32_t w = 0;
    if (call.options[THEILER].given) {
        if (!count_option(context, THEILER, 1, 0, &w)) return false;
    } else {
        const std::int32_t time = autocorrelation_time(x.data, x.length);
        const std::int64_t span = static_cast<std::int64_t>(m - 1) * tau;
        w = span > time ? static_cast<std::int32_t>(span < 2147483647 ? span : 2147483647) : time;
    }
    std::int32_t steps = 0;
    if (call.options[STEPS].given) {
        if (!count_option(context, STEPS, 10, 0, &steps)) return false;
    } else {
        const std::int64_t longest = 60 * static_cast<std::int64_t>(tau);
        steps = longest < x.length / 4 ? static_cast<std::int32_t>(longest) : x.length / 4;
    }
    const std::int32_t shortest = steps / 10 > 10 ? steps / 10 : 10;
    const std::int64_t needed =
        static_cast<std::int64_t>(m - 1) * tau + steps + 2 * static_cast<std::int64_t>(w) + 100;
    if (!check_series(context, static_cast<std::int32_t>(needed < 2147483647 ? needed : 2147483647),
                      "100 points of dimension %d at delay %d followed %d steps, with neighbours "
                      "outside the Theiler window %d",
                      m, tau, steps, w)) {
        return false;
    }

    record_text(record, "rule",
                "widest range of at least %d steps with a positive slope, a rise of at least %g "
                "nats and half-range slopes within %g of its slope",
                shortest, min_rise, tolerance);
    record_scalar(record, "delay", tau, true);
    record_scalar(record, "dimension", m, true);
    record_scalar(record, "theiler", w, true);
    record_scalar(record, "steps", steps, true);
    const std::int32_t points = steps + 1;
    double* t = record_matrix(record, "time", points, 1);
    for (std::int32_t k = 0; k < points; ++k) t[k] = k / fs;
    double* y = record_matrix(record, "divergence", points, 1);
    double* count = record_matrix(record, "count", points, 1);
    lyapunov_divergence(y, count, x.data, x.length, tau, m, w, steps);
    double highest = std::nan("");
    for (std::int32_t k = 0; k < points; ++k) {
        if (!std::isnan(y[k]) && (std::isnan(highest) || y[k] > highest)) highest = y[k];
    }
    const double headroom = highest - y[0];
    record_scalar(record, "headroom", headroom);
    record_indices(record, "range", nullptr, 0);
    double* fit = record_matrix(record, "fit", 1, 2);
    fit[0] = fit[1] = std::nan("");

    // Neighbours that start less than 20 times closer than where they
    // saturate leave no room for a linear range (short or noisy series).
    if (!(headroom >= libm_log(20.0))) {
        note(record, "noHeadroom",
             "no linear range: the neighbours start only %.3g times closer than where their "
             "divergence saturates (at least 20 are needed); use a longer or cleaner series",
             std::exp(headroom));
        return true;
    }
    LinearRange range{};
    if (!widest_linear_range(t, y, points, shortest, min_rise, tolerance, &range)) {
        note(record, "noLinearRange",
             "no linear range: the mean log divergence does not rise by %g nats along a straight "
             "line (as for noise); it cannot be judged",
             min_rise);
        return true;
    }
    record_scalar(record, "estimate", range.slope);
    record_scalar(record, "spread", range.gap);
    record_flag(record, "converged", true);
    const std::int32_t ends[2] = {range.first, range.last};
    record_indices(record, "range", ends, 2);
    fit[0] = range.slope;
    fit[1] = range.intercept;
    if (range.last == points - 1) {
        note(record, "rangeAtEnd",
             "the linear range reaches the last step, %d: the growth may go on; raise %s to see "
             "where it ends",
             steps, option_name(context, STEPS));
    }
    return true;
}

}  // namespace phasekit::estimate
