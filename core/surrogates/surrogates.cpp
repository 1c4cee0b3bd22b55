/*
 * Makes surrogate series from x, one column at a time, by shuffling, by randomising Fourier phases
 * or by laying the sorted x out in the rank order of another series. make_surrogates allocates one
 * Work, fills it with what the chosen kind needs from x, then gives every column its own random
 * stream. The columns share that scratch memory and so are made one after another. For the phase
 * and iaaft kinds the spectrum in Work is set once and must survive all columns, while half,
 * values and order are overwritten as the work goes on.
 */
#include "surrogates/surrogates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/series.h"
#include "common/workspace.h"
#include "fft/fft.h"
#include "random/counter_random.h"
#include "random/deviates.h"
#include "surrogates/magnitudes.h"
#include "surrogates/rank_order.h"

namespace phasekit {

const char* surrogate_kind_name(SurrogateKind kind) {
    switch (kind) {
        case SurrogateKind::shuffle: return "shuffle";
        case SurrogateKind::phase: return "phase";
        case SurrogateKind::aaft: return "aaft";
        // Any value without a case of its own is named here too, so a new kind needs its own case
        // as well as a larger kSurrogateKinds.
        default: return "iaaft";
    }
}

std::int32_t surrogate_kind_of(const char* name) {
    // Casting the counter to a kind relies on the enumerators running from 0 to kSurrogateKinds -
    // 1 without gaps.
    for (std::int32_t k = 0; k < kSurrogateKinds; ++k) {
        if (std::strcmp(name, surrogate_kind_name(static_cast<SurrogateKind>(k))) == 0) return k;
    }
    return -1;
}

namespace {

// Working memory shared by the surrogates of one call.
struct Work {
    std::int32_t n;
    std::int32_t terms;  // n/2 + 1: the spectrum of a real series
    RealFftPlan* plan = nullptr;
    double* spectrum = nullptr;  // 2 terms: transform of x (phase, aaft), or its magnitudes (iaaft)
    double* half = nullptr;      // 2 terms: the spectrum being worked on
    double* sorted = nullptr;      // n: x ascending
    // Holds the sorted deviates and then the phase-randomised series in aaft, and the inverse
    // transform in iaaft.
    double* values = nullptr;      // n
    // Carries over from one iaaft iteration to the next, where it is the starting point of the
    // repair sort.
    std::int32_t* order = nullptr;  // n
    RankWork rank{};                // the rank order's working memory
    std::int32_t* changed = nullptr;  // n: the intervals of ranks that changed
};

double* doubles(std::size_t count) { return static_cast<double*>(work_malloc(sizeof(double) * count)); }
std::int32_t* counts(std::size_t count) {
    return static_cast<std::int32_t*>(work_malloc(sizeof(std::int32_t) * count));
}

void transform_real(const Work& w, const double* series) {
    real_fft_forward(w.plan, series, w.half);
}

// The phase-randomised series of the spectrum `transform` into `out`.
void randomise_phases(const Work& w, const double* transform, CounterRandom& random, double* out) {
    const std::int32_t n = w.n;
    double* c = w.half;
    // Copying the whole spectrum first keeps the terms the loop skips. The source must not be
    // w.half itself, since memcpy forbids overlap.
    std::memcpy(c, transform, sizeof(double) * 2 * static_cast<std::size_t>(w.terms));
    // Stops short of n/2: for n = 8 it turns k = 1, 2, 3 and leaves 0 and 4, which must stay real;
    // for n = 7 it turns 1, 2, 3 and leaves only the mean.
    for (std::int32_t k = 1; 2 * k < n; ++k) {
        const double re = transform[2 * k], im = transform[2 * k + 1];
        const double magnitude = std::sqrt(re * re + im * im);
        const CosSin turn = random_turn(random);
        c[2 * k] = magnitude * turn.cos;
        c[2 * k + 1] = magnitude * turn.sin;
    }
    real_fft_inverse(w.plan, c, out);
    const double length = static_cast<double>(n);
    // The inverse transform is not normalised, so the factor n is taken out here, where the values
    // themselves are the result.
    for (std::int32_t j = 0; j < n; ++j) out[j] = out[j] / length;
}

void shuffle_into(double* out, const double* x, std::int32_t n, CounterRandom& random) {
    std::memcpy(out, x, sizeof(double) * static_cast<std::size_t>(n));
    for (std::int32_t i = n - 1; i > 0; --i) {
        // The bound i + 1 lets a sample stay in place, without which the permutations would not be
        // equally likely.
        const std::int32_t j = static_cast<std::int32_t>(random.next_below(static_cast<std::uint64_t>(i) + 1));
        std::swap(out[i], out[j]);
    }
}

void aaft_into(double* out, const Work& w, const double* x, CounterRandom& random) {
    const std::int32_t n = w.n;
    for (std::int32_t j = 0; j < n; ++j) w.values[j] = next_gaussian(random);
    std::sort(w.values, w.values + n);
    // The Gaussian series in the rank order of x.
    rank_order(w.order, x, n, w.rank);
    // The smallest deviate goes where x is smallest, and so on up, so this Gaussian series rises
    // and falls with x. The column serves as scratch until the last loop writes the result.
    for (std::int32_t i = 0; i < n; ++i) out[w.order[i]] = w.values[i];
    transform_real(w, out);
    // Replaces the transform of x by that of the Gaussian series, which is the one to randomise.
    // It is recomputed for each aaft surrogate, so nothing is lost for the next column.
    std::memcpy(w.spectrum, w.half, sizeof(double) * 2 * static_cast<std::size_t>(w.terms));
    randomise_phases(w, w.spectrum, random, w.values);
    rank_order(w.order, w.values, n, w.rank);
    // Puts back the exact values of x, the smallest where the randomised series is smallest.
    for (std::int32_t i = 0; i < n; ++i) out[w.order[i]] = w.sorted[i];
}

// Alternates between the magnitudes of x and the values of x until the ranks settle, and returns
// the number of iterations done. Each pass ends on the value step, so out is a permutation of x
// however the loop stops; a cap of 0 leaves the plain shuffle.
std::int32_t iaaft_into(double* out, Work& w, const double* x, CounterRandom& random,
                        std::int32_t cap, PollPacer& pacer, std::int32_t finished) {
    const std::int32_t n = w.n;
    shuffle_into(out, x, n, random);
    double* c = w.half;
    std::int32_t done = 0;
    while (done < cap) {
        transform_real(w, out);
        impose_magnitudes(c, w.spectrum, w.terms);
        // The ranks of the inverse (a positive factor 1/n would not change
        // them).
        real_fft_inverse(w.plan, c, w.values);
        // The sorted values laid out in the new order: where it may differ
        // from the order before, whose layout `out` holds.
        std::int32_t intervals = -1;
        // On the first pass w.order is unset or belongs to an earlier surrogate, and out holds a
        // shuffle rather than a layout of that order, so a full sort and a full layout are needed.
        if (done == 0) {
            rank_order(w.order, w.values, n, w.rank);
        } else {
            intervals = rank_order_from(w.order, w.values, n, w.rank, w.changed);
        }
        if (intervals < 0) {
            for (std::int32_t i = 0; i < n; ++i) out[w.order[i]] = w.sorted[i];
        }
        // Ranks outside the intervals kept their index, so out already holds the right value
        // there. Skipping them saves most writes once few ranks move.
        for (std::int32_t t = 0; t < intervals; ++t) {
            for (std::int32_t i = w.changed[2 * t]; i <= w.changed[2 * t + 1]; ++i) {
                out[w.order[i]] = w.sorted[i];
            }
        }
        ++done;
        // Only the work advances here; the count of finished surrogates stays put until this one
        // ends.
        pacer.advance_steps(static_cast<double>(n) * 40.0, finished);
        // No rank moved, so out is unchanged and a further pass would repeat this one. After a
        // full sort the count is -1, which never ends the loop.
        if (intervals == 0) break;
    }
    return done;
}

}  // namespace

void make_surrogates(double* out, std::int32_t* iterations, const double* x, std::int32_t n,
                     SurrogateKind kind, std::uint64_t seed, std::int32_t first,
                     std::int32_t end, std::int32_t iteration_cap, ProgressSpan span) {
    Work w;
    w.n = n;
    const bool fourier = kind != SurrogateKind::shuffle;
    // A shuffle needs none of this memory and leaves the pointers null.
    if (fourier) {
        w.terms = n / 2 + 1;
        w.plan = real_fft_plan_create(n);
        w.spectrum = doubles(2 * static_cast<std::size_t>(w.terms));
        w.half = doubles(2 * static_cast<std::size_t>(w.terms));
        w.values = doubles(n);
        w.order = counts(n);
        w.rank.keys = static_cast<std::uint64_t*>(work_malloc(sizeof(std::uint64_t) * static_cast<std::size_t>(n)));
        w.rank.pairs = static_cast<RankKey*>(work_malloc(sizeof(RankKey) * static_cast<std::size_t>(n)));
        w.rank.spare = static_cast<RankKey*>(work_malloc(sizeof(RankKey) * static_cast<std::size_t>(n)));
        w.changed = counts(n);
        transform_real(w, x);
        std::memcpy(w.spectrum, w.half, sizeof(double) * 2 * static_cast<std::size_t>(w.terms));
        if (kind == SurrogateKind::iaaft) {
            for (std::int32_t k = 0; k < w.terms; ++k) {
                const double re = w.spectrum[2 * k], im = w.spectrum[2 * k + 1];
                // Packs the magnitudes into the front half of the same array. Entry k is written
                // after entries 2k and 2k + 1 are read, so no term is lost before its turn.
                w.spectrum[k] = std::sqrt(re * re + im * im);
            }
        }
    }
    if (kind == SurrogateKind::aaft || kind == SurrogateKind::iaaft) {
        w.sorted = doubles(n);
        std::memcpy(w.sorted, x, sizeof(double) * static_cast<std::size_t>(n));
        std::sort(w.sorted, w.sorted + n);
    }
    // The progress counts surrogates: the steps of the pacer.
    PollPacer pacer(end - first, span);
    for (std::int32_t k = first; k < end; ++k) {
        double* column = out + column_major_offset(0, k - first, n);
        // Seeded with k itself, not with k - first: surrogate 20 is the same whether the call
        // starts at 0 or at 20.
        CounterRandom random(seed, static_cast<std::uint64_t>(k));
        std::int32_t done = 0;
        switch (kind) {
            case SurrogateKind::shuffle: shuffle_into(column, x, n, random); break;
            case SurrogateKind::phase: randomise_phases(w, w.spectrum, random, column); break;
            case SurrogateKind::aaft: aaft_into(column, w, x, random); break;
            case SurrogateKind::iaaft:
                done = iaaft_into(column, w, x, random, iteration_cap, pacer, k - first);
                break;
        }
        iterations[k - first] = done;
        // An iaaft surrogate has already reported its work pass by pass, so it adds no steps here
        // and only raises the finished count.
        pacer.advance_steps(kind == SurrogateKind::iaaft ? 0.0 : 40.0 * n, k - first + 1);
    }
    real_fft_plan_destroy(w.plan);
    work_free(w.spectrum);
    work_free(w.half);
    work_free(w.sorted);
    work_free(w.values);
    work_free(w.order);
    work_free(w.rank.keys);
    work_free(w.rank.pairs);
    work_free(w.rank.spare);
    work_free(w.changed);
}

void surrogates_line_text(char* text, std::int32_t capacity, const char* lead, SurrogateKind kind,
                          std::int32_t first, std::int32_t end, std::int32_t n) {
    // The range is shown from 1 with both ends included: first = 0 and end = 39 print as 1-39, so
    // only first is shifted.
    std::snprintf(text, static_cast<std::size_t>(capacity), "%s%s surrogates %d-%d of %d samples",
                  lead, surrogate_kind_name(kind), static_cast<int>(first + 1),
                  static_cast<int>(end), static_cast<int>(n));
}

}  // namespace phasekit
