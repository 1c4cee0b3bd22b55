// The correlation dimension from a plateau of the local slopes of the
// correlation integrals (Grassberger & Procaccia 1983).
#include <cmath>
#include <cstdio>

#include "common/libm.h"
#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "corrsum/reference_counts.h"
#include "estimate/stage_lines.h"
#include "estimate/estimators.h"
#include "estimate/radius_choice.h"
#include "estimate/scaling.h"
#include "estimate/series_screen.h"

namespace phasekit::estimate {
namespace {

// Reads a dimension off the slopes of log C against log r, where they stay flat over a run of
// radii and agree among the highest embedding dimensions. Arguments are checked first, and a
// refusal can only come before the record is opened; from then on each shortfall becomes a note.
// Delay and Theiler window fix which vectors count, the pair counts fill C, C gives the local
// slopes, and the plateau search runs over the slopes that pass the usability tests. The
// enumerators index both the option table and the caller's slots, so their order must match that
// table.
enum {
    DELAY, DIMENSIONS, RADII, THEILER, TOP, MIN_PAIRS, MIN_OCTAVES, TOLERANCE, DEVIATION,
    REFERENCE_POINTS
};

// Which pairs the correlation integrals count: every pair while the top
// dimension has at most twice the reference points in vectors, else those
// of the reference points (corrsum/reference_counts.h), in runs of at most
// kReferenceRunLength consecutive vectors. The default keeps a series of up
// to 10^5 vectors at every pair, and one of 10^6 at 1/20 of them.
constexpr double kDefaultReferencePoints = 50000;
constexpr std::int32_t kReferenceRunLength = 1000;

// A plateau flatter than this is no dimension of an attractor: the vectors
// sit on a few repeated states, C stepping only at their spacing.
constexpr double kFewStatesSlope = 0.25;

// Splits the reference points into equal runs, rounding the number of runs up so that none exceeds
// kReferenceRunLength. For M = 1000000 and 50000 points this gives 50 runs of 1000; 1500 points
// would give 2 runs of 750. The division may drop a few points: 1999 become 2 runs of 999.
ReferenceRuns runs_for(std::int64_t M, double reference_points) {
    // Infinite reference points end here as well, since no M exceeds them, so the cast below sees
    // only finite values. M = 100000 with 50000 points is still counted in full, because the
    // comparison is strict.
    if (!(static_cast<double>(M) > 2 * reference_points)) {
        return ReferenceRuns{1, static_cast<std::int32_t>(M)};  // every vector: every pair
    }
    const auto R = static_cast<std::int32_t>(reference_points);
    const std::int32_t count = (R + kReferenceRunLength - 1) / kReferenceRunLength;
    return ReferenceRuns{count, R / count};
}

}  // namespace

// A list of dimensions: at least `least` whole numbers of at least 1,
// ascending; 1 ... fallback when not given. Checked without working memory;
// the list itself is work memory (dimension_list).
bool dimension_option(const Context& context, std::int32_t option, std::int32_t least,
                      const char* matlab_example, const char* python_example) {
    const OptionSlot& slot = context.call.options[option];
    if (!slot.given) return true;
    bool good = !slot.invalid && slot.length >= least;
    // Each value must exceed the one before, so duplicates are refused too, and the last entry is
    // the largest, which highest_dimension relies on.
    for (std::int32_t k = 0; good && k < slot.length; ++k) {
        const double value = slot.list[k];
        good = std::isfinite(value) && value >= 1 && value == std::floor(value) &&
               value <= 2147483647.0 && (k == 0 || value > slot.list[k - 1]);
    }
    if (!good) {
        refuse(context.refusal, "badOption",
               "%s must be at least %d whole numbers of at least 1, ascending, e.g. %s.",
               option_label(context, option).text, least,
               context.call.host == Host::matlab ? matlab_example : python_example);
    }
    return good;
}

std::int32_t dimension_count(const Context& context, std::int32_t option, std::int32_t fallback) {
    const OptionSlot& slot = context.call.options[option];
    return slot.given ? slot.length : fallback;
}

// Takes the last entry as the maximum, so dimension_option must have accepted the list with least
// of 1 or more; an empty list would be read out of bounds. The default list ends at fallback.
std::int32_t highest_dimension(const Context& context, std::int32_t option,
                               std::int32_t fallback) {
    const OptionSlot& slot = context.call.options[option];
    return slot.given ? static_cast<std::int32_t>(slot.list[slot.length - 1]) : fallback;
}

// The caller owns the list and must release it with work_free. Values are cast without a test, so
// dimension_option has to come first.
std::int32_t* dimension_list(const Context& context, std::int32_t option, std::int32_t fallback) {
    const std::int32_t count = dimension_count(context, option, fallback);
    const OptionSlot& slot = context.call.options[option];
    std::int32_t* dims = static_cast<std::int32_t*>(work_malloc(sizeof(std::int32_t) * count));
    for (std::int32_t k = 0; k < count; ++k) {
        dims[k] = slot.given ? static_cast<std::int32_t>(slot.list[k]) : k + 1;
    }
    return dims;
}

// Returns false only for refused arguments, before the record is opened. Once it is open the
// result is true even when no dimension can be read; the estimate then stays NaN and a note gives
// the reason.
bool correlation_estimator(Context& context) {
    const EstimateCall& call = context.call;
    if (!dimension_option(context, DIMENSIONS, 1, "1:10", "range(1, 11)")) return false;
    const std::int32_t n_dims = dimension_count(context, DIMENSIONS, 10);
    const std::int32_t highest = highest_dimension(context, DIMENSIONS, 10);
    const OptionSlot& radii_slot = call.options[RADII];
    std::int32_t k = kDefaultRadii;
    if (radii_slot.given) {
        // Three radii leave at least two local slopes. Equal neighbours are refused because their
        // logarithms would differ by zero, and the plateau width is later computed by dividing by
        // the mean log step.
        bool good = !radii_slot.invalid && radii_slot.length >= 3;
        for (std::int32_t q = 0; good && q < radii_slot.length; ++q) {
            const double r = radii_slot.list[q];
            good = std::isfinite(r) && r > 0 && (q == 0 || r > radii_slot.list[q - 1]);
        }
        if (!good) {
            refuse(context.refusal, "badOption",
                   "%s must be at least 3 positive radii, ascending, e.g. %s.",
                   option_label(context, RADII).text,
                   call.host == Host::matlab ? "2.^(-9:0.25:-1)"
                                             : "2.0 ** numpy.arange(-9, -0.75, 0.25)");
            return false;
        }
        k = radii_slot.length;
    }
    std::int32_t top_count = 0;
    double min_pairs = 0, min_octaves = 0, tolerance = 0, deviation = 0;
    if (!count_option(context, TOP, 1, 3, &top_count)) return false;
    // Keeps first_row from going negative further down. The default of 3 is held to this as well:
    // a list of two dimensions is refused unless the caller also lowers this option.
    if (top_count > n_dims) {
        refuse(context.refusal, "badOption", "%s (%d) exceeds the number of dimensions (%d).",
               option_label(context, TOP).text, top_count, n_dims);
        return false;
    }
    std::int32_t given_theiler = 0;
    // The checks run from left to right and stop at the first refusal. The closing check_series
    // asks for just one sample, but it also turns away non-finite and constant series, which
    // check_delay_option does not look for when a delay is given.
    if (!real_option(context, MIN_PAIRS, 1000, &min_pairs) ||
        !real_option(context, MIN_OCTAVES, 2, &min_octaves) ||
        !real_option(context, TOLERANCE, 0.1, &tolerance) ||
        !real_option(context, DEVIATION, 0.3, &deviation) || !check_delay_option(context, DELAY) ||
        !count_option(context, THEILER, 0, 0, &given_theiler) || !check_series(context, 1, "%s", "")) {
        return false;
    }
    double reference_points = kDefaultReferencePoints;
    if (!real_option(context, REFERENCE_POINTS, kDefaultReferencePoints, &reference_points)) {
        return false;
    }
    // Infinity is let through on purpose as the way to ask for every pair; real_option has
    // accepted it already. The bound at the largest 32-bit integer applies to finite values.
    if (!(reference_points == INFINITY ||
          (reference_points >= 1 && reference_points <= 2147483647.0 &&
           reference_points == std::floor(reference_points)))) {
        refuse(context.refusal, "badOption", "%s must be a whole number of at least 1, or %s.",
               option_label(context, REFERENCE_POINTS).text,
               call.host == Host::matlab ? "Inf (every pair)" : "math.inf (every pair)");
        return false;
    }
    const Series x = call.x;
    // The Theiler window: the larger of the autocorrelation time and the
    // span of the longest delay vector.
    auto window_for = [&](std::int32_t tau) {
        // A given window wins outright, even 0, and skips the autocorrelation time.
        if (call.options[THEILER].given) return given_theiler;
        const std::int32_t time = autocorrelation_time(x.data, x.length);
        // Formed in 64 bits, since a high dimension times a long delay can pass the 32-bit range;
        // the result is then capped to fit. With highest 10 and delay 5 the span is 45, so an
        // autocorrelation time of 30 gives a window of 45, and one of 60 gives 60.
        const std::int64_t span = static_cast<std::int64_t>(highest - 1) * tau;
        return span > time ? static_cast<std::int32_t>(span < 2147483647 ? span : 2147483647) : time;
    };
    auto vectors_beyond = [&](std::int32_t tau, std::int32_t w) {
        // The number of samples used up before any pair of top-dimension vectors lies outside the
        // window. For highest 10, delay 5 and window 45 it is 90, so 190 samples leave 145
        // vectors, 100 of them beyond the window.
        return static_cast<std::int64_t>(highest - 1) * tau + w;
    };
    // With a given delay the needed length is known now, so a short series can still be refused.
    // An estimated delay is not known until the record is open, and the same shortage then ends in
    // a note. Since the delay is given here, delay_of adds no note to the unopened record.
    if (call.options[DELAY].given) {
        const std::int32_t tau = delay_of(context, DELAY);
        const std::int32_t w = window_for(tau);
        if (!check_series(context, vectors_beyond(tau, w) + 100,
                          "100 delay vectors of dimension %d at delay %d beyond the Theiler "
                          "window %d",
                          highest, tau, w)) {
            return false;
        }
    }

    Record& record = context.record;
    open_record(record);
    std::int32_t* dims = dimension_list(context, DIMENSIONS, 10);
    // Comes after open_record because delay_of may add a note when it falls back to delay 1.
    const std::int32_t tau = delay_of(context, DELAY);
    const std::int32_t w = window_for(tau);
    // The default radii follow the distances of the top dimension's delay
    // vectors, not the range, which a few outliers can stretch.
    DistanceScale scale{};
    {
        double* centred = static_cast<double*>(work_malloc(sizeof(double) * x.length));
        const double mean = mean_in_order(x.data, x.length);
        for (std::int32_t i = 0; i < x.length; ++i) centred[i] = x.data[i] - mean;
        // The distances are taken from the centred copy, while the quantum comes from the series
        // as passed in, before the subtraction can disturb its spacing by rounding.
        scale = far_distance_scale(Series{centred, x.length}, tau, highest,
                                   screen_series(x).quantum);
        work_free(centred);
    }
    double* radii = static_cast<double*>(work_malloc(sizeof(double) * k));
    if (radii_slot.given) {
        for (std::int32_t q = 0; q < k; ++q) radii[q] = radii_slot.list[q];
    } else if (std::isfinite(scale.median) && scale.median > 0.0) {
        // Without given radii k is still kDefaultRadii, the size the buffer was allocated with.
        radii_from_median(radii, scale.median);
    } else {
        // Used when the median distance is zero or not finite: absolute radii in quarter octaves
        // from 2^-9, so q = 4 gives 2^-8.
        for (std::int32_t q = 0; q < k; ++q) radii[q] = libm_pow(2.0, -9 + 0.25 * q);
    }
    // Dimensions ascend, so the last top_count rows are the highest ones. With 1 ... 10 and a top
    // of 3 the first row is 7, which holds m = 8.
    const std::int32_t first_row = n_dims - top_count;
    char top_text[160];
    {
        double top_values[64];
        // The limit of 64 applies to the text alone; the computation uses all top_count
        // dimensions.
        const std::int32_t shown = top_count < 64 ? top_count : 64;
        for (std::int32_t j = 0; j < shown; ++j) top_values[j] = dims[first_row + j];
        values_text(top_text, sizeof top_text, top_values, shown);
    }
    record_text(record, "rule",
                "widest run of radii, at least %g octaves, with %g pairs at its smallest radius, "
                "where the mean slopes of m = %s differ by at most %g and every local slope lies "
                "within %g of their mean",
                min_octaves, min_pairs, top_text, tolerance, deviation);
    record_scalar(record, "median_distance", scale.median);
    record_scalar(record, "lattice_radius", scale.lattice);
    record_scalar(record, "delay", tau, true);
    record_scalar(record, "theiler", w, true);
    // The reference vectors whose pairs C counts (every vector of the top
    // dimension when every pair is counted).
    const std::int64_t top_vectors = x.length - static_cast<std::int64_t>(highest - 1) * tau;
    const ReferenceRuns runs = runs_for(top_vectors > 0 ? top_vectors : 0, reference_points);
    // One run over the full length can only come from the first branch of runs_for: the other one
    // needs more than twice as many vectors as references, so its runs are shorter than the whole.
    const bool every_pair = runs.count == 1 && runs.length == (top_vectors > 0 ? top_vectors : 0);
    record_scalar(record, "references", static_cast<double>(runs.count) * runs.length, true);
    double* dimensions = record_matrix(record, "dimensions", 1, n_dims, true);
    for (std::int32_t j = 0; j < n_dims; ++j) dimensions[j] = dims[j];
    double* radii_out = record_matrix(record, "radii", 1, k);
    for (std::int32_t q = 0; q < k; ++q) radii_out[q] = radii[q];
    // Stored by columns, one row per dimension: C[j + q * n_dims] belongs to dims[j] and radii[q].
    // With 10 dimensions, row 7 and radius 3 are at index 37. The pointer is kept while further
    // fields and notes are added, so the code depends on the record leaving its matrices in place.
    double* C = record_matrix(record, "C", n_dims, k);
    const std::int32_t steps = k - 1;
    // One column fewer than C: slope q lies between radii q and q + 1.
    double* slopes = record_matrix(record, "slopes", n_dims, steps);
    double* top = record_matrix(record, "top", 1, top_count, true);
    for (std::int32_t j = 0; j < top_count; ++j) top[j] = dims[first_row + j];
    // The empty range and the NaN per dimension are in place before the length test, so an early
    // return still leaves these fields filled.
    record_indices(record, "range", nullptr, 0);
    double* per_out = record_matrix(record, "per_dimension", top_count, 1);
    for (std::int32_t j = 0; j < top_count; ++j) per_out[j] = std::nan("");

    const std::int64_t span = vectors_beyond(tau, w);
    // Reached with too few samples only when the delay was estimated, as a given one was tested
    // against the same sum earlier. C and slopes are filled with NaN here, while estimate and
    // converged keep the values from open_record.
    if (x.length < span + 100) {
        for (std::int64_t p = 0; p < static_cast<std::int64_t>(n_dims) * k; ++p) C[p] = std::nan("");
        for (std::int64_t p = 0; p < static_cast<std::int64_t>(n_dims) * steps; ++p) slopes[p] = std::nan("");
        note(record, "tooShort",
             "the series has %d samples; at least %lld are needed for 100 delay vectors of "
             "dimension %d at delay %d beyond the Theiler window %d: no dimension can be read",
             x.length, static_cast<long long>(span + 100), highest, tau, w);
        work_free(radii);
        work_free(dims);
        return true;
    }
    // Between 100 and 1000 usable vectors the computation goes on, but the flag set here withdraws
    // convergence at the end.
    if (x.length < span + 1000) {
        note_short_series(context, span + 1000,
                          "that 1000 delay vectors of dimension %d at delay %d beyond the "
                          "Theiler window %d need",
                          highest, tau, w);
    }

    // Subtracting one mean from all samples leaves the differences between vectors unchanged apart
    // from rounding.
    double* centred = static_cast<double*>(work_malloc(sizeof(double) * x.length));
    const double mean = mean_in_order(x.data, x.length);
    for (std::int32_t i = 0; i < x.length; ++i) centred[i] = x.data[i] - mean;

    const Routines& routines = call.routines;
    const StageLine stage =
        begin_stage(call, "pair counts, %d dimensions x %d radii", n_dims, k);
    // Two choices are made here: every pair or the reference runs, and a routine supplied with the
    // call or the built-in one. All four paths take the same centred series, window and radii and
    // fill C in the same layout, so what follows need not know which ran.
    if (every_pair && routines.correlation_grid != nullptr) {
        routines.correlation_grid(routines.context, C, Series{centred, x.length}, tau, dims, n_dims,
                                  radii, k, w);
    } else if (every_pair) {
        correlation_grid(C, Series{centred, x.length}, tau, dims, n_dims, radii, k, w);
    } else if (routines.reference_grid != nullptr) {
        routines.reference_grid(routines.context, C, Series{centred, x.length}, tau, dims, n_dims,
                                radii, k, w, runs.count, runs.length);
    } else {
        reference_grid(C, Series{centred, x.length}, tau, dims, n_dims, radii, k, w, runs,
                       call.span);
    }
    end_stage(stage);
    work_free(centred);
    if (!every_pair) {
        const double counted =
            static_cast<double>(reference_pair_count(x.length, tau, highest, highest, w, runs));
        // Counts each vector with the later ones at least w further on: M - w partners for the
        // first, one fewer for each next. For M = 100 and w = 10 that is 90 * 91 / 2 = 4095. The
        // length test has ensured that M - w is at least 100.
        const double all = static_cast<double>(top_vectors - w) * (top_vectors - w + 1) / 2;
        note(record, "referencePoints",
             "the top dimension has %lld delay vectors, more than twice %.0f: C counts the "
             "pairs of %d reference vectors (%d runs of %d consecutive vectors, spread evenly "
             "over the record) with every later vector beyond the Theiler window, %.3g of the "
             "%.3g pairs (%s %s counts every pair)",
             static_cast<long long>(top_vectors), reference_points, runs.count * runs.length,
             runs.count, runs.length, counted, all, option_label(context, REFERENCE_POINTS).text,
             call.host == Host::matlab ? "Inf" : "math.inf");
    }
    local_slopes(slopes, C, n_dims, radii, k);

    bool* usable = static_cast<bool*>(work_calloc(steps > 0 ? steps : 1, sizeof(bool)));
    bool any_usable = false;
    bool any_counted = false;  // enough pairs, but saturated or below the lattice
    // A step is usable only if it passes for every one of the top dimensions; lower dimensions
    // have no say.
    for (std::int32_t q = 0; q < steps; ++q) {
        bool all = true;
        bool scales = true;
        for (std::int32_t j = first_row; j < n_dims; ++j) {
            // Each dimension has its own number of vectors, lower ones having more, so the pairs
            // behind C are worked out per row.
            const double vectors = static_cast<double>(x.length) -
                                   (static_cast<double>(dims[j]) - 1) * tau;
            const double pairs =
                every_pair ? (vectors - w) * (vectors - w + 1) / 2
                           : static_cast<double>(
                                 reference_pair_count(x.length, tau, dims[j], highest, w, runs));
            // C is a fraction, and times the number of pairs it gives the count. With 1045 vectors
            // and a window of 45 there are 500500 pairs, so C = 0.002 means 1001 and passes a
            // minimum of 1000, while 0.001 fails. The smaller radius of the step is tested because
            // it holds the fewer pairs. A NaN in C fails as well.
            all = all && C[j + q * n_dims] * pairs >= min_pairs &&
                  std::isfinite(slopes[j + q * n_dims]);
            // Saturation is judged at the upper end of the step, where C is larger, and the
            // lattice at its lower end, where the radius is smaller, so each test looks at the end
            // that is worse for it.
            scales = scales && slope_can_scale(C[j + (q + 1) * n_dims], radii[q], scale.lattice);
        }
        usable[q] = all && scales;
        any_usable = any_usable || usable[q];
        any_counted = any_counted || all;
    }
    double step_sum = 0.0;
    // Sums the log steps between neighbouring radii; divided by steps this is the mean spacing,
    // which lets given radii be spaced unevenly.
    for (std::int32_t q = 0; q < steps; ++q) step_sum += libm_log(radii[q + 1]) - libm_log(radii[q]);
    // Converts octaves into a number of slopes: 2 octaves at quarter-octave spacing need 8.
    const double width_value = round_half_away(min_octaves * libm_log(2.0) / (step_sum / steps));
    // Limits the value before the cast, since real_option lets an infinite number of octaves
    // through. steps + 1 stands for a run longer than the slopes there are; zero or negative
    // requests become 1.
    const std::int32_t width =
        width_value > 1 ? static_cast<std::int32_t>(width_value < steps + 1.0 ? width_value : steps + 1.0)
                        : 1;
    Plateau plateau{};
    const bool found = widest_plateau(slopes, n_dims, first_row, usable, steps, width, tolerance,
                                      deviation, &plateau);
    double* per_dimension = static_cast<double*>(work_malloc(sizeof(double) * top_count));
    if (!found) {
        for (std::int32_t j = 0; j < top_count; ++j) per_dimension[j] = std::nan("");
        // Tells apart two ways of having no usable step: enough pairs but saturated or below the
        // lattice, and too few pairs or slopes that are not finite.
        if (!any_usable && any_counted) {
            note(record, "saturated",
                 "no plateau: wherever the top dimensions have %g pairs, C is above %g "
                 "(saturated, beyond the median distance) or the radius is below %g quanta of "
                 "the data's resolution; no scaling can be read there",
                 min_pairs, kSaturatedIntegral, kLatticeQuanta);
        } else if (!any_usable) {
            note(record, "noPairs",
                 "no plateau: no radius has %g pairs in the top dimensions with finite slopes; "
                 "use a longer series or larger radii",
                 min_pairs);
        } else {
            bool growing = true;
            char listing[400];
            std::int32_t used = 0;
            double previous = 0;
            // Averages each top dimension's slopes over the usable steps. The count of columns
            // cannot be zero, because this branch requires at least one usable step.
            for (std::int32_t j = 0; j < top_count; ++j) {
                double sum = 0.0;
                std::int32_t columns = 0;
                for (std::int32_t q = 0; q < steps; ++q) {
                    if (!usable[q]) continue;
                    sum += slopes[first_row + j + q * n_dims];
                    ++columns;
                }
                const double mean_slope = sum / columns;
                // Growth needs a rise of more than half the tolerance at each dimension. With
                // tolerance 0.1, means of 4.1, 4.9 and 5.7 count as growing; 4.1 followed by 4.12
                // does not.
                if (j > 0) growing = growing && mean_slope - previous > tolerance / 2;
                previous = mean_slope;
                // used may pass the buffer size after a cut entry; later means are then left out
                // of the listing but still count towards growing.
                if (used < static_cast<std::int32_t>(sizeof listing)) {
                    used += std::snprintf(listing + used, sizeof listing - used, "%.2f ", mean_slope);
                }
            }
            if (growing) {
                note(record, "growingSlopes",
                     "no plateau: the local slopes keep growing with m (%sover the usable radii), "
                     "as for noise",
                     listing);
            } else {
                note(record, "noPlateau",
                     "no plateau: the local slopes of m = %s do not agree and stay flat over %g "
                     "octaves of r",
                     top_text, min_octaves);
            }
        }
        record_indices(record, "range", nullptr, 0);
    } else {
        const std::int32_t a = plateau.first;
        const std::int32_t b = plateau.last;
        // Both ends of the plateau are slope columns and both belong to it, hence the + 1.
        const std::int32_t columns = b - a + 1;
        // A compact copy of the plateau, one row per top dimension and one column per slope, so
        // that a single mean can run over all of it.
        double* values = static_cast<double*>(work_malloc(sizeof(double) * top_count * columns));
        double highest_slope = -INFINITY;
        double lowest_slope = INFINITY;
        for (std::int32_t q = 0; q < columns; ++q) {
            for (std::int32_t j = 0; j < top_count; ++j) {
                const double s = slopes[first_row + j + (a + q) * n_dims];
                values[j + q * top_count] = s;
                if (s > highest_slope) highest_slope = s;
                if (s < lowest_slope) lowest_slope = s;
            }
        }
        for (std::int32_t j = 0; j < top_count; ++j) {
            double sum = 0.0;
            for (std::int32_t q = 0; q < columns; ++q) sum += values[j + q * top_count];
            per_dimension[j] = sum / columns;
        }
        record_scalar(record, "estimate", mean_in_order(values, static_cast<std::int64_t>(top_count) * columns));
        // Half the distance between the extreme slopes, not a standard deviation: slopes from 1.95
        // to 2.11 give 0.08.
        record_scalar(record, "spread", (highest_slope - lowest_slope) / 2);
        record_flag(record, "converged", true);
        const double estimate = record_number(record, "estimate");
        // A flat stretch near zero passes the plateau test too, so convergence is taken back here
        // while estimate and spread stay in the record.
        if (estimate < kFewStatesSlope) {
            record_flag(record, "converged", false);
            note(record, "fewStates",
                 "the plateau's slope, %.3g, is near 0: the delay vectors keep to a few "
                 "distinct states (a periodic orbit sampled a whole number of times per "
                 "period, or a fixed point), so C does not grow with r below their spacing; "
                 "this shows few states, not a dimension (a periodic orbit sampled off its "
                 "period has D2 1)",
                 estimate);
        }
        // The range is given in radii, not slopes: slope b ends at radius b + 1. A plateau of
        // slopes 4 to 11 covers radii 4 to 12.
        const std::int32_t range[2] = {a, b + 1};
        record_indices(record, "range", range, 2);
        work_free(values);
    }
    // Copies the plateau means into the record, or NaN when no plateau was found.
    for (std::int32_t j = 0; j < top_count; ++j) per_out[j] = per_dimension[j];
    work_free(per_dimension);
    // Must follow both branches, because a plateau found in a short series has just set converged
    // to true.
    settle_short_series(context);
    work_free(usable);
    work_free(radii);
    work_free(dims);
    return true;
}

}  // namespace phasekit::estimate
