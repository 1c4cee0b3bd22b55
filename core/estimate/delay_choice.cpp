#include "estimate/delay_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/libm.h"
#include "common/workspace.h"
#include "mutual_info/average_mutual_information.h"
#include "mutual_info/histogram_bins.h"

namespace phasekit::estimate {

namespace {
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kInverseE = 0x1.78b56362cef38p-2;  // 1/e, rounded once
}  // namespace

std::int32_t default_delay_bins(std::int32_t N) {
    return N < kFewBinsBelow ? kShortSeriesDelayBins : kDelayBins;
}

namespace {

// The bin of each sample, as average_mutual_information bins it: the
// smallest k with v <= e_k, B - 1 when none.
void fill_bins(std::int32_t* bins, Series x, std::int32_t B) {
    double* edges = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(B)));
    fill_bin_edges(edges, x.data, x.length, B);
    for (std::int32_t i = 0; i < x.length; ++i) {
        std::int32_t lo = 0;
        std::int32_t hi = B - 1;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (x.data[i] <= edges[mid]) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        bins[i] = lo;
    }
    work_free(edges);
}

std::int64_t common_divisor(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The plug-in information, in bits, of the pairs (bins[i], bins[(a i + c) mod N]):
// each occupied cell in code order, the cells counted directly where there
// are no more of them than pairs, else by sorting the pair codes.
double scrambled_pairing_information(const std::int32_t* bins, const std::int64_t* marginal,
                                     std::int64_t* codes, std::int32_t N, std::int32_t B,
                                     std::int64_t a, std::int64_t c) {
    const double n = static_cast<double>(N);
    double information = 0.0;
    const std::int64_t cells = static_cast<std::int64_t>(B) * B;
    if (cells <= N) {
        // The count of each cell, in the block of the codes: the occupied
        // cells in code order, as the sort below meets them, in linear time.
        for (std::int64_t code = 0; code < cells; ++code) codes[code] = 0;
        for (std::int64_t i = 0; i < N; ++i) {
            const std::int64_t j = (a * i + c) % N;
            ++codes[static_cast<std::int64_t>(bins[i]) * B + bins[j]];
        }
        for (std::int64_t code = 0; code < cells; ++code) {
            if (codes[code] == 0) continue;
            const double joint = static_cast<double>(codes[code]) / n;
            const double pa = static_cast<double>(marginal[code / B]) / n;
            const double pb = static_cast<double>(marginal[code % B]) / n;
            information += (libm_log(joint / (pa * pb)) / libm_log(2.0)) * joint;
        }
        return information;
    }
    for (std::int64_t i = 0; i < N; ++i) {
        const std::int64_t j = (a * i + c) % N;
        codes[i] = static_cast<std::int64_t>(bins[i]) * B + bins[j];
    }
    std::sort(codes, codes + N);
    for (std::int32_t start = 0; start < N;) {
        std::int32_t end = start + 1;
        while (end < N && codes[end] == codes[start]) ++end;
        const double joint = static_cast<double>(end - start) / n;
        const double pa = static_cast<double>(marginal[codes[start] / B]) / n;
        const double pb = static_cast<double>(marginal[codes[start] % B]) / n;
        information += (libm_log(joint / (pa * pb)) / libm_log(2.0)) * joint;
        start = end;
    }
    return information;
}

}  // namespace

