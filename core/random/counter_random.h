// A counter-based generator of random numbers: every draw is a pure
// function of (seed, stream, counter), so a stream's draws are the same
// bits whoever makes them, in any order, on any host.
//
// The words of stream k of seed s are the SplitMix64 sequence (Steele, Lea
// & Flood 2014, "Fast splittable pseudorandom number generators") started
// from the key
//     key(s, k) = mix(s XOR mix(k + G)),   G = 0x9e3779b97f4a7c15,
// word number c (c = 0, 1, ...) being
//     word(s, k, c) = mix(key(s, k) + (c + 1) G)       (mod 2^64),
// with SplitMix64's finaliser
//     mix(z): z = (z XOR z >> 30) * 0xbf58476d1ce4e5b9;
//             z = (z XOR z >> 27) * 0x94d049bb133111eb;  z XOR z >> 31.
// Only integer arithmetic; the doubles made from the words (below) use
// exact operations, or the fixed kernels of core/random/deviates.h.
#pragma once

#include <cstdint>

namespace phasekit {

// The seeds every call takes: the whole numbers from 0 to 2^53, each exact
// as a double (the number a MATLAB or Python caller passes). Their refusals
// say "from 0 to 2^53".
inline constexpr std::uint64_t kLargestSeed = std::uint64_t{1} << 53;

inline std::uint64_t splitmix64_mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class CounterRandom {
public:
    static constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

    CounterRandom(std::uint64_t seed, std::uint64_t stream)
        : key_(splitmix64_mix(seed ^ splitmix64_mix(stream + kGolden))) {}

    // Word number `counter` of the stream, without advancing it.
    std::uint64_t word_at(std::uint64_t counter) const {
        return splitmix64_mix(key_ + (counter + 1) * kGolden);
    }

    // The next word; the stream's counter advances by one.
    std::uint64_t next_word() { return word_at(counter_++); }

    // (word >> 11) * 2^-53: a multiple of 2^-53 in [0, 1), exactly.
    double next_unit() { return static_cast<double>(next_word() >> 11) * 0x1p-53; }

    // An integer uniform on [0, bound), bound >= 1, by Lemire's
    // multiply-and-reject (2019): the high word of word * bound, words
    // whose low product falls below 2^64 mod bound drawn again.
    std::uint64_t next_below(std::uint64_t bound) {
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const unsigned __int128 product =
                static_cast<unsigned __int128>(next_word()) * bound;
            if (static_cast<std::uint64_t>(product) >= threshold) {
                return static_cast<std::uint64_t>(product >> 64);
            }
        }
    }

    std::uint64_t counter() const { return counter_; }

private:
    std::uint64_t key_;
    std::uint64_t counter_ = 0;
};

}  // namespace phasekit
