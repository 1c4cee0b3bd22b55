#include "estimate/series_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/ordered_keys.h"
#include "common/poll_pacer.h"
#include "common/workspace.h"

namespace phasekit::estimate {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Digits of the radix selection: the top 12 bits of the keys first (the
// last digit, bits 0-11, reads again bits the one before matched).
constexpr int kDigitBits = 12;
constexpr std::int32_t kDigits = std::int32_t{1} << kDigitBits;
// Candidates few enough to sort.
constexpr std::int32_t kFewCandidates = 64;

struct KeyRanks {
    std::uint64_t low;
    std::uint64_t high;
};

// The keys of ranks low and high (0-based, high = low or low + 1) of
// keys[0 ... m), which are reordered: the digit of each rank is found from
// a count of the candidates' digits, and only the candidates of that digit
// are kept for the next one. Two ranks in different digits are the largest
// of the lower digit and the smallest of the higher. `counts`: kDigits.
KeyRanks select_key_ranks(std::uint64_t* keys, std::int32_t m, std::int32_t low, std::int32_t high,
                          std::int32_t* counts) {
    for (int shift = 64 - kDigitBits;; shift = shift > kDigitBits ? shift - kDigitBits : 0) {
        if (m <= kFewCandidates) {
            std::sort(keys, keys + m);
            return {keys[low], keys[high]};
        }
        std::fill(counts, counts + kDigits, 0);
        for (std::int32_t i = 0; i < m; ++i) ++counts[(keys[i] >> shift) & (kDigits - 1)];
        std::int32_t digit = 0;
        std::int32_t before = 0;
        while (before + counts[digit] <= low) before += counts[digit++];
        const std::uint64_t low_digit = static_cast<std::uint64_t>(digit);
        const std::int32_t before_low = before;
        while (before + counts[digit] <= high) before += counts[digit++];
        const std::uint64_t high_digit = static_cast<std::uint64_t>(digit);
        if (low_digit != high_digit) {
            std::uint64_t largest = 0;
            std::uint64_t smallest = ~std::uint64_t{0};
            for (std::int32_t i = 0; i < m; ++i) {
                const std::uint64_t d = (keys[i] >> shift) & (kDigits - 1);
                if (d == low_digit && keys[i] > largest) largest = keys[i];
                if (d == high_digit && keys[i] < smallest) smallest = keys[i];
            }
            return {largest, smallest};
        }
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < m; ++i) {
            if (((keys[i] >> shift) & (kDigits - 1)) == low_digit) keys[kept++] = keys[i];
        }
        m = kept;
        low -= before_low;
        high -= before_low;
        // Every bit read: the candidates left are one key.
        if (shift == 0) return {keys[low], keys[high]};
    }
}

// The median of the values whose keys are keys[0 ... n), n >= 1, as the
// mean of the two middle values for an even n; the keys are reordered.
double median_of_keys(std::uint64_t* keys, std::int32_t n, std::int32_t* counts) {
    const std::int32_t half = n / 2;
    if (n % 2 == 1) return value_of_key(select_key_ranks(keys, n, half, half, counts).high);
    const KeyRanks middle = select_key_ranks(keys, n, half - 1, half, counts);
    return (value_of_key(middle.low) + value_of_key(middle.high)) / 2.0;
}

double mean_of(const double* x, std::int32_t n) {
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) sum += x[i];
    return sum / static_cast<double>(n);
}

double variance_of(const double* x, std::int32_t n) {
    const double mean = mean_of(x, n);
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        sum += d * d;
    }
    return sum / static_cast<double>(n);
}

double drift_index(Series x) {
    const std::int32_t length = x.length / kDriftSegments;
    if (length < 1) return kNaN;
    const double total = variance_of(x.data, x.length);
    if (!(total > 0.0)) return 0.0;
    double means[kDriftSegments];
    for (std::int32_t s = 0; s < kDriftSegments; ++s) {
        means[s] = mean_of(x.data + static_cast<std::int64_t>(s) * length, length);
    }
    return variance_of(means, kDriftSegments) / total;
}

bool is_straight_line(Series x, double range) {
    const double tolerance = 1e-9 * range;
    for (std::int32_t i = 1; i + 1 < x.length; ++i) {
        const double second = (x.data[i + 1] - x.data[i]) - (x.data[i] - x.data[i - 1]);
        if (std::fabs(second) > tolerance) return false;
    }
    return true;
}

}  // namespace