InformationFloor information_floor(Series x, std::int32_t B) {
    InformationFloor floor{0.0, 0.0, 0};
    const std::int32_t N = x.length;
    if (N < 1 || B < 1) return floor;
    std::int32_t* bins = static_cast<std::int32_t*>(work_malloc(sizeof(std::int32_t) * static_cast<std::size_t>(N)));
    std::int64_t* marginal = static_cast<std::int64_t*>(work_calloc(static_cast<std::size_t>(B), sizeof(std::int64_t)));
    fill_bins(bins, x, B);
    for (std::int32_t i = 0; i < N; ++i) ++marginal[bins[i]];
    for (std::int32_t k = 0; k < B; ++k) floor.occupied_bins += marginal[k] > 0 ? 1 : 0;
    const double freedom = static_cast<double>(floor.occupied_bins - 1);
    const double scale = 2.0 * static_cast<double>(N) * kLn2;
    floor.level = freedom * freedom / scale;
    floor.spread = std::sqrt(2.0) * freedom / scale;

    std::int64_t* codes = static_cast<std::int64_t*>(work_malloc(sizeof(std::int64_t) * static_cast<std::size_t>(N)));
    static constexpr double kScramble[2] = {0.6180339887498949, 0.41421356237309503};
    double scrambled = 0.0;
    // A sort of N codes a pairing: the host may look in between them.
    PollPacer pacer(0.0);
    for (std::int32_t p = 0; p < kFloorPairings; ++p) {
        std::int64_t a = static_cast<std::int64_t>(static_cast<double>(N) * kScramble[p % 2]) + p;
        while (common_divisor(a, N) != 1) ++a;
        const std::int64_t c = (7919 * static_cast<std::int64_t>(p)) % N;
        scrambled += scrambled_pairing_information(bins, marginal, codes, N, B, a % N == 0 ? 1 : a, c);
        pacer.advance(32.0 * static_cast<double>(N));
    }
    scrambled = scrambled / static_cast<double>(kFloorPairings);
    if (scrambled > floor.level) floor.level = scrambled;
    work_free(codes);
    work_free(marginal);
    work_free(bins);
    return floor;
}

std::int32_t autocorrelation_fall_lag(Series x, std::int32_t L, ProgressSpan span) {
    const std::int32_t N = x.length;
    if (N < 2) return 0;
    double sum = 0.0;
    for (std::int32_t i = 0; i < N; ++i) sum += x.data[i];
    const double mean = sum / static_cast<double>(N);
    double total = 0.0;
    for (std::int32_t i = 0; i < N; ++i) {
        const double d = x.data[i] - mean;
        total += d * d;
    }
    if (!(total > 0.0)) return 0;
        const std::int32_t last = L < N - 1 ? L : N - 1;
    PollPacer pacer(static_cast<double>(N) * static_cast<double>(last > 0 ? last : 1), span);
    for (std::int32_t k = 1; k <= last; ++k) {
        double lagged = 0.0;
        for (std::int32_t i = 0; i + k < N; ++i) {
            lagged += (x.data[i] - mean) * (x.data[i + k] - mean);
        }
        if (lagged / total <= kInverseE) return k;
        pacer.advance(static_cast<double>(N - k));
    }
    return 0;
}

DelayChoice choose_delay(const double* information, std::int32_t L, InformationFloor floor,
                         std::int32_t autocorrelation_lag) {
    const double margin = kFloorSpreads * floor.spread;
    for (std::int32_t k = 1; k < L; ++k) {
        if (!(information[k] < information[k - 1] && information[k] <= information[k + 1])) {
            continue;
        }
        double highest_after = information[k + 1];
        for (std::int32_t j = k + 2; j <= L; ++j) {
            if (information[j] > highest_after) highest_after = information[j];
        }
        if (highest_after - information[k] >= margin && information[k] >= floor.level + margin) {
            return {static_cast<double>(k), DelayBasis::minimum};
        }
    }
    if (L >= 1 && information[1] < floor.level + margin) return {1.0, DelayBasis::independent};
    if (autocorrelation_lag > 0) {
        return {static_cast<double>(autocorrelation_lag), DelayBasis::autocorrelation};
    }
    return {std::numeric_limits<double>::quiet_NaN(), DelayBasis::none};
}

DelayReading read_delay(double* information, Series x, std::int32_t L, std::int32_t bins,
                        const SeriesScreen& screen) {
    DelayReading reading{};
    reading.bins = bins > 0 ? bins : default_delay_bins(x.length);
    reading.outliers_held = screen.outlying;
    double* held = nullptr;
    Series read = x;
    if (reading.outliers_held) {
        held = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(x.length)));
        hold_outliers_at_bulk(held, x, screen);
        read = Series{held, x.length};
    }
    average_mutual_information(information, read, L, reading.bins);
    reading.floor = information_floor(read, reading.bins);
    reading.autocorrelation_lag = autocorrelation_fall_lag(read, L);
    reading.choice = choose_delay(information, L, reading.floor, reading.autocorrelation_lag);
    if (held != nullptr) work_free(held);
    return reading;
}

}  // namespace phasekit::estimate
