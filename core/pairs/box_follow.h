// The following of candidate pairs in the box-assisted far counts
// (box_counts.cpp), shared with its 256-bit kernel (box_follow_avx2.cpp).
//
// A candidate pair (a, b) of two boxed points is followed coordinate by
// coordinate, m = 1, 2, ..., with the running maximum D_m of its absolute
// differences (a NaN difference leaves it, and it starts at a value that
// exceeds no radius), until D_m > r_max or m passes the last coordinate b
// has. Each D_m <= r_max of a counted dimension m is handed to a NearSink;
// the sink turns the values into counts by the number of radii each
// exceeds, in bulk, so that the following itself has no table look-up, no
// histogram and (in the vector kernel) no branch per pair, only one per
// group of candidates.
#pragma once

#include <cstdint>

namespace phasekit::boxes {

// Candidates followed side by side by the kernels (one 256-bit vector).
constexpr std::int32_t kLanes = 4;

// Groups of kLanes candidates a kernel walks at once; it reads (and never
// counts) up to this many groups past the last slot of a run.
constexpr std::int32_t kGroupsAtOnce = 4;

// Largest mmax that the 256-bit kernel follows with an unrolled walk.
constexpr std::int32_t kMaxFixed = 16;

// Values a sink holds per dimension before it counts them, for up to
// kMaxFixed dimensions (with more, a share of the same room); so many that
// the count's cost per value outweighs its cost per drain.
constexpr std::int32_t kSinkRoom = 2048;

// Running maxima D_m <= r_max of the counted dimensions, counted in bulk:
// each value becomes the byte e = the number of radii it exceeds, and
// near[(m - 1) * nf + q] gains the values of dimension m with e <= q.
//
// A pair reaches dimension m only through every dimension below it, so no
// dimension holds more values than the lowest counted one; all are counted
// together once that one has fewer than kRoomAhead places left, which a
// follower checks before each pair or group of pairs.
struct NearSink {
    double* values;          // mmax * room, the values of dimension m at (m - 1) * room
    std::int32_t* fill;      // mmax
    const bool* counted;     // mmax: dimension m is listed (and m >= 2)
    bool every_from_second;  // the counted dimensions are 2 .. mmax
    std::int32_t lowest;     // the lowest counted dimension
    std::int32_t mmax;
    std::int32_t room;       // sink_room(mmax)
    std::uint8_t* bytes;     // mmax * (byte_room(room) + kBytePad), dimension m's at (m - 1) * that
    std::int32_t* byte_fill; // mmax
    std::int64_t* near;      // mmax * nf
    std::int32_t nf;
    bool wide;               // the bytes are counted by count_bytes_avx2
    // How a value's count of exceeded radii is found (box_counts.cpp).
    const void* classifier;
};

// Bytes held per dimension before they are counted.
constexpr std::int32_t byte_room(std::int32_t room) { return 4 * room; }

// Bytes past the last value that count_bytes_avx2 may read; it reads them
// as kBytePadValue, above every e.
constexpr std::int32_t kBytePad = 32;
constexpr std::uint8_t kBytePadValue = 127;

// near[q] += #{i < n : bytes[i] <= q} for q < nf, with nf < kBytePadValue
// and bytes[n .. n + kBytePad) set to kBytePadValue.
void count_bytes_avx2(const std::uint8_t* bytes, std::int32_t n, std::int32_t nf,
                      std::int64_t* near);

// Moves the values held by the sink into its bytes, counting the bytes of
// a dimension whenever they would not leave room for another drain.
void drain(NearSink& sink);

// Counts everything the sink holds (after the last pair).
void finish(NearSink& sink);

// Places a follower may fill (and write a whole vector into) after one
// make_room: the groups it walks at once.
constexpr std::int32_t kRoomAhead = kGroupsAtOnce * kLanes;

inline void make_room(NearSink& sink) {
    if (sink.fill[sink.lowest - 1] > sink.room - kRoomAhead) drain(sink);
}

// Values held per dimension with mmax dimensions: kSinkRoom up to
// kMaxFixed, a share of kMaxFixed * kSinkRoom beyond (at least 16 *
// kRoomAhead), a multiple of kRoomAhead.
constexpr std::int32_t sink_room(std::int32_t mmax) {
    if (mmax <= kMaxFixed) return kSinkRoom;
    const std::int32_t share = kMaxFixed * kSinkRoom / mmax / kRoomAhead * kRoomAhead;
    return share > 16 * kRoomAhead ? share : 16 * kRoomAhead;
}

// The boxed points in groups of kLanes slots: coordinate c (c < kept) of
// slot t is quads[((t / kLanes) * kept + c) * kLanes + t % kLanes], so the
// candidates of a box run are read kLanes at a time, each group's
// coordinates in one stretch. members[t] is the point of slot t, ascending
// in each box; both arrays reach kGroupsAtOnce groups past the last slot.
struct PlaneView {
    const double* y;
    std::int64_t N;
    std::int64_t tau;
    const double* quads;
    const std::int32_t* members;
    std::int32_t kept;
    std::int32_t mmax;
    double r_max;
    double start;  // the running maximum before the first coordinate
};

// Follows the pair (a, members[t]), a < members[t] or a = members[t],
// into the sink; returns the coordinates walked.
std::int64_t follow_pair(const PlaneView& plane, std::int64_t a, std::int64_t t, NearSink& sink);

// Follows the pairs (a, members[t]) for from <= t < to, every candidate
// with all mmax coordinates (members[t] + (mmax - 1) * tau < N), with
// 256-bit vectors (x86-64 with AVX2), kLanes candidates at a time; the
// values reach the sink in another order than follow_pair's, which
// changes no count. Returns the coordinates walked by all lanes, those of
// pairs that had ended included.
bool follow_avx2_available();
std::int64_t follow_avx2(const PlaneView& plane, std::int64_t a, std::int64_t from,
                         std::int64_t to, NearSink& sink);

}  // namespace phasekit::boxes
