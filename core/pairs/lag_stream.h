// The stream form of far_pair_counts, shared by the 256-bit and the 512-bit
// path: each supplies the bytes of a stretch of one lag (Ops::bytes, the
// radii of a chunk made ready once by Ops::prepare) and the counting of a
// span of bytes under up to Ops::kThresholds radii (Ops::count). A path may
// take wider elements than bytes (Ops::Element, its pad Ops::kPadByte in
// every byte of one, its passes Ops::kSpan positions long): the codes of
// pair_counts_avx512.cpp, in which bit q of a difference's element is set
// when it exceeds radius q.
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
// most 255 * 64, so that the 512-bit byte counters cannot wrap), unless
// the path sets its own (Ops::kSpan).
constexpr std::int64_t kSpan = 8192;
// Stream bytes gathered before they are counted, when no lag is longer.
constexpr std::int64_t kBatch = 16384;

// Tiles. A long lag streamed whole reads its stretch of the series from the
// shared last-level cache or memory (the series outgrows the second-level
// cache long before the work does) and writes and reads back its bytes, a
// traffic that every core counting at once adds to. So the lags are taken
// in blocks of kTileLags consecutive lags, and the positions that are pairs
// of every dimension in every lag of the block, a < count - (last lag) -
// (mmax - 1) s, rounded down to a multiple of 64, are counted in tiles of
// at most kSpan positions, one lag of the block after another: the tile's
// bytes, of its positions and the (mmax - 1) s after them, are made and
// counted at once, and the series stays in cache across the block, whose
// lags read almost the same stretch. Every position of a tile is a pair, so
// its counts are far counts as they stand. The rest of each lag, from the
// end of the tiles on, goes into the stream; a block whose tiles would be
// shorter than kLeastTiled positions goes into the stream whole, so short
// lags keep the stream's freedom from work per lag.
constexpr std::int64_t kTileLags = 64;
constexpr std::int64_t kLeastTiled = 2048;

// Each tile makes the bytes of the (mmax - 1) s positions after it too, so
// the stream takes the lags whole where these would add more than an
// eighth to a tile's bytes.
constexpr bool tiles_pay(std::int64_t pad) { return pad <= kSpan / 8; }

// The positions a block of lags whose last lag is `last` counts in tiles.
inline std::int64_t tiled_positions(std::int64_t count, std::int64_t last, std::int64_t pad) {
    const std::int64_t A = count - last - pad;
    return A < kLeastTiled || !tiles_pay(pad) ? 0 : A / 64 * 64;
}

