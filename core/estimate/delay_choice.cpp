#include "estimate/delay_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/libm.h"
#include "common/ordered_keys.h"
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
// smallest k with v <= e_k, B - 1 when none. "v <= e_k" is false below
// some k and true from there on (histogram_bins.h), so from any first
// guess the edges themselves lead to it: down while v <= e_{k-1}, then up
// while not v <= e_k. The guess, from the equal widths, is off by a bin at
// most where the edges are numbers.
template <class Bin>
void fill_bins(Bin* bins, Series x, std::int32_t B) {
    double* edges = static_cast<double*>(work_malloc(sizeof(double) * static_cast<std::size_t>(B)));
    fill_bin_edges(edges, x.data, x.length, B);
    const double first = edges[0];
    const double per_bin = B > 1 ? (B - 1) / (edges[B - 1] - edges[0]) : 0.0;
    const double top = B - 1;
    for (std::int32_t i = 0; i < x.length; ++i) {
        const double v = x.data[i];
        const double guess = (v - first) * per_bin + 1.0;
        std::int32_t k = !(guess >= 0.0) ? 0 : guess >= top ? B - 1 : static_cast<std::int32_t>(guess);
        while (k > 0 && v <= edges[k - 1]) --k;
        while (k < B - 1 && !(v <= edges[k])) ++k;
        bins[i] = static_cast<Bin>(k);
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

// Scrambled pairing p: sample i against sample (a i + c) mod N.
struct Pairing {
    std::int64_t a;
    std::int64_t c;
};

Pairing scrambled_pairing(std::int32_t p, std::int32_t N) {
    static constexpr double kScramble[2] = {0.6180339887498949, 0.41421356237309503};
    std::int64_t a = static_cast<std::int64_t>(static_cast<double>(N) * kScramble[p % 2]) + p;
    while (common_divisor(a, N) != 1) ++a;
    if (a % N == 0) a = 1;
    return {a, (7919 * static_cast<std::int64_t>(p)) % N};
}

// The plug-in information, in bits, of a table of cell counts over N
// pairs: each occupied cell in code order (code = a B + b).
double cell_information(const std::int64_t* counts, const std::int64_t* marginal, std::int32_t N,
                        std::int32_t B) {
    const double n = static_cast<double>(N);
    const std::int64_t cells = static_cast<std::int64_t>(B) * B;
    double information = 0.0;
    for (std::int64_t code = 0; code < cells; ++code) {
        if (counts[code] == 0) continue;
        const double joint = static_cast<double>(counts[code]) / n;
        const double pa = static_cast<double>(marginal[code / B]) / n;
        const double pb = static_cast<double>(marginal[code % B]) / n;
        information += (libm_log(joint / (pa * pb)) / libm_log(2.0)) * joint;
    }
    return information;
}

// The cells of `group` pairings from `first` on counted in one pass over
// the samples, pairing p's table at tables + (p - first) B^2. The partner
// of sample i steps by a mod N, so no division is taken per pair.
template <class Bin>
void count_pairings(std::int64_t* tables, const Bin* bins, std::int32_t N, std::int32_t B,
                    std::int32_t first, std::int32_t group) {
    const std::int64_t cells = static_cast<std::int64_t>(B) * B;
    std::int64_t step[kFloorPairings];
    std::int64_t partner[kFloorPairings];
    for (std::int32_t g = 0; g < group; ++g) {
        const Pairing pairing = scrambled_pairing(first + g, N);
        step[g] = pairing.a % N;
        partner[g] = pairing.c;
    }
    for (std::int64_t code = 0; code < group * cells; ++code) tables[code] = 0;
    for (std::int32_t i = 0; i < N; ++i) {
        const std::int64_t row = static_cast<std::int64_t>(bins[i]) * B;
        for (std::int32_t g = 0; g < group; ++g) {
            ++tables[g * cells + row + bins[partner[g]]];
            partner[g] += step[g];
            if (partner[g] >= N) partner[g] -= N;
        }
    }
}

// Pairing p's information where its cells outnumber the pairs: the pair
// codes sorted (by radix: integers, so any sort gives this order), each run
// of one code a cell, in code order. `spare`: N more codes.
template <class Bin>
double sorted_pairing_information(const Bin* bins, const std::int64_t* marginal,
                                  std::int64_t* codes, std::int64_t* spare, std::int32_t N,
                                  std::int32_t B, std::int32_t p) {
    const Pairing pairing = scrambled_pairing(p, N);
    const std::int64_t step = pairing.a % N;
    std::int64_t j = pairing.c;
    for (std::int32_t i = 0; i < N; ++i) {
        codes[i] = static_cast<std::int64_t>(bins[i]) * B + bins[j];
        j += step;
        if (j >= N) j -= N;
    }
    radix_sort_by_key(codes, spare, N,
                      [](std::int64_t code) { return static_cast<std::uint64_t>(code); });
    const double n = static_cast<double>(N);
    double information = 0.0;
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

namespace {

// information_floor with the bins of the samples as `Bin`: bytes where B
// allows, so that the partners' bins, read in scrambled order, stay in
// the cache.
template <class Bin>
InformationFloor floor_of_bins(Series x, std::int32_t B) {
    InformationFloor floor{0.0, 0.0, 0};
    const std::int32_t N = x.length;
    Bin* bins = static_cast<Bin*>(work_malloc(sizeof(Bin) * static_cast<std::size_t>(N)));
    std::int64_t* marginal = static_cast<std::int64_t*>(work_calloc(static_cast<std::size_t>(B), sizeof(std::int64_t)));
    fill_bins(bins, x, B);
    for (std::int32_t i = 0; i < N; ++i) ++marginal[bins[i]];
    for (std::int32_t k = 0; k < B; ++k) floor.occupied_bins += marginal[k] > 0 ? 1 : 0;
    const double freedom = static_cast<double>(floor.occupied_bins - 1);
    const double scale = 2.0 * static_cast<double>(N) * kLn2;
    floor.level = freedom * freedom / scale;
    floor.spread = std::sqrt(2.0) * freedom / scale;

    std::int64_t* codes = static_cast<std::int64_t*>(work_malloc(sizeof(std::int64_t) * static_cast<std::size_t>(N)));
    double scrambled = 0.0;
    // A pass over the pairs of one group of pairings: the host may look in
    // between them.
    PollPacer pacer(0.0);
    const std::int64_t cells = static_cast<std::int64_t>(B) * B;
    if (cells <= N) {
        // As many tables of cells as the block of codes holds count at once.
        const std::int64_t fit = N / cells;
        const std::int32_t group = fit < kFloorPairings ? static_cast<std::int32_t>(fit) : kFloorPairings;
        for (std::int32_t first = 0; first < kFloorPairings; first += group) {
            const std::int32_t here = kFloorPairings - first < group ? kFloorPairings - first : group;
            count_pairings(codes, bins, N, B, first, here);
            for (std::int32_t g = 0; g < here; ++g) {
                scrambled += cell_information(codes + g * cells, marginal, N, B);
            }
            pacer.advance(8.0 * here * static_cast<double>(N));
        }
    } else {
        std::int64_t* spare = static_cast<std::int64_t*>(work_malloc(sizeof(std::int64_t) * static_cast<std::size_t>(N)));
        for (std::int32_t p = 0; p < kFloorPairings; ++p) {
            scrambled += sorted_pairing_information(bins, marginal, codes, spare, N, B, p);
            pacer.advance(32.0 * static_cast<double>(N));
        }
        work_free(spare);
    }
    scrambled = scrambled / static_cast<double>(kFloorPairings);
    if (scrambled > floor.level) floor.level = scrambled;
    work_free(codes);
    work_free(marginal);
    work_free(bins);
    return floor;
}

}  // namespace

InformationFloor information_floor(Series x, std::int32_t B) {
    if (x.length < 1 || B < 1) return InformationFloor{0.0, 0.0, 0};
    return B <= 256 ? floor_of_bins<std::uint8_t>(x, B) : floor_of_bins<std::int32_t>(x, B);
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
    // kLagsAtOnce lags in one pass: their sums, each in index order, wait
    // on no one another. The pairs all of them have come first, then the
    // rest of each lag's.
    constexpr std::int32_t kLagsAtOnce = 4;
    for (std::int32_t k = 1; k <= last; k += kLagsAtOnce) {
        double lagged[kLagsAtOnce] = {};
        const std::int32_t shared = N - (k + kLagsAtOnce - 1) > 0 ? N - (k + kLagsAtOnce - 1) : 0;
        for (std::int32_t i = 0; i < shared; ++i) {
            const double d = x.data[i] - mean;
            for (std::int32_t g = 0; g < kLagsAtOnce; ++g) {
                lagged[g] += d * (x.data[i + k + g] - mean);
            }
        }
        for (std::int32_t g = 0; g < kLagsAtOnce; ++g) {
            for (std::int32_t i = shared; i + k + g < N; ++i) {
                lagged[g] += (x.data[i] - mean) * (x.data[i + k + g] - mean);
            }
        }
        for (std::int32_t g = 0; g < kLagsAtOnce && k + g <= last; ++g) {
            if (lagged[g] / total <= kInverseE) return k + g;
        }
        pacer.advance(kLagsAtOnce * static_cast<double>(N - k));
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
                        const OutlierScreen& screen) {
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
