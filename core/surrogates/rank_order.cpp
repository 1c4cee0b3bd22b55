/*
 * Sorts the indices of a series by value, either from scratch with a radix sort on integer keys or
 * by repairing an earlier order with an insertion sort. The repair suits orders that change
 * little; it counts the entries it moves and falls back to the full sort when they become too
 * many. It also reports which ranks it touched, so that a caller can update just those.
 */
#include "surrogates/rank_order.h"

#include <utility>

namespace phasekit {

void sort_rank_keys(RankKey* keys, RankKey* spare, const double* v, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) keys[i] = RankKey{rank_key(v[i]), i};
    radix_sort_by_key(keys, spare, n, [](const RankKey& k) { return k.key; });
}

void rank_order(std::int32_t* order, const double* v, std::int32_t n, const RankWork& work) {
    sort_rank_keys(work.pairs, work.spare, v, n);
    for (std::int32_t i = 0; i < n; ++i) order[i] = work.pairs[i].index;
}

std::int32_t rank_order_from(std::int32_t* order, const double* v, std::int32_t n,
                             const RankWork& work, std::int32_t* changed) {
    std::uint64_t* keys = work.keys;
    for (std::int32_t i = 0; i < n; ++i) keys[i] = rank_key(v[order[i]]);
    // Comparing the index on equal keys gives the repair the same tie order as the stable radix
    // sort.
    const auto before = [keys, order](std::uint64_t key, std::int32_t index, std::int32_t at) {
        return key < keys[at] || (key == keys[at] && index < order[at]);
    };
    std::int64_t budget = 8 * static_cast<std::int64_t>(n);
    std::int32_t intervals = 0;
    for (std::int32_t i = 1; i < n; ++i) {
        const std::uint64_t key = keys[i];
        const std::int32_t index = order[i];
        if (!before(key, index, i - 1)) continue;
        std::int32_t j = i;
        while (j > 0 && before(key, index, j - 1)) {
            keys[j] = keys[j - 1];
            order[j] = order[j - 1];
            --j;
        }
        keys[j] = key;
        order[j] = index;
        // Insertion costs grow with the square of n on a badly ordered input; the budget bounds
        // them. The half-repaired order can be dropped, since rank_order rebuilds it from v.
        budget -= i - j;
        if (budget < 0) {
            rank_order(order, v, n, work);
            return -1;
        }
        // Ranks j ... i moved; merge with the intervals they reach.
        std::int32_t low = j;
        // Adjacent intervals merge as well: after [2, 3], a move over ranks 4 to 6 gives [2, 6].
        // Each interval thus spans at least two ranks, so n counts hold all the pairs.
        while (intervals > 0 && changed[2 * intervals - 1] >= j - 1) {
            --intervals;
            if (changed[2 * intervals] < low) low = changed[2 * intervals];
        }
        changed[2 * intervals] = low;
        changed[2 * intervals + 1] = i;
        ++intervals;
    }
    return intervals;
}

}  // namespace phasekit
