// Integer keys that order as doubles do, and a radix sort over them: the
// rank order of the IAAFT steps and the screen of a series sort values
// this way instead of comparing them.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

namespace phasekit {

// The key of a value that is not NaN: its bits, those of a negative value
// all flipped and of the others the sign set, -0 taken as +0 (x + 0.0 is x
// but for -0, which it makes +0). a < b exactly when key(a) < key(b).
inline std::uint64_t ordered_key(double value) {
    std::uint64_t bits;
    const double zero_unsigned = value + 0.0;
    std::memcpy(&bits, &zero_unsigned, sizeof bits);
    // All ones for a negative value, else the sign bit alone (no branch:
    // the signs of a series are not predictable).
    const std::uint64_t flip =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63) | (std::uint64_t{1} << 63);
    return bits ^ flip;
}

// The value of a key: ordered_key undone (a zero comes back as +0).
inline double value_of_key(std::uint64_t key) {
    const std::uint64_t flip = (key >> 63) != 0 ? std::uint64_t{1} << 63 : ~std::uint64_t{0};
    const std::uint64_t bits = key ^ flip;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// items[0 ... n) in ascending order of key_of(item), equal keys in the
// order they had (stable): a least-significant-digit radix sort over the
// eight bytes of the keys, the bytes all keys share skipped. `spare`:
// working memory of n items.
template <class Item, class KeyOf>
void radix_sort_by_key(Item* items, Item* spare, std::int32_t n, KeyOf key_of) {
    if (n < 1) return;
    std::int32_t counts[8][256] = {};
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint64_t key = key_of(items[i]);
        for (int b = 0; b < 8; ++b) ++counts[b][(key >> (8 * b)) & 0xff];
    }
    Item* from = items;
    Item* to = spare;
    for (int b = 0; b < 8; ++b) {
        std::int32_t* count = counts[b];
        if (count[(key_of(from[0]) >> (8 * b)) & 0xff] == n) continue;
        std::int32_t start = 0;
        for (int d = 0; d < 256; ++d) {
            const std::int32_t here = count[d];
            count[d] = start;
            start += here;
        }
        for (std::int32_t i = 0; i < n; ++i) to[count[(key_of(from[i]) >> (8 * b)) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != items) std::memcpy(items, from, sizeof(Item) * static_cast<std::size_t>(n));
}

}  // namespace phasekit
