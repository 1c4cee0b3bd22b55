#include "surrogates/rank_order.h"

#include <utility>

namespace phasekit {

namespace {

void radix_sort(RankKey* keys, RankKey* spare, std::int32_t n) {
    std::int32_t counts[8][256] = {};
    for (std::int32_t i = 0; i < n; ++i) {
        for (int b = 0; b < 8; ++b) ++counts[b][(keys[i].key >> (8 * b)) & 0xff];
    }
    RankKey* from = keys;
    RankKey* to = spare;
    for (int b = 0; b < 8; ++b) {
        std::int32_t* count = counts[b];
        if (count[(from[0].key >> (8 * b)) & 0xff] == n) continue;
        std::int32_t start = 0;
        for (int d = 0; d < 256; ++d) {
            const std::int32_t here = count[d];
            count[d] = start;
            start += here;
        }
        for (std::int32_t i = 0; i < n; ++i) to[count[(from[i].key >> (8 * b)) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys) std::memcpy(keys, from, sizeof(RankKey) * static_cast<std::size_t>(n));
}

}  // namespace

void sort_rank_keys(RankKey* keys, RankKey* spare, const double* v, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) keys[i] = RankKey{rank_key(v[i]), i};
    if (n > 0) radix_sort(keys, spare, n);
}

void sort_rank_keys_from(RankKey* keys, RankKey* spare, const std::int32_t* order,
                         const double* v, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) keys[i] = RankKey{rank_key(v[order[i]]), order[i]};
    std::int64_t budget = 8 * static_cast<std::int64_t>(n);
    for (std::int32_t i = 1; i < n; ++i) {
        if (!rank_before(keys[i], keys[i - 1])) continue;
        const RankKey moving = keys[i];
        std::int32_t j = i;
        while (j > 0 && rank_before(moving, keys[j - 1])) {
            keys[j] = keys[j - 1];
            --j;
        }
        keys[j] = moving;
        budget -= i - j;
        if (budget < 0) {
            sort_rank_keys(keys, spare, v, n);
            return;
        }
    }
}

}  // namespace phasekit
