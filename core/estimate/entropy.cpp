// The Kolmogorov entropy by maximum likelihood (Schouten, Takens & van den
// Bleek 1994), read over the highest dimensions where it has converged.
#include <cmath>

#include "common/libm.h"
#include "common/workspace.h"
#include "entropy/divergence_histogram.h"
#include "entropy/ml_entropy.h"
#include "estimate/stage_lines.h"
#include "estimate/estimators.h"
#include "estimate/rate.h"
#include "estimate/scaling.h"

namespace phasekit::estimate {
namespace {

// Estimates an entropy rate K from a series thinned to every tau-th sample. The per-step entropy
// is computed for each dimension with a growing reserve, scaled to the units of fs, and averaged
// over the three highest dimensions that are still finite. K is then compared with an upper bound:
// the caller's, or the largest Lyapunov exponent found by a nested estimator call. Bad arguments
// are refused before the record is opened; later failures return true with a note and no estimate.
// The enumerators index call.options and must keep the order of this estimator's option table.
enum { DELAY, DIMENSIONS, THEILER, BOUND, TOLERANCE, RADIUS };

// The first reserve tried, in thinned samples. The length check counts it twice because the search
// below allows a reserve of at most half the thinned length.
constexpr std::int32_t kFirstReserve = 32;
// The walks of every close pair grow with the square of the thinned
// length: a longer thinned series is cut to its first kEntropyVectors
// samples (a series of 10^6 samples at a thinning step of 6 is not cut;
// white noise at step 2 would take minutes uncut).
constexpr std::int32_t kEntropyVectors = 200000;

// The largest Lyapunov exponent of the same series at the entropy's delay,
// for the bound: its estimate, spread and embedding dimension (NaN when it
// cannot be judged).
struct OwnBound {
    double exponent;
    double spread;
    double dimension;
};
// Runs the Lyapunov estimator on the same series with its own record and refusal, so its notes and
// failures stay out of the entropy's record. A refused run leaves all three numbers NaN, which the
// caller reads as having no bound.
OwnBound own_bound(const Context& context, double fs, std::int32_t tau) {
    EstimateCall call = nested_call(context.call, "lyapunov_exponent");
    call.positional_given = true;
    call.positional = fs;
    // Slot 0 is addressed by position, so Delay must stay the first option of lyapunov_exponent.
    call.options[0].given = true;  // Delay
    call.options[0].number = tau;
    Record found;
    Refusal refusal;
    Context nested{call, found, refusal};
    OwnBound bound{std::nan(""), std::nan(""), std::nan("")};
    if (lyapunov_estimator(nested)) {
        bound = OwnBound{record_number(found, "estimate"), record_number(found, "spread"),
                         record_number(found, "dimension")};
    }
    // Released on both paths, after the numbers have been copied out.
    record_release(found);
    return bound;
}

// The relative error of the largest exponent the estimator allows for: it
// reads the Lorenz and Rossler exponents within 10 % (biased low).
constexpr double kExponentError = 0.1;

}  // namespace

bool entropy_estimator(Context& context) {
    const EstimateCall& call = context.call;
    double fs = 0;
    double tolerance = 0;
    // NaN stands for a radius not given; it is replaced once the thinned series exists.
    double radius = std::nan("");
    std::int32_t given_theiler = 0;
    if (!sampling_rate(context, &fs) ||
        !dimension_option(context, DIMENSIONS, 3, "1:20", "range(1, 21)") ||
        !real_option(context, TOLERANCE, 0.1, &tolerance)) {
        return false;
    }
    const OptionSlot& bound_slot = call.options[BOUND];
    if (bound_slot.given && bound_slot.invalid) {
        refuse(context.refusal, "badOption",
               "%s is one number (e.g. the largest Lyapunov exponent), or %s for none.",
               option_label(context, BOUND).text, call.host == Host::matlab ? "[]" : "None");
        return false;
    }
    if (call.options[RADIUS].given) {
        if (!real_option(context, RADIUS, 0, &radius)) return false;
        if (!(radius > 0 && std::isfinite(radius))) {
            refuse(context.refusal, "badOption",
                   "%s must be a finite radius above 0, in the units of the series.",
                   option_label(context, RADIUS).text);
            return false;
        }
    }
    if (!check_delay_option(context, DELAY) ||
        !count_option(context, THEILER, 1, 0, &given_theiler) || !check_series(context, 1, "%s", "")) {
        return false;
    }
    const Series x = call.x;
    const std::int32_t n_dims = dimension_count(context, DIMENSIONS, 20);
    const std::int32_t highest = highest_dimension(context, DIMENSIONS, 20);
    auto window_for = [&](std::int32_t tau) {
        // A given window already counts thinned vectors and is used as it stands. The
        // autocorrelation time is in samples, so it is divided by tau and rounded up: 25 samples
        // at step 10 give 3. The floor of 1 covers a time of 0.
        if (call.options[THEILER].given) return given_theiler;
        const std::int32_t time = autocorrelation_time(x.data, x.length);
        const std::int32_t w = static_cast<std::int32_t>(std::ceil(static_cast<double>(time) / tau));
        return w < 1 ? 1 : w;
    };
    // Samples behind `vectors` thinned vectors at step tau.
    auto samples_for = [&](std::int32_t tau, std::int32_t w, std::int32_t vectors) {
        // Each thinned vector costs tau samples. At tau 6, highest dimension 20 and w 3, 10
        // vectors need 6 * (20 + 3 + 64 + 10) = 582 samples and 100 vectors need 1122. The sum is
        // 64-bit because a large tau would overflow 32 bits.
        return static_cast<std::int64_t>(tau) *
               (static_cast<std::int64_t>(highest) + w + 2 * kFirstReserve + vectors);
    };
    // With a delay chosen by the caller, a series too short for it is a refusal. The default delay
    // is worked out only after the record is open, so there the same shortage becomes a note and a
    // result without an estimate.
    if (call.options[DELAY].given) {
        const std::int32_t tau = delay_of(context, DELAY);
        const std::int32_t w = window_for(tau);
        if (!check_series(context, samples_for(tau, w, 10),
                          "10 thinned vectors of dimension %d at step %d beside the reserve %d "
                          "and the Theiler window %d",
                          highest, tau, kFirstReserve, w)) {
            return false;
        }
    }

    Record& record = context.record;
    open_record(record);
    std::int32_t tau = delay_of(context, DELAY);
    // Twice the embedding delay, so that the default dimensions span
    // several mean orbits.
    if (!call.options[DELAY].given) tau = 2 * tau;
    // Computed after the default delay is doubled, since the window is counted in steps of the
    // final tau.
    const std::int32_t w = window_for(tau);
    // Allocated here and released by work_free on each way out: in the too-short branch, or after
    // the entropy loop.
    std::int32_t* dims = dimension_list(context, DIMENSIONS, 20);
    const std::int32_t thinned = thinned_length(x.length, tau);
    const std::int32_t n = thinned < kEntropyVectors ? thinned : kEntropyVectors;
    const std::int32_t largest_reserve = n / 2;

    record_text(record, "rule",
                "mean of K(m) over the three highest dimensions with finite K(m); converged when "
                "K changes by at most %g of K over them",
                tolerance);
    record_scalar(record, "delay", tau, true);
    record_scalar(record, "theiler", w, true);
    double* dimensions = record_matrix(record, "dimensions", 1, n_dims, true);
    for (std::int32_t j = 0; j < n_dims; ++j) dimensions[j] = dims[j];
    double* per_dimension = record_matrix(record, "per_dimension", 1, n_dims);
    // Filled with NaN, as are the scalars below, so that the early returns leave these entries
    // present but without a value.
    for (std::int32_t j = 0; j < n_dims; ++j) per_dimension[j] = std::nan("");
    double* top = record_matrix(record, "top", 1, 3, true);
    for (std::int32_t j = 0; j < 3; ++j) top[j] = dims[n_dims - 3 + j];
    // Zero-based positions in the dimension list, both ends included. They and `top` presume that
    // every K(m) is finite and are set again once the finite ones are known. At least three
    // dimensions are needed for n_dims - 3 to be a valid index.
    const std::int32_t default_range[2] = {n_dims - 3, n_dims - 1};
    record_indices(record, "range", default_range, 2);
    record_scalar(record, "mean_walk", std::nan(""));
    record_scalar(record, "reserve", std::nan(""), true);
    record_scalar(record, "bound", std::nan(""));
    record_scalar(record, "radius", std::nan(""));
    if (x.length < samples_for(tau, w, 10)) {
        note(record, "tooShort",
             "the series has %d samples; at least %lld are needed for 10 thinned vectors of "
             "dimension %d at step %d beside the reserve %d and the Theiler window %d: K cannot "
             "be judged",
             x.length, static_cast<long long>(samples_for(tau, w, 10)), highest, tau,
             kFirstReserve, w);
        work_free(dims);
        return true;
    }
    if (x.length < samples_for(tau, w, 100)) {
        note_short_series(context, samples_for(tau, w, 100),
                          "that 100 thinned vectors of dimension %d at step %d beside the "
                          "reserve %d and the Theiler window %d need",
                          highest, tau, kFirstReserve, w);
    }

    // The per-step entropy of the thinned series; K(m) = (that * fs) / tau,
    // for any positive real fs.
    if (n < thinned) {
        note(record, "cutSeries",
             "the series thinned at step %d has %d samples: K walks the close pairs of its "
             "first %d (the first %lld samples of the series), as the walks of every pair grow "
             "with the square of the length",
             tau, thinned, n, static_cast<long long>(n) * tau);
    }
    double* y = static_cast<double*>(work_malloc(sizeof(double) * (n > 0 ? n : 1)));
    // The length passed is n * tau capped at the series' end, so a cut series is thinned only as
    // far as y has room: n = 200000 at tau 6 reads at most 1200000 samples. The product is 64-bit
    // to avoid overflow.
    thin_series(y, x.data, static_cast<std::int32_t>(
                           static_cast<std::int64_t>(n) * tau < x.length ? static_cast<std::int64_t>(n) * tau
                                                                          : x.length),
                tau);
    // The default radius is taken from the thinned and cut series, the data the walks really use.
    if (std::isnan(radius)) radius = mean_absolute_deviation(y, n);
    record_scalar(record, "radius", radius);
    std::int32_t reserve = kFirstReserve;
    bool complete = false;
    const StageLine stage =
        begin_stage(call, "maximum-likelihood entropy, %d dimensions", n_dims);
    while (true) {
        const Routines& routines = call.routines;
        complete = routines.entropy_per_step != nullptr
                       ? routines.entropy_per_step(routines.context, per_dimension, y, n, radius,
                                                   dims, n_dims, reserve, w)
                       : ml_entropy_per_step(per_dimension, y, n, radius, dims, n_dims, reserve,
                                             w, call.span);
        // Doubles the reserve until every walk ends inside the data or the next reserve would pass
        // n / 2. With n = 1000 the limit is 500, so 32, 64, 128 and 256 are tried and 512 is not.
        if (complete || 2 * reserve > largest_reserve) break;
        reserve = 2 * reserve;
    }
    end_stage(stage);
    work_free(y);
    work_free(dims);
    if (!complete) {
        // Values from an incomplete run are discarded, as some walks were cut off by the end of
        // the data.
        for (std::int32_t j = 0; j < n_dims; ++j) per_dimension[j] = std::nan("");
        note(record, "reserveTooSmall",
             "no reserve up to %d thinned samples lets every walk end inside the data: the "
             "series is too short or too regular for this radius",
             reserve);
        return true;
    }
    // One thinned step lasts tau / fs, so 0.06 per step at fs 100 and tau 6 becomes K = 1.
    for (std::int32_t j = 0; j < n_dims; ++j) per_dimension[j] = (per_dimension[j] * fs) / tau;
    record_scalar(record, "reserve", reserve, true);

    Converging converging{};
    const bool enough = top_of_dimensions(per_dimension, n_dims, 3, &converging);
    // converging.end is one past the last dimension used. With dimensions 1 to 20 and end 15, K is
    // read over m = 13, 14, 15 and the note names m = 16.
    if (converging.end < n_dims && converging.end >= 3) {
        note(record, "notFinite",
             "K(m) is not finite from m = %d on (too few close pairs); K is read below it",
             static_cast<int>(dimensions[converging.end]));
    }
    if (!enough) {
        note(record, "notFiniteLow",
             "K(m) is not finite in the low dimensions (no close pair, or pairs that separate at "
             "once): it cannot be judged");
        return true;
    }
    for (std::int32_t j = 0; j < 3; ++j) top[j] = dimensions[converging.first + j];
    const std::int32_t range[2] = {converging.first, converging.end - 1};
    record_indices(record, "range", range, 2);
    const double K = converging.mean;
    settle_short_series(context);
    // K * tau / fs is the per-step entropy again, and the formula is the mean of a geometric walk
    // length. An entropy of 0.06 per step gives about 17 steps; the mean falls below 2 once the
    // per-step entropy exceeds ln 2, about 0.69.
    const double mean_walk = 1 / (1 - libm_exp(-K * tau / fs));
    record_scalar(record, "mean_walk", mean_walk);
    if (mean_walk < 2) {
        note(record, "partAtOnce",
             "close pairs part after %.2g steps on average: the series is as unpredictable as "
             "the radius resolves (noise), or the thinning step is too long; K cannot be judged",
             mean_walk);
        return true;
    }
    record_scalar(record, "estimate", K);
    record_scalar(record, "spread", converging.spread);
    // The tolerance is relative: at K = 2 and tolerance 0.1 a change of 0.15 passes and 0.25 does
    // not.
    const bool converged = converging.change <= tolerance * std::fabs(K);
    // A short series withholds the flag even when K is steady; the notConverged note is written
    // only when K itself changes too much.
    record_flag(record, "converged", converged && !context.short_series);
    if (!converged) {
        char top_text[80];
        values_text(top_text, sizeof top_text, top, 3);
        note(record, "notConverged", "K has not converged in m: it changes by %.3g over m = %s",
             converging.change, top_text);
    }

    // An explicit "none" ends here, before the number is looked at. A bound passed as NaN meets
    // neither test and is treated like one not given.
    if (bound_slot.given && bound_slot.empty) return true;
    if (bound_slot.given && !std::isnan(bound_slot.number)) {
        const double bound = bound_slot.number;
        record_scalar(record, "bound", bound);
        // The caller's bound is taken as exact, so only K's own spread is allowed for: with bound
        // 0.9 and spread 0.05, K = 0.97 loses the converged flag but stays recorded as the
        // estimate.
        if (K > bound + converging.spread) {
            record_flag(record, "converged", false);
            note(record, "aboveBound",
                 "K = %.3g exceeds the bound passed, %.3g, by more than its spread %.2g: the "
                 "entropy is overestimated (too few dimensions, or noise)",
                 K, bound, converging.spread);
        }
        return true;
    }
    // The sum of the positive exponents bounds K. The largest exponent is
    // that sum only where there is one positive exponent, as for a flow
    // unfolded in three dimensions; it is read low, within its own error.
    const OwnBound own = own_bound(context, fs, tau);
    if (std::isnan(own.exponent)) {
        note(record, "noBound",
             "no upper bound to check K against: the largest Lyapunov exponent cannot be "
             "judged on this series");
        return true;
    }
    record_scalar(record, "bound", own.exponent);
    // The negated test also sends a NaN dimension here, leaving K unchecked and its converged flag
    // as it was.
    if (!(own.dimension <= 3)) {
        note(record, "boundNotChecked",
             "K is not checked against the largest Lyapunov exponent, %.3g: in embedding "
             "dimension %g there may be more than one positive exponent, whose sum bounds K",
             own.exponent, own.dimension);
        return true;
    }
    // Takes the larger of 10 % of the exponent and its spread. For an exponent of 0.9 with spread
    // 0.05 that is 0.09; with a spread of 0.04 in K the allowance is 0.13, so K is flagged above
    // 1.03.
    const double exponent_error =
        std::fabs(own.exponent) * kExponentError > own.spread ? std::fabs(own.exponent) * kExponentError
                                                              : own.spread;
    const double allowance = converging.spread + exponent_error;
    if (K > own.exponent + allowance) {
        record_flag(record, "converged", false);
        note(record, "aboveBound",
             "K = %.3g exceeds the largest Lyapunov exponent, %.3g, by more than their errors "
             "%.2g: the entropy is overestimated (too few dimensions, or noise)",
             K, own.exponent, allowance);
    }
    return true;
}

}  // namespace phasekit::estimate
