// The largest Lyapunov exponent from the slope of the mean log divergence
// of nearest neighbours (Rosenstein, Collins & De Luca 1993).
#include <cmath>
#include <cstring>

#include "common/libm.h"
#include "estimate/stage_lines.h"
#include "estimate/estimators.h"
#include "estimate/rate.h"
#include "estimate/scaling.h"
#include "neighbours/lyapunov_divergence.h"

namespace phasekit::estimate {
namespace {

// Reads an exponent off a divergence curve in stages: the arguments are checked, then delay,
// dimension, Theiler window and number of steps are settled, the later defaults being worked out
// from the earlier values. The curve is computed for those values, its headroom is measured, and
// the slope of its widest straight range becomes the estimate. Curve, settings and notes all go
// into the context's record. The enumerators index call.options, so they must keep the row order
// of kLyapunovOptions in options.cpp.
enum { DELAY, DIMENSION, THEILER, STEPS, TOLERANCE, MIN_RISE, MIN_HEADROOM };

// estimate_dimension's answer for the series at delay tau; NaN when it
// cannot judge or the series is too short for it.
double default_dimension(const Context& context, std::int32_t tau) {
    EstimateCall call = nested_call(context.call, "estimate_dimension");
    // The delay travels as the positional argument because estimate_dimension takes TAU there, not
    // as a named option.
    call.positional_given = true;
    call.positional = tau;
    Record found;
    Refusal refusal;
    // The nested run has its own record, refusal and short-series flag, so its notes and refusals
    // do not reach the caller's result.
    Context nested{call, found, refusal};
    const double m = dimension_estimator(nested) ? record_number(found, "estimate") : NAN;
    record_release(found);
    return m;
}

// The least headroom, as a fraction of MinHeadroom, that still gives a
// rough exponent (not converged, with a wider spread).
constexpr double kGradedHeadroom = 0.8;

}  // namespace

// Returns false only before open_record. Once the record is open every path returns true, so a
// series that cannot be judged is a result with a note, not a refusal.
bool lyapunov_estimator(Context& context) {
    const EstimateCall& call = context.call;
    double fs = 0;
    double tolerance = 0;
    double min_rise = 0;
    double min_headroom = 0;
    std::int32_t given_dimension = 0, given_theiler = 0, given_steps = 0;
    if (!sampling_rate(context, &fs) || !real_option(context, TOLERANCE, 0.1, &tolerance) ||
        !real_option(context, MIN_RISE, 1.5, &min_rise) ||
        !real_option(context, MIN_HEADROOM, 20, &min_headroom)) {
        return false;
    }
    // Written as a negation so that NaN is refused too. At 1 or below, the logarithm taken of it
    // later would not be positive.
    if (!(min_headroom > 1)) {
        refuse(context.refusal, "badOption",
               "%s must be a factor of distance above 1, e.g. 20.",
               option_label(context, MIN_HEADROOM).text);
        return false;
    }
    // The fallback 0 only marks an option as not given; the real defaults need the series and come
    // from the lambdas below. The series is checked here for its values, its length being judged
    // once the settings are known.
    if (!check_delay_option(context, DELAY) ||
        !count_option(context, DIMENSION, 1, 0, &given_dimension) ||
        !count_option(context, THEILER, 1, 0, &given_theiler) ||
        !count_option(context, STEPS, 10, 0, &given_steps) || !check_series(context, 1, "%s", "")) {
        return false;
    }
    const Series x = call.x;
    // The default window is the larger of the autocorrelation time and the span of a delay vector:
    // with m = 5, tau = 8 and a time of 20 it is 32. The span is computed in 64 bits and capped,
    // since the product can exceed 32 bits.
    auto window_for = [&](std::int32_t tau, std::int32_t m) {
        if (call.options[THEILER].given) return given_theiler;
        const std::int32_t time = autocorrelation_time(x.data, x.length);
        const std::int64_t span = static_cast<std::int64_t>(m - 1) * tau;
        return span > time ? static_cast<std::int32_t>(span < 2147483647 ? span : 2147483647) : time;
    };
    // The default is 60 delays, but at most a quarter of the series: tau = 8 gives 480 steps for
    // 10000 samples and 250 for 1000.
    auto steps_for = [&](std::int32_t tau) {
        if (call.options[STEPS].given) return given_steps;
        const std::int64_t longest = 60 * static_cast<std::int64_t>(tau);
        return longest < x.length / 4 ? static_cast<std::int32_t>(longest) : x.length / 4;
    };
    // Samples behind `points` points of dimension m followed `steps` steps.
    auto samples_for = [&](std::int32_t tau, std::int32_t m, std::int32_t w, std::int32_t steps,
                           std::int32_t points) {
        // The window counts twice, for the neighbours excluded before and after a point. With tau
        // = 8, m = 3, w = 16, 480 steps and 10 points this is 16 + 480 + 32 + 10 = 538 samples.
        return static_cast<std::int64_t>(m - 1) * tau + steps + 2 * static_cast<std::int64_t>(w) +
               points;
    };
    // With both values given the length needed is known without estimating anything, so a short
    // series is refused here. Otherwise the same shortage is found after the defaults are settled
    // and becomes the tooShort note.
    if (call.options[DELAY].given && call.options[DIMENSION].given) {
        const std::int32_t tau = delay_of(context, DELAY);
        const std::int32_t w = window_for(tau, given_dimension);
        const std::int32_t steps = steps_for(tau);
        if (!check_series(context, samples_for(tau, given_dimension, w, steps, 10),
                          "10 points of dimension %d at delay %d followed %d steps, with "
                          "neighbours outside the Theiler window %d",
                          given_dimension, tau, steps, w)) {
            return false;
        }
    }

    Record& record = context.record;
    open_record(record);
    const std::int32_t tau = delay_of(context, DELAY);
    std::int32_t m = given_dimension;
    if (!call.options[DIMENSION].given) {
        double found = default_dimension(context, tau);
        if (std::isnan(found)) {
            found = 5;
            note(record, "defaultDimension",
                 "no embedding dimension from the false neighbours; dimension 5 used");
        }
        m = static_cast<std::int32_t>(found);
    }
    const std::int32_t w = window_for(tau, m);
    std::int32_t steps = steps_for(tau);
    // A quarter of the series falls below 10 steps for fewer than 40 samples; a given Steps has
    // already been held to 10 or more.
    if (steps < 10) steps = 10;
    // A map's divergence saturates within a dozen steps: a tenth of the
    // steps, down to the fewest points the range search judges.
    const std::int32_t shortest = steps / 10 > kLeastLinearPoints ? steps / 10 : kLeastLinearPoints;
    record_text(record, "rule",
                "widest range of at least %d steps with a positive slope, a rise of at least %g "
                "nats and slopes of its thirds within %g of its slope of each other",
                shortest, min_rise, tolerance);
    record_scalar(record, "delay", tau, true);
    record_scalar(record, "dimension", m, true);
    record_scalar(record, "theiler", w, true);
    record_scalar(record, "steps", steps, true);
    // One point more than the steps, because index 0 holds the starting distance. The curves are
    // written straight into buffers the record owns: recording "time", "divergence" or "count"
    // again would free the buffer behind its pointer.
    const std::int32_t points = steps + 1;
    double* t = record_matrix(record, "time", points, 1);
    for (std::int32_t k = 0; k < points; ++k) t[k] = k / fs;
    double* y = record_matrix(record, "divergence", points, 1);
    double* count = record_matrix(record, "count", points, 1);
    // The fields of a full curve are still filled in, with NaN and an empty range, so that a
    // reader finds the same names; count keeps its zeros.
    if (x.length < samples_for(tau, m, w, steps, 10)) {
        for (std::int32_t k = 0; k < points; ++k) y[k] = std::nan("");
        record_scalar(record, "headroom", std::nan(""));
        record_indices(record, "range", nullptr, 0);
        double* fit = record_matrix(record, "fit", 1, 2);
        fit[0] = fit[1] = std::nan("");
        note(record, "tooShort",
             "the series has %d samples; at least %lld are needed for 10 points of dimension %d "
             "at delay %d followed %d steps, with neighbours outside the Theiler window %d: no "
             "exponent can be read",
             x.length, static_cast<long long>(samples_for(tau, m, w, steps, 10)), m, tau, steps,
             w);
        return true;
    }
    // Between 10 and 100 points the curve is still computed, but the result will not be converged.
    if (x.length < samples_for(tau, m, w, steps, 100)) {
        note_short_series(context, samples_for(tau, m, w, steps, 100),
                          "that 100 points of dimension %d at delay %d followed %d steps, with "
                          "neighbours outside the Theiler window %d need",
                          m, tau, steps, w);
    }
    const StageLine stage =
        begin_stage(call, "mean divergence, dimension %d, %d steps", m, steps);
    if (call.routines.lyapunov_divergence != nullptr) {
        call.routines.lyapunov_divergence(call.routines.context, y, count, x.data, x.length, tau,
                                          m, w, steps);
    } else {
        lyapunov_divergence(y, count, x.data, x.length, tau, m, w, steps);
    }
    end_stage(stage);
    // Starting from NaN lets the first valid step set the maximum; if no step is valid the
    // headroom stays NaN.
    double highest = std::nan("");
    for (std::int32_t k = 0; k < points; ++k) {
        if (!std::isnan(y[k]) && (std::isnan(highest) || y[k] > highest)) highest = y[k];
    }
    // A difference of logarithms, so a ratio of distances: a curve from -6 up to -2 has a headroom
    // of 4 nats, about 55 times.
    const double headroom = highest - y[0];
    record_scalar(record, "headroom", headroom);
    // Empty values first, so that both early returns below leave these fields defined; a
    // successful fit replaces them.
    record_indices(record, "range", nullptr, 0);
    double* fit = record_matrix(record, "fit", 1, 2);
    fit[0] = fit[1] = std::nan("");

    // Neighbours that start less than MinHeadroom times closer than where
    // they saturate leave little room for a linear range (short or noisy
    // series): up to a fifth less gives a rough number, less than that none.
    const double wanted_headroom = libm_log(min_headroom);
    // For MinHeadroom 20 the limits are log 16 = 2.77 for a rough number and log 20 = 3.00 for a
    // converged one. The negated test also sends a NaN headroom here.
    if (!(headroom >= libm_log(kGradedHeadroom * min_headroom))) {
        note(record, "noHeadroom",
             "no linear range: the neighbours start only %.3g times closer than where their "
             "divergence saturates (at least %g are needed, %g for a converged exponent); use "
             "a longer or cleaner series",
             libm_exp(headroom), kGradedHeadroom * min_headroom, min_headroom);
        return true;
    }
    LinearRange range{};
    if (!widest_linear_range(t, y, points, shortest, min_rise, tolerance, &range)) {
        note(record, "noLinearRange",
             "no linear range: the mean log divergence does not rise by %g nats along a straight "
             "line; it jumps to its level at once (as for noise) or bends throughout (a flow "
             "sampled too coarsely, or too few samples); it cannot be judged",
             min_rise);
        return true;
    }
    record_scalar(record, "estimate", range.slope);
    record_scalar(record, "spread", range.gap);
    record_flag(record, "converged", true);
    // With MinHeadroom 20 and neighbours 17 times closer, headroom is 2.833 of 2.996 and the
    // shortfall 0.054; a gap of 0.02 on a slope of 1 then becomes a spread of 0.021 + 0.054 =
    // 0.075. Recording spread and converged again replaces the values set just above.
    if (headroom < wanted_headroom) {
        // Graded: the closer to the least rise, the wider the spread.
        const double shortfall = 1 - headroom / wanted_headroom;
        record_scalar(record, "spread",
                      range.gap * wanted_headroom / headroom + std::fabs(range.slope) * shortfall);
        record_flag(record, "converged", false);
        note(record, "littleHeadroom",
             "the neighbours start only %.3g times closer than where their divergence "
             "saturates (%s %g): the linear range is short, the exponent a rough guide with a "
             "wider spread; use a longer or cleaner series",
             libm_exp(headroom), option_name(context, MIN_HEADROOM), min_headroom);
    }
    const std::int32_t ends[2] = {range.first, range.last};
    record_indices(record, "range", ends, 2);
    fit[0] = range.slope;
    fit[1] = range.intercept;
    // Indices start at 0, so points - 1 is the last step computed.
    if (range.last == points - 1) {
        note(record, "rangeAtEnd",
             "the linear range reaches the last step, %d: the growth may go on; raise %s to see "
             "where it ends",
             steps, option_name(context, STEPS));
    }
    // Must follow the lines that set converged to true, which would otherwise undo its verdict on
    // a short series.
    settle_short_series(context);
    return true;
}

}  // namespace phasekit::estimate
