// The stream form of far_pair_counts, shared by the 256-bit and the 512-bit
// path: each supplies the bytes of one lag (Ops::bytes) and the counting of
// a span of the stream under up to Ops::kThresholds radii (Ops::count).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "pairs/counting_paths.h"

namespace phasekit::pairs {

// Stream counting, for contiguous columns (row_step 1) laid out as delay
// vectors (col_step == shrink == s): coordinate j of vector a is
// base[a + j * s], and dimension m has count - (m - 1) * s vectors.
//
// For lag k the pairs are (a, a + k), and coordinate j of pair a has the
// difference d[a + j * s], d[i] = |base[i] - base[i + k]| for i < n1 =
// count - k; pair a of dimension m exists for a < n1 - (m - 1) * s. As in
// the lag-by-lag path each difference becomes the byte b = #{q : d > r_q}
// (radii ascending, NaN last), and pair a of dimension m is far under
// radius q exactly when max_{j<m} b[a + j * s] > q.
//
// The bytes of many lags are laid one after another into one stream, the
// bytes of each lag followed by (mmax - 1) * s pad bytes kPad, larger than
// every bucket byte. Over the stream, position p of dimension m takes
// W_m(p) = max_{j<m} S[p + j * s]. A position that is a pair of its lag
// reads only bytes of that lag; every other position (the last (m - 1) * s
// positions of a lag, the pads, the tail up to a multiple of 64) reads a
// pad, so it counts as far under every radius. Counting W_m(p) > q over all
// positions and taking away the positions that are no pair leaves the far
// count of the pairs, as an integer; the counting runs over long stretches
// of the stream with no work per lag.

constexpr std::uint8_t kPad = 127;
// Positions counted per pass over the dimensions (a multiple of 64; at
// most 255 * 64, so that the 512-bit byte counters cannot wrap).
constexpr std::int64_t kSpan = 8192;
// Stream bytes gathered before they are counted, when no lag is longer.
constexpr std::int64_t kBatch = 16384;

template <class Ops>
void far_pair_counts_stream(const VectorColumns& c, const std::int32_t* dims,
                            std::int32_t nd, const double* radii, std::int32_t nr,
                            std::int32_t w, std::int64_t* far, PairCountScratch& scratch,
                            ProgressSpan progress) {
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t s = c.col_step;
    const std::int64_t pad = static_cast<std::int64_t>(mmax - 1) * s;
    // Lags that hold a pair of the smallest listed dimension.
    const std::int64_t lag_end = c.count - static_cast<std::int64_t>(dims[0] - 1) * s;
    if (lag_end <= w) return;
    const std::int64_t longest = c.count - w + pad;
    // Every lag's bytes and pads: sum over k of (count - k + pad).
    const std::int64_t lags = lag_end - w;
    const std::int64_t whole = lags * (c.count - w + pad) - lags * (lags - 1) / 2;
    std::int64_t cap = longest > kBatch ? longest : kBatch;
    if (cap > whole) cap = whole;
    const std::int32_t chunk = nr < kChunk ? nr : kChunk;
    // The stream has room for the pads read past its last lag and for the
    // tail up to a multiple of 64.
    auto* S = scratch_array<std::uint8_t>(scratch, 0, cap + pad + 64);
    auto* W = scratch_array<std::uint8_t>(scratch, 1, kSpan);
    auto* slot = scratch_array<std::int32_t>(scratch, 2, mmax);
    auto* pairs = scratch_array<std::int64_t>(scratch, 3, nd);
    auto* counted = scratch_array<std::int64_t>(scratch, 4, static_cast<std::int64_t>(nd) * chunk);
    // The radii of a chunk, padded with NaN (exceeded by nothing) to a
    // multiple of four.
    const std::int32_t padded = (chunk + 3) / 4 * 4;
    auto* part = scratch_array<double>(scratch, 5, padded);
    for (std::int32_t m = 0; m < mmax; ++m) slot[m] = -1;
    for (std::int32_t sl = 0; sl < nd; ++sl) slot[dims[sl] - 1] = sl;
    // Units: per batch, its bytes times a quarter of the padded radii; per
    // span of the stream and dimension, its positions times the passes.
    auto passes = [](std::int32_t n, bool listed) {
        return listed ? 1 + (n + Ops::kThresholds - 1) / Ops::kThresholds : 1;
    };
    double total = 0.0;
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        double per_position = 0.0;
        for (std::int32_t m = 0; m < mmax; ++m) per_position += passes(n, slot[m] >= 0);
        total += static_cast<double>(whole) * (per_position + (n + 3) / 4);
    }
    PollPacer pacer(total, progress);
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        for (std::int32_t q = 0; q < padded; ++q)
            part[q] = q < n ? radii[r0 + q] : std::numeric_limits<double>::quiet_NaN();
        for (std::int32_t sl = 0; sl < nd; ++sl) pairs[sl] = 0;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(nd) * n; ++e) counted[e] = 0;
        std::int64_t used = 0;
        // Counts the stream S[0, used) and adds the far counts to far.
        auto count_stream = [&]() {
            // The bytes of the batch, pads included, then its spans.
            pacer.advance(static_cast<double>(used) * ((n + 3) / 4));
            const std::int64_t positions = (used + 63) / 64 * 64;
            std::memset(S + used, kPad, static_cast<std::size_t>(positions - used + pad));
            for (std::int64_t p0 = 0; p0 < positions; p0 += kSpan) {
                const std::int64_t len = positions - p0 < kSpan ? positions - p0 : kSpan;
                for (std::int32_t m = 1; m <= mmax; ++m) {
                    const std::uint8_t* column = S + p0 + static_cast<std::int64_t>(m - 1) * s;
                    const std::int32_t sl = slot[m - 1];
                    pacer.advance(static_cast<double>(len) * passes(n, sl >= 0));
                    if (sl < 0) {
                        Ops::count(W, column, m == 1, len, 0, 0, nullptr);
                        continue;
                    }
                    std::int64_t* row = counted + static_cast<std::int64_t>(sl) * n;
                    for (std::int32_t q0 = 0; q0 < n; q0 += Ops::kThresholds) {
                        const std::int32_t g =
                            n - q0 < Ops::kThresholds ? n - q0 : Ops::kThresholds;
                        Ops::count(W, q0 == 0 ? column : nullptr, m == 1, len, q0, g,
                                          row + q0);
                    }
                }
            }
            // Every position that is no pair was counted as far.
            for (std::int32_t sl = 0; sl < nd; ++sl) {
                for (std::int32_t q = 0; q < n; ++q) {
                    std::int64_t& C = counted[static_cast<std::int64_t>(sl) * n + q];
                    far[static_cast<std::int64_t>(sl) * nr + r0 + q] += C - (positions - pairs[sl]);
                    C = 0;
                }
                pairs[sl] = 0;
            }
            used = 0;
        };
        for (std::int64_t k = w; k < lag_end; ++k) {
            const std::int64_t n1 = c.count - k;
            if (used + n1 + pad > cap) count_stream();
            Ops::bytes(c.base, k, n1, part, n, S + used);
            std::memset(S + used + n1, kPad, static_cast<std::size_t>(pad));
            for (std::int32_t sl = 0; sl < nd; ++sl) {
                const std::int64_t p = n1 - static_cast<std::int64_t>(dims[sl] - 1) * s;
                if (p > 0) pairs[sl] += p;
            }
            used += n1 + pad;
        }
        if (used > 0) count_stream();
    }
}

}  // namespace phasekit::pairs