OutlierScreen screen_outliers(Series x) {
    OutlierScreen screen{};
    if (x.length < 1) return screen;
    const std::size_t n = static_cast<std::size_t>(x.length);
    std::uint64_t* keys = static_cast<std::uint64_t*>(work_malloc(sizeof(std::uint64_t) * n));
    std::int32_t* counts = static_cast<std::int32_t*>(work_malloc(sizeof(std::int32_t) * kDigits));
    for (std::size_t i = 0; i < n; ++i) keys[i] = ordered_key(x.data[i]);
    // A zero median is +0: the keys take -0 as +0.
    screen.median = median_of_keys(keys, x.length, counts);
    for (std::size_t i = 0; i < n; ++i) keys[i] = ordered_key(std::fabs(x.data[i] - screen.median));
    screen.robust_unit = kRobustUnit * median_of_keys(keys, x.length, counts);
    work_free(counts);
    work_free(keys);
    // The host may look after the selections.
    PollPacer pacer(0.0);
    pacer.advance(16.0 * static_cast<double>(n));

    // With no robust unit no sample is an outlier, and the bulk is x.
    const double limit = kOutlierLimit * screen.robust_unit;
    bool first_inlier = true;
    for (std::int32_t i = 0; i < x.length; ++i) {
        const double distance = std::fabs(x.data[i] - screen.median);
        if (!(screen.robust_unit > 0.0 && distance > limit)) {
            if (first_inlier || x.data[i] < screen.bulk_low) screen.bulk_low = x.data[i];
            if (first_inlier || x.data[i] > screen.bulk_high) screen.bulk_high = x.data[i];
            first_inlier = false;
            continue;
        }
        if (screen.outlier_count < kOutliersNamed) {
            screen.first_outliers[screen.outlier_count] = i;
        }
        ++screen.outlier_count;
        const double units = distance / screen.robust_unit;
        if (units > screen.farthest_outlier) screen.farthest_outlier = units;
    }
    screen.heavy_tailed =
        static_cast<double>(screen.outlier_count) > kFewOutliers * static_cast<double>(x.length);
    screen.outlying = screen.outlier_count > 0 && !screen.heavy_tailed;
    return screen;
}

ScreenWithoutLattice screen_without_lattice(Series x) {
    ScreenWithoutLattice screen{};
    screen.drift_index = drift_index(x);
    screen.drifting = screen.drift_index > kDriftLimit;
    if (x.length < 1) return screen;
    static_cast<OutlierScreen&>(screen) = screen_outliers(x);
    double lowest = x.data[0];
    double highest = x.data[0];
    for (std::int32_t i = 1; i < x.length; ++i) {
        if (x.data[i] < lowest) lowest = x.data[i];
        if (x.data[i] > highest) highest = x.data[i];
    }
    screen.straight_line = is_straight_line(x, highest - lowest);
    return screen;
}

SeriesScreen screen_series(Series x) {
    SeriesScreen screen{};
    static_cast<ScreenWithoutLattice&>(screen) = screen_without_lattice(x);
    if (x.length < 1) return screen;

    // The lattice: the gaps between neighbours in ascending order, read
    // from the sorted keys (a zero comes back as +0: a gap to a zero, or
    // a range, is the same whichever its sign).
    const std::size_t n = static_cast<std::size_t>(x.length);
    std::uint64_t* keys = static_cast<std::uint64_t*>(work_malloc(sizeof(std::uint64_t) * n));
    std::uint64_t* spare = static_cast<std::uint64_t*>(work_malloc(sizeof(std::uint64_t) * n));
    for (std::size_t i = 0; i < n; ++i) keys[i] = ordered_key(x.data[i]);
    radix_sort_by_key(keys, spare, x.length, [](std::uint64_t key) { return key; });
    work_free(spare);
    PollPacer pacer(0.0);
    pacer.advance(32.0 * static_cast<double>(n));
    const double lowest = value_of_key(keys[0]);
    const double range = value_of_key(keys[n - 1]) - lowest;
    screen.distinct_values = 1;
    screen.quantum = 0.0;
    double below = lowest;
    for (std::size_t i = 1; i < n; ++i) {
        const double value = value_of_key(keys[i]);
        const double gap = value - below;
        below = value;
        if (gap > 0.0) {
            ++screen.distinct_values;
            if (screen.quantum == 0.0 || gap < screen.quantum) screen.quantum = gap;
        }
    }
    work_free(keys);
    screen.levels = screen.quantum > 0.0 ? range / screen.quantum + 1.0 : 1.0;
    screen.coarse = screen.levels <= kCoarseLevels;
    return screen;
}

void hold_outliers_at_bulk(double* out, Series x, const OutlierScreen& screen) {
    const double limit = kOutlierLimit * screen.robust_unit;
    for (std::int32_t i = 0; i < x.length; ++i) {
        const double v = x.data[i];
        const bool outlier = screen.robust_unit > 0.0 && std::fabs(v - screen.median) > limit;
        out[i] = !outlier ? v : (v < screen.median ? screen.bulk_low : screen.bulk_high);
    }
}

}  // namespace phasekit::estimate
