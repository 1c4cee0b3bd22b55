// The correlation dimension from a plateau of the local slopes of the
// correlation integrals (Grassberger & Procaccia 1983).
#include <cmath>
#include <cstdio>

#include "common/libm.h"
#include "common/workspace.h"
#include "corrsum/correlation_grid.h"
#include "estimate/estimators.h"
#include "estimate/radius_choice.h"
#include "estimate/scaling.h"
#include "estimate/series_screen.h"

namespace phasekit::estimate {
namespace {

enum { DELAY, DIMENSIONS, RADII, THEILER, TOP, MIN_PAIRS, MIN_OCTAVES, TOLERANCE, DEVIATION };


}  // namespace

// A list of dimensions: at least `least` whole numbers of at least 1,
// ascending; `fallback` 1 ... fallback when not given. The list is work memory.
bool dimension_option(const Context& context, std::int32_t option, std::int32_t least,
                      std::int32_t fallback, const char* matlab_example,
                      const char* python_example, std::int32_t** dims, std::int32_t* count) {
    const OptionSlot& slot = context.call.options[option];
    if (!slot.given) {
        *count = fallback;
        *dims = static_cast<std::int32_t*>(work_malloc(sizeof(std::int32_t) * fallback));
        for (std::int32_t k = 0; k < fallback; ++k) (*dims)[k] = k + 1;
        return true;
    }
    bool good = !slot.invalid && slot.length >= least;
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
        return false;
    }
    *count = slot.length;
    *dims = static_cast<std::int32_t*>(work_malloc(sizeof(std::int32_t) * slot.length));
    for (std::int32_t k = 0; k < slot.length; ++k) {
        (*dims)[k] = static_cast<std::int32_t>(slot.list[k]);
    }
    return true;
}