template <class Ops>
void far_pair_counts_stream(const VectorColumns& c, const std::int32_t* dims,
                            std::int32_t nd, const double* radii, std::int32_t nr,
                            LagRange range, std::int64_t* far, PairCountScratch& scratch,
                            ProgressSpan progress) {
    using Element = typename Ops::Element;
    constexpr std::int64_t span = Ops::kSpan;
    const std::int32_t mmax = dims[nd - 1];
    const std::int64_t w = range.first;
    const std::int64_t s = c.col_step;
    const std::int64_t pad = static_cast<std::int64_t>(mmax - 1) * s;
    // Lags that hold a pair of the smallest listed dimension.
    std::int64_t lag_end = c.count - static_cast<std::int64_t>(dims[0] - 1) * s;
    if (lag_end > range.end) lag_end = range.end;
    if (lag_end <= w) return;
    // The longest stretch of a lag that goes into the stream: a whole lag of
    // a block without tiles, or what follows the tiles.
    std::int64_t longest = tiles_pay(pad) ? kLeastTiled + kTileLags + 64 + pad : c.count - w;
    if (longest > c.count - w) longest = c.count - w;
    const std::int64_t cap = longest + pad > kBatch ? longest + pad : kBatch;
    const std::int32_t chunk = nr < kChunk ? nr : kChunk;
    // The stream has room for the pads read past its last lag and for the
    // tail up to a multiple of 64; the tile's bytes follow it.
    const std::int64_t stream_bytes = cap + pad + 64;
    auto* S = scratch_array<Element>(scratch, 0, stream_bytes + span + pad + 64);
    Element* tile = S + stream_bytes;
    auto* W = scratch_array<Element>(scratch, 1, span);
    auto* slot = scratch_array<std::int32_t>(scratch, 2, mmax);
    auto* pairs = scratch_array<std::int64_t>(scratch, 3, nd);
    auto* counted = scratch_array<std::int64_t>(scratch, 4, static_cast<std::int64_t>(nd) * chunk);
    // The radii of a chunk, padded with NaN (exceeded by nothing) to a
    // multiple of four.
    const std::int32_t padded = (chunk + 3) / 4 * 4;
    auto* part = scratch_array<double>(scratch, 5, padded);
    for (std::int32_t m = 0; m < mmax; ++m) slot[m] = -1;
    for (std::int32_t sl = 0; sl < nd; ++sl) slot[dims[sl] - 1] = sl;
    // Units: per byte made, a quarter of the padded radii; per position
    // counted, the passes over it of every dimension.
    auto passes = [](std::int32_t n, bool listed) {
        return listed ? 1 + (n + Ops::kThresholds - 1) / Ops::kThresholds : 1;
    };
    double tile_positions = 0.0, tile_bytes = 0.0, streamed = 0.0;
    for (std::int64_t k0 = w; k0 < lag_end; k0 += kTileLags) {
        const std::int64_t k1 = lag_end - k0 < kTileLags ? lag_end : k0 + kTileLags;
        const double lags = static_cast<double>(k1 - k0);
        const std::int64_t A = tiled_positions(c.count, k1 - 1, pad);
        const std::int64_t tiles = (A + span - 1) / span;
        tile_positions += lags * static_cast<double>(A);
        tile_bytes += lags * static_cast<double>(A + tiles * pad);
        streamed += lags * static_cast<double>(c.count - A + pad) -
                    lags * (static_cast<double>(k0) + static_cast<double>(k1 - 1)) / 2.0;
    }
    double total = 0.0;
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        double per_position = 0.0;
        for (std::int32_t m = 0; m < mmax; ++m) per_position += passes(n, slot[m] >= 0);
        total += (tile_positions + streamed) * per_position +
                 (tile_bytes + streamed) * ((n + 3) / 4);
    }
    PollPacer pacer(total, progress);
    for (std::int32_t r0 = 0; r0 < nr; r0 += kChunk) {
        const std::int32_t n = nr - r0 < kChunk ? nr - r0 : kChunk;
        for (std::int32_t q = 0; q < padded; ++q)
            part[q] = q < n ? radii[r0 + q] : std::numeric_limits<double>::quiet_NaN();
        const typename Ops::Radii prepared = Ops::prepare(part, n);
        for (std::int32_t sl = 0; sl < nd; ++sl) pairs[sl] = 0;
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(nd) * n; ++e) counted[e] = 0;
        // Counts len positions (a multiple of 64, at most span) of the bytes
        // at B over every dimension, adding to sums[sl * stride + q].
        auto count_positions = [&](const Element* B, std::int64_t len, std::int64_t* sums,
                                   std::int64_t stride) {
            for (std::int32_t m = 1; m <= mmax; ++m) {
                const Element* column = B + static_cast<std::int64_t>(m - 1) * s;
                const std::int32_t sl = slot[m - 1];
                pacer.advance(static_cast<double>(len) * passes(n, sl >= 0));
                if (sl < 0) {
                    Ops::count(W, column, m == 1, len, 0, 0, nullptr);
                    continue;
                }
                std::int64_t* row = sums + static_cast<std::int64_t>(sl) * stride;
                for (std::int32_t q0 = 0; q0 < n; q0 += Ops::kThresholds) {
                    const std::int32_t g = n - q0 < Ops::kThresholds ? n - q0 : Ops::kThresholds;
                    Ops::count(W, q0 == 0 ? column : nullptr, m == 1, len, q0, g, row + q0);
                }
            }
        };
        std::int64_t used = 0;
        // Counts the stream S[0, used) and adds the far counts to far.
        auto count_stream = [&]() {
            // The bytes of the batch, pads included, then its spans.
            pacer.advance(static_cast<double>(used) * ((n + 3) / 4));
            const std::int64_t positions = (used + 63) / 64 * 64;
            std::memset(S + used, Ops::kPadByte,
                        static_cast<std::size_t>(positions - used + pad) * sizeof(Element));
            for (std::int64_t p0 = 0; p0 < positions; p0 += span) {
                const std::int64_t len = positions - p0 < span ? positions - p0 : span;
                count_positions(S + p0, len, counted, n);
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
        for (std::int64_t k0 = w; k0 < lag_end; k0 += kTileLags) {
            const std::int64_t k1 = lag_end - k0 < kTileLags ? lag_end : k0 + kTileLags;
            const std::int64_t A = tiled_positions(c.count, k1 - 1, pad);
            for (std::int64_t a0 = 0; a0 < A; a0 += span) {
                const std::int64_t len = A - a0 < span ? A - a0 : span;
                for (std::int64_t k = k0; k < k1; ++k) {
                    pacer.advance(static_cast<double>(len + pad) * ((n + 3) / 4));
                    Ops::bytes(c.base + a0, k, len + pad, prepared, tile);
                    count_positions(tile, len, far + r0, nr);
                }
            }
            // The rest of each lag, from position A on, into the stream.
            for (std::int64_t k = k0; k < k1; ++k) {
                const std::int64_t rest = c.count - k - A;
                if (used + rest + pad > cap) count_stream();
                Ops::bytes(c.base + A, k, rest, prepared, S + used);
                std::memset(S + used + rest, Ops::kPadByte,
                            static_cast<std::size_t>(pad) * sizeof(Element));
                for (std::int32_t sl = 0; sl < nd; ++sl) {
                    const std::int64_t p = rest - static_cast<std::int64_t>(dims[sl] - 1) * s;
                    if (p > 0) pairs[sl] += p;
                }
                used += rest + pad;
            }
        }
        if (used > 0) count_stream();
    }
}

}  // namespace phasekit::pairs
