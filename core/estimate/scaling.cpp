/*
 * Reads numbers off curves computed elsewhere: a spread, a decorrelation lag, log-log slopes and
 * the flat or straight stretch of a curve. The functions keep no state between calls. The two
 * range searches try start and end pairs, drop those that miss a limit, and prefer the wider range
 * first and the better agreement second. They write their out-parameter only when they find a
 * range, so the returned bool must be tested before it is read.
 */
#include "estimate/scaling.h"

#include <cmath>

#include "common/libm.h"
#include "common/poll_pacer.h"
#include "common/workspace.h"

namespace phasekit::estimate {

double sample_deviation(const double* values, std::int64_t count) {
    // Needs at least one value. A single one is answered here because count - 1 would divide by
    // zero; if it is infinite or NaN the result is NaN, not 0.
    if (count == 1) return std::isfinite(values[0]) ? 0.0 : std::nan("");
    const double mean = mean_in_order(values, count);
    return std::sqrt(squared_deviations(values, count, mean) / static_cast<double>(count - 1));
}

double round_half_away(double value) {
    if (value < 0) return -round_half_away(-value);
    double whole = std::floor(value);
    if (value - whole >= 0.5) whole += 1;
    return whole;
}

std::int32_t first_local_minimum(const double* y, std::int32_t count) {
    for (std::int32_t k = 1; k + 1 < count; ++k) {
        // Strict on the left and lenient on the right, so a flat bottom is reported at its first
        // point: 3, 1, 1, 2 gives 1. The end points are not candidates, so fewer than three values
        // give -1.
        if (y[k] < y[k - 1] && y[k] <= y[k + 1]) return k;
    }
    return -1;
}

std::int32_t autocorrelation_time(const double* x, std::int32_t n) {
    // The deviations are formed afresh for each product (the same values
    // each time), so that the reading needs no working memory.
    const double mean = mean_in_order(x, n);
    const double total = squared_deviations(x, n, mean);
    // A constant series has no deviations to divide by; it gets the least lag.
    if (total == 0) return 1;
    const double level = libm_exp(-1.0);
    // Slowly decorrelating series (a random walk) take many lags: the host
    // is polled between them, the work ahead not known.
    PollPacer pacer(0.0);
    for (std::int32_t lag = 1; lag <= n / 4; ++lag) {
        double sum = 0.0;
        for (std::int32_t i = 0; i + lag < n; ++i) sum += (x[i] - mean) * (x[i + lag] - mean);
        // The sum has n - lag terms but is divided by the total over all n, which shrinks the
        // ratio by about (n - lag) / n, to some 0.75 at lag 25 of 100 samples.
        if (sum / total < level) return lag;
        pacer.advance(n - lag);
    }
    // No lag got below the level. For n under 8 the quarter is 0 or 1, and the result is held at
    // 1.
    return n / 4 > 1 ? n / 4 : 1;
}

void local_slopes(double* slopes, const double* C, std::int32_t rows, const double* radii,
                  std::int32_t k) {
    for (std::int32_t q = 0; q + 1 < k; ++q) {
        // Neighbouring radii must differ, since this step divides every slope of the column. If C
        // goes from 0.01 to 0.04 while the radius doubles, the slope is log 4 / log 2 = 2.
        const double step = libm_log(radii[q + 1]) - libm_log(radii[q]);
        for (std::int32_t j = 0; j < rows; ++j) {
            const double low = C[j + q * rows];
            const double high = C[j + (q + 1) * rows];
            slopes[j + q * rows] = (libm_log(high) - libm_log(low)) / step;
        }
    }
}

// Expects a width of at least 1 and finite slopes in usable columns: a NaN compares false with
// both limits below and would not be turned away by them.
bool widest_plateau(const double* slopes, std::int32_t rows, std::int32_t first_row,
                    const bool* usable, std::int32_t steps, std::int32_t width, double tolerance,
                    double deviation, Plateau* plateau) {
    const std::int32_t top = rows - first_row;
    double* run = static_cast<double*>(work_malloc(sizeof(double) * (top * (steps > 0 ? steps : 1))));
    double* per_dimension = static_cast<double*>(work_malloc(sizeof(double) * (top > 0 ? top : 1)));
    bool found = false;
    double best_spread = INFINITY;
    for (std::int32_t a = 0; a + width <= steps; ++a) {
        for (std::int32_t b = a + width - 1; b < steps; ++b) {
            bool all_usable = true;
            for (std::int32_t q = a; q <= b; ++q) all_usable = all_usable && usable[q];
            // Every longer run from this start would contain the unusable column too, so the
            // search moves on to the next start.
            if (!all_usable) break;
            const std::int32_t columns = b - a + 1;
            // The run column by column, each column's top rows in order.
            for (std::int32_t q = 0; q < columns; ++q) {
                for (std::int32_t j = 0; j < top; ++j) {
                    run[j + q * top] = slopes[first_row + j + (a + q) * rows];
                }
            }
            double highest = -INFINITY;
            double lowest = INFINITY;
            for (std::int32_t j = 0; j < top; ++j) {
                double sum = 0.0;
                for (std::int32_t q = 0; q < columns; ++q) sum += run[j + q * top];
                // The mean slope of one row over the run; the rows agree when the highest and
                // lowest of these means are close.
                per_dimension[j] = sum / static_cast<double>(columns);
                if (per_dimension[j] > highest) highest = per_dimension[j];
                if (per_dimension[j] < lowest) lowest = per_dimension[j];
            }
            const double common = mean_in_order(per_dimension, top);
            double farthest = 0.0;
            for (std::int32_t p = 0; p < top * columns; ++p) {
                const double distance = std::fabs(run[p] - common);
                if (distance > farthest) farthest = distance;
            }
            // Not a break: another column shifts the means, so a wider run from the same start can
            // still pass.
            if (highest - lowest > tolerance || farthest > deviation) continue;
            const double spread = sample_deviation(run, static_cast<std::int64_t>(top) * columns);
            // The test of found comes first because the plateau holds nothing to compare with
            // until then. On a full tie the earlier run stays.
            if (!found || b - a > plateau->last - plateau->first ||
                (b - a == plateau->last - plateau->first && spread < best_spread)) {
                *plateau = Plateau{a, b};
                best_spread = spread;
                found = true;
            }
        }
    }
    work_free(per_dimension);
    work_free(run);
    return found;
}

namespace {

// Running sums for least-squares fits over any range in constant time:
// entry k holds the sum over the first k points.
struct FitSums {
    // The number of finite points so far. A range is wholly finite when the difference of two
    // entries equals its length; the slope relies on that, as it counts every point of the range.
    double* finite;
    double* t;
    double* y;
    double* tt;
    double* ty;