bool correlation_estimator(Context& context) {
    const EstimateCall& call = context.call;
    std::int32_t* dims = nullptr;
    std::int32_t n_dims = 0;
    if (!dimension_option(context, DIMENSIONS, 1, 10, "1:10", "range(1, 11)", &dims, &n_dims)) {
        return false;
    }
    const OptionSlot& radii_slot = call.options[RADII];
    std::int32_t k = kDefaultRadii;
    double* radii = nullptr;
    if (radii_slot.given) {
        bool good = !radii_slot.invalid && radii_slot.length >= 3;
        for (std::int32_t q = 0; good && q < radii_slot.length; ++q) {
            const double r = radii_slot.list[q];
            good = std::isfinite(r) && r > 0 && (q == 0 || r > radii_slot.list[q - 1]);
        }
        if (!good) {
            work_free(dims);
            refuse(context.refusal, "badOption",
                   "%s must be at least 3 positive radii, ascending, e.g. %s.",
                   option_label(context, RADII).text,
                   call.host == Host::matlab ? "2.^(-9:0.25:-1)"
                                             : "2.0 ** numpy.arange(-9, -0.75, 0.25)");
            return false;
        }
        k = radii_slot.length;
    }
    radii = static_cast<double*>(work_malloc(sizeof(double) * k));
    for (std::int32_t q = 0; radii_slot.given && q < k; ++q) radii[q] = radii_slot.list[q];
    std::int32_t top_count = 0;
    double min_pairs = 0, min_octaves = 0, tolerance = 0, deviation = 0;
    bool good = count_option(context, TOP, 1, 3, &top_count);
    if (good && top_count > n_dims) {
        refuse(context.refusal, "badOption", "%s (%d) exceeds the number of dimensions (%d).",
               option_label(context, TOP).text, top_count, n_dims);
        good = false;
    }
    good = good && real_option(context, MIN_PAIRS, 1000, &min_pairs) &&
           real_option(context, MIN_OCTAVES, 2, &min_octaves) &&
           real_option(context, TOLERANCE, 0.1, &tolerance) &&
           real_option(context, DEVIATION, 0.3, &deviation);
    Record& record = context.record;
    open_record(record);
    std::int32_t tau = 0;
    good = good && series_and_delay(context, DELAY, &tau);
    const Series x = call.x;
    const std::int32_t highest = dims[n_dims - 1];
    std::int32_t w = 0;
    if (good) {
        if (call.options[THEILER].given) {
            good = count_option(context, THEILER, 0, 0, &w);
        } else {
            const std::int32_t time = autocorrelation_time(x.data, x.length);
            const std::int64_t span = static_cast<std::int64_t>(highest - 1) * tau;
            w = span > time ? static_cast<std::int32_t>(span < 2147483647 ? span : 2147483647)
                            : time;
        }
    }
    if (good) {
        const std::int64_t needed = static_cast<std::int64_t>(highest - 1) * tau + w + 1000;
        good = check_series(context, static_cast<std::int32_t>(needed < 2147483647 ? needed : 2147483647),
                            "1000 delay vectors of dimension %d at delay %d beyond the Theiler "
                            "window %d",
                            highest, tau, w);
    }
    if (!good) {
        work_free(radii);
        work_free(dims);
        return false;
    }

    double* centred = static_cast<double*>(work_malloc(sizeof(double) * x.length));
    const double mean = mean_in_order(x.data, x.length);
    for (std::int32_t i = 0; i < x.length; ++i) centred[i] = x.data[i] - mean;

    // The default radii follow the distances of the top dimension's delay
    // vectors, not the range, which a few outliers can stretch.
    const SeriesScreen screen = screen_series(x);
    const DistanceScale scale =
        far_distance_scale(Series{centred, x.length}, tau, highest, screen.quantum);
    if (!radii_slot.given) {
        if (std::isfinite(scale.median) && scale.median > 0.0) {
            radii_from_median(radii, scale.median);
        } else {
            for (std::int32_t q = 0; q < k; ++q) radii[q] = libm_pow(2.0, -9 + 0.25 * q);
        }
    }
    record_scalar(record, "median_distance", scale.median);
    record_scalar(record, "lattice_radius", scale.lattice);
    record_scalar(record, "delay", tau, true);
    record_scalar(record, "theiler", w, true);
    double* dimensions = record_matrix(record, "dimensions", 1, n_dims, true);
    for (std::int32_t j = 0; j < n_dims; ++j) dimensions[j] = dims[j];
    double* radii_out = record_matrix(record, "radii", 1, k);
    for (std::int32_t q = 0; q < k; ++q) radii_out[q] = radii[q];
    double* C = record_matrix(record, "C", n_dims, k);
    correlation_grid(C, Series{centred, x.length}, tau, dims, n_dims, radii, k, w);
    work_free(centred);
    const std::int32_t steps = k - 1;
    double* slopes = record_matrix(record, "slopes", n_dims, steps);
    local_slopes(slopes, C, n_dims, radii, k);
    const std::int32_t first_row = n_dims - top_count;
    double* top = record_matrix(record, "top", 1, top_count, true);
    for (std::int32_t j = 0; j < top_count; ++j) top[j] = dims[first_row + j];
    char top_text[160];
    values_text(top_text, sizeof top_text, top, top_count);
    record_text(record, "rule",
                "widest run of radii, at least %g octaves, with %g pairs at its smallest radius, "
                "where the mean slopes of m = %s differ by at most %g and every local slope lies "
                "within %g of their mean",
                min_octaves, min_pairs, top_text, tolerance, deviation);

    bool* usable = static_cast<bool*>(work_calloc(steps > 0 ? steps : 1, sizeof(bool)));
    bool any_usable = false;
    bool any_counted = false;  // enough pairs, but saturated or below the lattice
    for (std::int32_t q = 0; q < steps; ++q) {
        bool all = true;
        bool scales = true;
        for (std::int32_t j = first_row; j < n_dims; ++j) {
            const double vectors = static_cast<double>(x.length) -
                                   (static_cast<double>(dims[j]) - 1) * tau;
            const double pairs = (vectors - w) * (vectors - w + 1) / 2;
            all = all && C[j + q * n_dims] * pairs >= min_pairs &&
                  std::isfinite(slopes[j + q * n_dims]);
            scales = scales && slope_can_scale(C[j + (q + 1) * n_dims], radii[q], scale.lattice);
        }
        usable[q] = all && scales;
        any_usable = any_usable || usable[q];
        any_counted = any_counted || all;
    }
    double step_sum = 0.0;
    for (std::int32_t q = 0; q < steps; ++q) step_sum += libm_log(radii[q + 1]) - libm_log(radii[q]);
    const double width_value = round_half_away(min_octaves * libm_log(2.0) / (step_sum / steps));
    const std::int32_t width =
        width_value > 1 ? static_cast<std::int32_t>(width_value < steps + 1.0 ? width_value : steps + 1.0)
                        : 1;
    Plateau plateau{};
    const bool found = widest_plateau(slopes, n_dims, first_row, usable, steps, width, tolerance,
                                      deviation, &plateau);
    double* per_dimension = static_cast<double*>(work_malloc(sizeof(double) * top_count));
    if (!found) {
        for (std::int32_t j = 0; j < top_count; ++j) per_dimension[j] = std::nan("");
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
            for (std::int32_t j = 0; j < top_count; ++j) {
                double sum = 0.0;
                std::int32_t columns = 0;
                for (std::int32_t q = 0; q < steps; ++q) {
                    if (!usable[q]) continue;
                    sum += slopes[first_row + j + q * n_dims];
                    ++columns;
                }
                const double mean_slope = sum / columns;
                if (j > 0) growing = growing && mean_slope - previous > tolerance / 2;
                previous = mean_slope;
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
        const std::int32_t columns = b - a + 1;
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
        record_scalar(record, "spread", (highest_slope - lowest_slope) / 2);
        record_flag(record, "converged", true);
        const std::int32_t range[2] = {a, b + 1};
        record_indices(record, "range", range, 2);
        work_free(values);
    }
    double* per_out = record_matrix(record, "per_dimension", top_count, 1);
    for (std::int32_t j = 0; j < top_count; ++j) per_out[j] = per_dimension[j];
    work_free(per_dimension);
    work_free(usable);
    work_free(radii);
    work_free(dims);
    return true;
}

}  // namespace phasekit::estimate
