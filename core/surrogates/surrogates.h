// Surrogate series for the null hypotheses of a linear process (Theiler,
// Eubank, Longtin, Galdrikian & Farmer 1992; Schreiber & Schmitz 1996 and
// 2000). Surrogate k (0-based) of seed s draws its random numbers from
// stream k of CounterRandom(s, k) alone, so it is the same bits whichever
// surrogates are made with it, in any part, on any host. The Fourier
// transforms are those of fft/fft.h (any length; no trimming).
#pragma once

#include <cstdint>

#include "common/memory_need.h"
#include "common/poll_pacer.h"

namespace phasekit {

enum class SurrogateKind : std::int32_t {
    // A random permutation (Fisher-Yates from the last sample down, the
    // partner of sample i drawn uniform on 0 ... i): the null of
    // independent samples.
    shuffle = 0,
    // The transform of x with the phase of every frequency 0 < k < n/2
    // replaced by 2 pi u (u a unit draw, k in increasing order; k and n - k
    // conjugate), the magnitudes, the mean (k = 0) and the Nyquist term kept;
    // the real part of the inverse transform divided by n: the null of a
    // linear Gaussian process.
    phase = 1,
    // Amplitude adjusted (Theiler et al. 1992): n standard normal deviates,
    // sorted and laid out in the rank order of x; that series phase
    // randomised (draws continuing the stream); the sorted x laid out in its
    // rank order. The null of a linear Gaussian process seen through a
    // static monotone function.
    aaft = 2,
    // Iterated amplitude adjusted (Schreiber & Schmitz 1996): from a random
    // shuffle of x, repeat (i) give the transform the magnitudes of x's,
    // keeping its phases (a zero term takes phase 0), (ii) lay the sorted x
    // out in the rank order of the inverse transform, until the rank order
    // is the one of the iteration before, or `iteration_cap` iterations.
    // The values are exactly those of x; the spectrum is approached.
    iaaft = 3,
};

inline constexpr std::int32_t kSurrogateKinds = 4;
inline constexpr std::int32_t kDefaultIterationCap = 1000;

// The name of a kind as the calls take it ("shuffle", "phase", "aaft",
// "iaaft"), and the kind of a name (-1 when none).
const char* surrogate_kind_name(SurrogateKind kind);
std::int32_t surrogate_kind_of(const char* name);

// The memory of make_surrogates for `count` surrogates of n samples: the
// results and their counts, and a bound on the working memory (the
// transform's plans, Bluestein's chirp included, the spectra, the sorted
// values and two rank orders: under 240 bytes a sample).
constexpr double surrogates_bytes(std::int32_t n, std::int32_t count) {
    return bytes_of(static_cast<double>(n) * count, 8) + bytes_of(count, 8 + 4) +
           bytes_of(n, 240);
}

// Surrogates first ... end-1 of x (n >= 1 samples) into the columns of
// `out` (n rows, end - first columns, column-major), and for each the
// number of iterations done into iterations[k - first] (0 but for iaaft,
// where a count equal to the cap means the rank order may still have been
// changing). Ranks break ties between equal values by their index. The
// host is polled between iterations, with the share of the surrogates
// finished as the progress (an iaaft surrogate's iterations are not known
// before it ends).
void make_surrogates(double* out, std::int32_t* iterations, const double* x, std::int32_t n,
                     SurrogateKind kind, std::uint64_t seed, std::int32_t first,
                     std::int32_t end, std::int32_t iteration_cap = kDefaultIterationCap,
                     ProgressSpan span = {});

// The text of the progress line of make_surrogates (common/progress_lines.h):
// `lead`, then e.g. "iaaft surrogates 1-39 of 1000000 samples", into `text`
// (at most `capacity` bytes with the NUL).
void surrogates_line_text(char* text, std::int32_t capacity, const char* lead, SurrogateKind kind,
                          std::int32_t first, std::int32_t end, std::int32_t n);

}  // namespace phasekit