    // Least-squares slope over the points first ... last, numbered from 1.
    double slope(std::int32_t first, std::int32_t last) const {
        // Entry first - 1 is subtracted so that the first point itself stays in. The range needs
        // two points with different t, or the denominator is zero.
        const double k = last - first + 1.0;
        const double sum_t = t[last] - t[first - 1];
        const double sum_y = y[last] - y[first - 1];
        return (k * (ty[last] - ty[first - 1]) - sum_t * sum_y) /
               (k * (tt[last] - tt[first - 1]) - sum_t * sum_t);
    }
};

}  // namespace

bool widest_linear_range(const double* t, const double* y, std::int32_t points,
                         std::int32_t shortest, double min_rise, double tolerance,
                         LinearRange* range) {
    // One block holds the five arrays of points + 1 entries, so one free releases them. Entry 0 of
    // each must be zero, the sum over no points, which calloc provides.
    double* block = static_cast<double*>(work_calloc(5 * (points + 1), sizeof(double)));
    FitSums sums{block, block + (points + 1), block + 2 * (points + 1), block + 3 * (points + 1),
                 block + 4 * (points + 1)};
    for (std::int32_t k = 0; k < points; ++k) {
        const bool finite = std::isfinite(y[k]);
        // A value that is not finite adds nothing to any sum; added as it is, it would spoil all
        // the later entries, and with them ranges that do not contain it.
        const double weight = finite ? 1.0 : 0.0;
        const double value = finite ? y[k] : 0.0;
        sums.finite[k + 1] = sums.finite[k] + weight;
        sums.t[k + 1] = sums.t[k] + t[k] * weight;
        sums.y[k + 1] = sums.y[k] + value;
        sums.tt[k + 1] = sums.tt[k] + t[k] * t[k] * weight;
        sums.ty[k + 1] = sums.ty[k] + t[k] * value;
    }
    PollPacer pacer(0.5 * points * points);
    bool found = false;
    std::int32_t best_a = 0;
    std::int32_t best_b = 0;
    double best_gap = INFINITY;
    for (std::int32_t a = 1; a <= points - shortest + 1; ++a) {
        pacer.advance(points - a + 1.0);
        for (std::int32_t b = a + shortest - 1; b <= points; ++b) {
            // A longer range from this start would hold the same gap, so there is no point in
            // going on.
            if (sums.finite[b] - sums.finite[a - 1] < b - a + 1) break;
            const std::int32_t length = b - a + 1;
            if (length < kLeastLinearPoints) continue;
            const double whole = sums.slope(a, b);
            // Written as a negation so that a NaN slope is dropped too. The sums number the points
            // from 1 but t from 0, hence the shifted indices.
            if (!(whole > 0) || whole * (t[b - 1] - t[a - 1]) < min_rise) continue;
            // Thirds, not halves: a curve that bends towards saturation at
            // one end keeps its halves close but not its thirds.
            const std::int32_t first_cut = a + length / 3;
            // With at least 6 points each third has two or more, enough for a slope: 6 points
            // split 2, 2, 2, and 8 split 2, 3, 3.
            const std::int32_t second_cut = a + (2 * length) / 3;
            const double first = sums.slope(a, first_cut - 1);
            const double middle = sums.slope(first_cut, second_cut - 1);
            const double last = sums.slope(second_cut, b);
            const double gap = std::fmax(std::fmax(first, middle), last) -
                               std::fmin(std::fmin(first, middle), last);
            // The tolerance is relative to the slope of the whole range: with 0.2 and a slope of
            // 0.5 the thirds may differ by 0.1.
            if (!(gap <= tolerance * whole)) continue;
            if (!found || b - a > best_b - best_a || (b - a == best_b - best_a && gap < best_gap)) {
                best_a = a;
                best_b = b;
                best_gap = gap;
                found = true;
            }
        }
    }
    if (found) {
        // The line is fitted again from the sums for the winner, and its ends go back to 0-based:
        // points 3 to 12 become first 2 and last 11.
        const double slope = sums.slope(best_a, best_b);
        const double intercept =
            (sums.y[best_b] - sums.y[best_a - 1] - slope * (sums.t[best_b] - sums.t[best_a - 1])) /
            (best_b - best_a + 1);
        *range = LinearRange{best_a - 1, best_b - 1, slope, intercept, best_gap};
    }
    work_free(block);
    return found;
}

// Needs a top of at least 1. For 2, 3, 4, NaN, 5 and a top of 2, end is 3, first is 1, the mean
// 3.5 and the change 1; the 5 behind the NaN is not looked at. When it returns false, end is the
// one member written.
bool top_of_dimensions(const double* values, std::int32_t count, std::int32_t top,
                       Converging* converging) {
    std::int32_t end = 0;
    while (end < count && std::isfinite(values[end])) ++end;
    converging->end = end;
    if (end < top) return false;
    const double* highest = values + (end - top);
    converging->first = end - top;
    converging->mean = mean_in_order(highest, top);
    converging->change = std::fabs(highest[top - 1] - highest[0]);
    const double deviation = sample_deviation(highest, top);
    // The change alone misses a bump between the ends: 1, 3, 1 changes by 0 but deviates by about
    // 1.15.
    converging->spread = converging->change > deviation ? converging->change : deviation;
    return true;
}

}  // namespace phasekit::estimate
