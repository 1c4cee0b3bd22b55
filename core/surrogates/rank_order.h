// The rank order of the IAAFT and AAFT steps: order[i] the index of the
// i-th smallest value, ties by index (-0 and +0 equal). The order of (value,
// then index) is strict, so every way of sorting gives one result; these
// sort integer keys that order as the values do.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/ordered_keys.h"

namespace phasekit {

// A value's key (ordered_key: -0 taken as +0) and its index.
struct RankKey {
    std::uint64_t key;
    std::int32_t index;
};

inline std::uint64_t rank_key(double value) { return ordered_key(value); }

inline bool rank_before(const RankKey& a, const RankKey& b) {
    return a.key < b.key || (a.key == b.key && a.index < b.index);
}

// keys = the keys of v[0 ... n-1] in rank order, from scratch: a
// least-significant-digit radix sort (stable, from index order) over the
// eight bytes of the keys, the bytes all keys share skipped. `spare`:
// working memory of n entries.
void sort_rank_keys(RankKey* keys, RankKey* spare, const double* v, std::int32_t n);

// Working memory of the rank order of n values: their keys alone (n) and
// with their indices (n each, the radix sort's two halves).
struct RankWork {
    std::uint64_t* keys;
    RankKey* pairs;
    RankKey* spare;
};

// order = the rank order of v, from scratch (sort_rank_keys).
void rank_order(std::int32_t* order, const double* v, std::int32_t n, const RankWork& work);

// order: in, the order the values had before (near theirs, as the order
// of the iteration before); out, theirs. The keys are gathered in that
// order in one pass of independent loads, then keys and indices inserted
// together, given up for rank_order once more than 8 n entries have moved.
// Returns the ranks whose index may have changed, as the count of
// disjoint intervals [changed[2 t], changed[2 t + 1]] in increasing order
// (`changed`: room for n counts), or -1 when sorted from scratch.
std::int32_t rank_order_from(std::int32_t* order, const double* v, std::int32_t n,
                             const RankWork& work, std::int32_t* changed);

}  // namespace phasekit
