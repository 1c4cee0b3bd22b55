// What the counting paths of far_pair_counts share inside core/pairs: which
// wide paths this build has, the blocks of the caller's scratch, and the
// entry of each wide path (pair_counts_avx2.cpp, pair_counts_avx512.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pairs/pair_counts.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define PHASEKIT_X86_DISPATCH 1
// On Windows the stack is only 16-byte aligned and GCC does not realign it
// for spilled 64-byte vectors, so the 512-bit path is built there only where
// the assembler turns every aligned vector move into an unaligned one
// (PHASEKIT_UNALIGNED_VECTOR_MOVES: cmake/toolchain-mingw64.cmake).
#if !defined(_WIN32) || defined(PHASEKIT_UNALIGNED_VECTOR_MOVES)
#define PHASEKIT_AVX512_DISPATCH 1
#endif
#endif

namespace phasekit::pairs {

// Radii bucketed at a time by the wide paths, so that every bucket byte
// stays below 128 (signed byte comparisons).
constexpr std::int32_t kChunk = 120;

// Block `which` of the scratch, at least `bytes` long. A block that grows is
// obtained anew, zero-filled, so that no byte of it is ever uninitialised;
// a block that is long enough keeps what the last call left in it.
void* scratch_block(PairCountScratch& scratch, int which, std::size_t bytes);

template <class T>
T* scratch_array(PairCountScratch& scratch, int which, std::int64_t count) {
    return static_cast<T*>(
        scratch_block(scratch, which, static_cast<std::size_t>(count < 0 ? 0 : count) * sizeof(T)));
}

// The work of the lag-by-lag loops, in the units their pacer advances by:
// over all lags, the pairs of each dimension m = 1 ... mmax, as many as the
// smallest listed dimension >= m has, weighted by `listed` for a listed m
// and by 1 otherwise.
double lag_pair_units(const VectorColumns& c, const std::int32_t* dims, std::int32_t nd,
                      std::int32_t w, double listed);

// Each path polls the host between blocks of its work, which covers
// `progress` of the call.

// Lag by lag with 256-bit vectors: row_step 1, radii ascending (NaN last).
void far_pair_counts_bucketed_avx2(const VectorColumns& c, const std::int32_t* dims,
                                   std::int32_t nd, const double* radii, std::int32_t nr,
                                   LagRange range, std::int64_t* far, PairCountScratch& scratch,
                                   ProgressSpan progress);

// Over a stream of lags (lag_stream.h): row_step 1 and col_step == shrink.
void far_pair_counts_stream_avx2(const VectorColumns& c, const std::int32_t* dims,
                                 std::int32_t nd, const double* radii, std::int32_t nr,
                                 LagRange range, std::int64_t* far, PairCountScratch& scratch,
                                 ProgressSpan progress);
void far_pair_counts_stream_avx512(const VectorColumns& c, const std::int32_t* dims,
                                   std::int32_t nd, const double* radii, std::int32_t nr,
                                   LagRange range, std::int64_t* far, PairCountScratch& scratch,
                                   ProgressSpan progress);

// The two pieces of a stream path (lag_stream.h), named so that a benchmark
// can time each on data held in the first-level cache.
struct StreamPieces {
    std::int32_t thresholds = 0;  // radii counted per call of count
    void (*bytes)(const double* base, std::int64_t k, std::int64_t n1, const double* radii,
                  std::int32_t n, std::uint8_t* S) = nullptr;
    void (*count)(std::uint8_t* W, const std::uint8_t* S, bool first, std::int64_t len,
                  std::int32_t q0, std::int32_t g, std::int64_t* total) = nullptr;
    // Where the stream takes codes instead of bytes (n radii, pads of `pad`
    // positions after each lag): whether it does, and the codes it makes
    // in their place (16 bits each for n <= 16, else 32). Null where the
    // path has no codes.
    bool (*takes_codes)(std::int32_t n, std::int64_t pad) = nullptr;
    void (*codes)(const double* base, std::int64_t k, std::int64_t n1, const double* radii,
                  std::int32_t n, void* S) = nullptr;
};
// The pieces of the avx2 or avx512 stream; empty when the path is not
// available here.
StreamPieces stream_pieces(CountingPath path);
StreamPieces stream_pieces_avx2();
StreamPieces stream_pieces_avx512();

}  // namespace phasekit::pairs
