#include "pairs/box_counts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/poll_pacer.h"
#include "common/workspace.h"
#include "pairs/box_follow.h"
#include "pairs/correlation_value.h"
#include "pairs/pair_counts.h"

namespace phasekit {

namespace {

// Number of the ascending radii r[0..nf) that the difference d exceeds; 0
// for a NaN difference. A pair is near under radius q exactly when every
// coordinate gives at most q.
inline std::int32_t radii_exceeded(const double* r, std::int32_t nf, double d) {
    std::int32_t lo = 0;
    std::int32_t hi = nf;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (d > r[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// radii_exceeded by a look-up on the leading bits of a non-negative
// difference, for radii that are all positive normal numbers: the
// differences that share their exponent and first `bits` fraction bits
// form one interval, and where no radius falls inside it (it lies between
// two radii) the entry is the count for the whole interval. The few
// intervals that hold a radius are marked and counted exactly.
class ExceededTable {
  public:
    static constexpr std::uint8_t kExact = 255;

    ExceededTable(const double* r, std::int32_t nf) : r_(r), nf_(nf) {
        if (nf < 1 || nf >= kExact || !(r[0] >= 0x1p-1022) ||
            !(r[nf - 1] < std::numeric_limits<double>::infinity()))
            return;
        int exponent = 0;
        std::frexp(r[0], &exponent);  // r[0] = f * 2^exponent, f in [0.5, 1)
        const std::uint64_t low = bits_of(std::ldexp(1.0, exponent - 1));
        for (shift_ = 52 - 12; shift_ <= 52; shift_ += 1) {
            base_ = static_cast<std::int64_t>(low >> shift_);
            size_ = static_cast<std::int64_t>(bits_of(r[nf - 1]) >> shift_) - base_ + 1;
            if (size_ <= 16384) break;
        }
        if (size_ > 16384) {
            size_ = 0;
            return;
        }
        entries_ = static_cast<std::uint8_t*>(work_malloc(static_cast<std::size_t>(size_)));
        for (std::int64_t k = 0; k < size_; ++k) {
            const std::uint64_t first = static_cast<std::uint64_t>(base_ + k) << shift_;
            const std::uint64_t last = first + ((std::uint64_t{1} << shift_) - 1);
            const std::int32_t lo = radii_exceeded(r, nf, double_of(first));
            const std::int32_t hi = radii_exceeded(r, nf, double_of(last));
            entries_[k] = lo == hi ? static_cast<std::uint8_t>(lo) : kExact;
        }
    }
    ~ExceededTable() {
        if (entries_ != nullptr) work_free(entries_);
    }
    ExceededTable(const ExceededTable&) = delete;
    ExceededTable& operator=(const ExceededTable&) = delete;

    bool usable() const { return size_ > 0; }

    // The entry of d is entries()[(bits of d >> shift()) - base()].
    const std::uint8_t* entries() const { return entries_; }
    int shift() const { return shift_; }
    std::int64_t base() const { return base_; }

    // The start of the first interval: a power of two at most r[0], which
    // exceeds no radius.
    double lowest() const { return double_of(static_cast<std::uint64_t>(base_) << shift_); }

    // radii_exceeded(r, nf, d) for any d.
    std::int32_t operator()(double d) const {
        if (d > r_[nf_ - 1]) return nf_;
        if (!(d >= lowest())) return 0;  // NaN included
        const std::int64_t key = static_cast<std::int64_t>(bits_of(d) >> shift_) - base_;
        const std::int32_t e = entries_[key < size_ ? key : size_ - 1];
        return e == kExact ? radii_exceeded(r_, nf_, d) : e;
    }

  private:
    static std::uint64_t bits_of(double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static double double_of(std::uint64_t b) {
        double v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }

    const double* r_;
    std::int32_t nf_;
    int shift_ = 52;
    std::int64_t base_ = 0;
    std::int64_t size_ = 0;
    std::uint8_t* entries_ = nullptr;
};

inline std::int64_t pairs_of(std::int64_t n) { return n * (n - 1) / 2; }

// Pairs (a, b) of M vectors whose lag b - a lies in `lags` (first >= 0).
inline std::int64_t lag_pair_count(std::int64_t M, LagRange lags) {
    const std::int64_t end = lags.end < M ? lags.end : M;
    if (end <= lags.first) return 0;
    const std::int64_t from = M - lags.first;  // pairs of the first lag
    const std::int64_t to = M - end;           // pairs of the lag past the last
    return from * (from + 1) / 2 - to * (to + 1) / 2;
}

template <typename T>
T* obtain(std::int64_t count) {
    return static_cast<T*>(work_malloc(static_cast<std::size_t>(count < 1 ? 1 : count) * sizeof(T)));
}

template <typename T>
T* obtain_zeroed(std::int64_t count) {
    return static_cast<T*>(
        work_calloc(static_cast<std::size_t>(count < 1 ? 1 : count), sizeof(T)));
}

inline bool finite(double v) { return v - v == 0.0; }

// The finite doubles as unsigned keys in the same order (a negative one has
// every bit flipped, a positive one its sign bit), -0 just below +0.
inline std::uint64_t order_key(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

inline double key_value(std::uint64_t key) {
    const std::uint64_t bits = (key >> 63) != 0 ? key & ~(std::uint64_t{1} << 63) : ~key;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Values sorted, counted or moved at a time between polls.
constexpr std::int64_t kSortPiece = std::int64_t{1} << 16;

// Below this many values std::sort is as fast as the digits' passes.
constexpr std::int64_t kRadixFrom = std::int64_t{1} << 12;
constexpr int kDigitBits = 11;
constexpr std::int64_t kDigits = std::int64_t{1} << kDigitBits;

// Sorts the n values v (no NaN) ascending: values that compare equal (-0
// and +0) may come in either order, and nothing depends on their order. By
// the 11-bit digits of their keys, least significant first, a pass skipped
// where every key has the same digit (the high digits of values of one
// range); a poll after each pass.
void sort_polling(double* v, std::int64_t n, PollPacer& pacer) {
    if (n < kRadixFrom) {
        std::sort(v, v + n);
        pacer.advance(16.0 * static_cast<double>(n));
        return;
    }
    auto* keys = obtain<std::uint64_t>(2 * n);
    std::uint64_t* from = keys;
    std::uint64_t* to = keys + n;
    for (std::int64_t i = 0; i < n; ++i) from[i] = order_key(v[i]);
    auto* count = obtain<std::int64_t>(kDigits);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(count, count + kDigits, std::int64_t{0});
        for (std::int64_t i0 = 0; i0 < n; i0 += kSortPiece) {
            const std::int64_t i1 = n - i0 < kSortPiece ? n : i0 + kSortPiece;
            for (std::int64_t i = i0; i < i1; ++i) ++count[(from[i] >> shift) & (kDigits - 1)];
            pacer.advance(4.0 * static_cast<double>(i1 - i0));
        }
        if (count[(from[0] >> shift) & (kDigits - 1)] == n) continue;
        std::int64_t at = 0;
        for (std::int64_t d = 0; d < kDigits; ++d) {
            const std::int64_t here = count[d];
            count[d] = at;
            at += here;
        }
        for (std::int64_t i0 = 0; i0 < n; i0 += kSortPiece) {
            const std::int64_t i1 = n - i0 < kSortPiece ? n : i0 + kSortPiece;
            for (std::int64_t i = i0; i < i1; ++i)
                to[count[(from[i] >> shift) & (kDigits - 1)]++] = from[i];
            pacer.advance(8.0 * static_cast<double>(i1 - i0));
        }
        std::swap(from, to);
    }
    for (std::int64_t i = 0; i < n; ++i) v[i] = key_value(from[i]);
    work_free(count);
    work_free(keys);
}

// A share of a count: shares index ... end - 1 of `count`, which take the
// part [n * index / count, n * end / count) of each list of n items they
// go through, so that the shares 0 ... count - 1 go through every item
// once. Share 0 also takes what is counted once for the whole.
struct Share {
    std::int32_t index = 0;
    std::int32_t end = 1;
    std::int32_t count = 1;

    std::int64_t from(std::int64_t n) const { return n * index / count; }
    std::int64_t to(std::int64_t n) const { return n * end / count; }
    bool first() const { return index == 0; }
};

// The samples of dimension one: the finite ones ascending (`finite` of
// them at `values`), and how many are NaN, +inf and -inf.
struct SortedSamples {
    double* values = nullptr;
    std::int64_t finite = 0, nan = 0, plus = 0, minus = 0;
};

// The kinds of the samples, without their values.
SortedSamples sample_kinds(const double* y, std::int32_t N) {
    SortedSamples s;
    for (std::int32_t a = 0; a < N; ++a) {
        const double v = y[a];
        if (v != v)
            ++s.nan;
        else if (v == std::numeric_limits<double>::infinity())
            ++s.plus;
        else if (v == -std::numeric_limits<double>::infinity())
            ++s.minus;
        else
            ++s.finite;
    }
    return s;
}

// Fills s.values (room for s.finite of them) with the finite samples, sorted.
void sort_samples(const double* y, std::int32_t N, SortedSamples& s, PollPacer& pacer) {
    std::int64_t kept = 0;
    for (std::int32_t a = 0; a < N; ++a)
        if (finite(y[a])) s.values[kept++] = y[a];
    sort_polling(s.values, kept, pacer);
}

// The share's near[q] (q < nf) of the pairs (a, b), b - a >= w, of the
// samples y[0..N) whose difference is at most r[q] or NaN, `table` that of
// r: the runs of its part of the sorted samples, less the pairs of its
// part of the a closer in time than the window; share 0 adds the pairs
// with a NaN difference and, with w = 0, the self-pairs. Over all shares
// the near pairs.
void near_counts_dimension_one(const double* y, std::int32_t N, const SortedSamples& samples,
                               const double* r, std::int32_t nf, const ExceededTable& table,
                               std::int32_t w, Share share, std::int64_t* near,
                               PollPacer& pacer) {
    const double* sorted = samples.values;
    const std::int64_t finite = samples.finite;
    // Distinct pairs of finite samples: for each i the partners j > i with
    // sorted[j] - sorted[i] <= r form one run, and its end never moves back
    // as i grows (the rounded difference is monotone in both operands).
    const std::int64_t i0 = share.from(finite), i1 = share.to(finite);
    for (std::int32_t q = 0; q < nf; ++q) {
        std::int64_t count = 0;
        std::int64_t end = 0;
        for (std::int64_t i = i0; i < i1; ++i) {
            if (end < i + 1) end = i + 1;
            while (end < finite && sorted[end] - sorted[i] <= r[q]) ++end;
            count += end - i - 1;
        }
        near[q] = count;
        pacer.advance(static_cast<double>(i1 - i0));
    }
    // Distinct pairs with a NaN difference: those with a NaN sample, and
    // those of two equal infinities.
    const std::int64_t not_a_number_pairs =
        share.first() ? pairs_of(N) - pairs_of(N - samples.nan) + pairs_of(samples.plus) +
                            pairs_of(samples.minus)
                      : 0;
    // Pairs closer in time than the window are not in the set; with w = 0
    // the self-pairs are (a difference of 0, or NaN).
    std::int64_t* window = obtain_zeroed<std::int64_t>(nf + 1);
    const std::int64_t a0 = share.from(N), a1 = share.to(N);
    for (std::int64_t k = 1; k < w && k < N; ++k) {
        const std::int64_t end = a1 < N - k ? a1 : N - k;
        if (table.usable())
            for (std::int64_t a = a0; a < end; ++a) ++window[table(std::fabs(y[a] - y[a + k]))];
        else
            for (std::int64_t a = a0; a < end; ++a)
                ++window[radii_exceeded(r, nf, std::fabs(y[a] - y[a + k]))];
        pacer.advance(static_cast<double>(end > a0 ? end - a0 : 0));
    }
    std::int64_t* self = obtain_zeroed<std::int64_t>(nf + 1);
    if (w == 0 && share.first())
        for (std::int32_t a = 0; a < N; ++a) ++self[radii_exceeded(r, nf, std::fabs(y[a] - y[a]))];
    std::int64_t window_near = 0;
    std::int64_t self_near = 0;
    for (std::int32_t q = 0; q < nf; ++q) {
        window_near += window[q];
        self_near += self[q];
        near[q] += not_a_number_pairs - window_near + self_near;
    }
    work_free(self);
    work_free(window);
}

// One axis of the box grid: box k holds lo + [k * side, (k + 1) * side).
struct Axis {
    double lo = 0.0;
    double side = 0.0;
    std::int32_t count = 1;

    std::int32_t index(double v) const {
        if (count == 1) return 0;
        const double t = (v - lo) / side;
        return t >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::int32_t>(t);
    }
};

// A point's candidates lie in the boxes up to kReach away on each axis.
constexpr std::int32_t kReach = 2;

// Boxes of side above r_max / kReach (and at least range / most), so that
// two values whose boxes are more than kReach apart differ by more than
// r_max even after rounding: with t = (v - lo) / side rounded twice, boxes
// k and k + kReach + 1 give a true difference above kReach * side *
// (1 - 2^-31), and kReach * side exceeds r_max by 2^-20 of it. Sides so
// small that relative rounding no longer holds give one box.
Axis make_axis(double lo, double hi, double r_max, std::int32_t most) {
    Axis axis;
    axis.lo = lo;
    const double range = hi - lo;
    double side = r_max > 0.0 ? r_max * (1.0 + 0x1p-20) / kReach : 0.0;
    const double spread = range / static_cast<double>(most);
    if (spread > side) side = spread;
    if (!(side >= 0x1p-1000) || !(side < std::numeric_limits<double>::infinity()) ||
        !(range < std::numeric_limits<double>::infinity()))
        return axis;
    const double boxes = std::floor(range / side) + 1.0;
    axis.side = side;
    axis.count = boxes >= static_cast<double>(most) ? most : static_cast<std::int32_t>(boxes);
    if (axis.count < 1) axis.count = 1;
    return axis;
}

// The ranges of the leading coordinates (y[a], y[a + second]) of the points
// a < points whose two are finite, and how many points have one that is not.
struct LeadRanges {
    double lo0 = 0.0, hi0 = 0.0, lo1 = 0.0, hi1 = 0.0;
    std::int64_t wild = 0;
};

LeadRanges lead_ranges(const double* y, std::int64_t points, std::int64_t second,
                       PollPacer& pacer) {
    LeadRanges ranges;
    bool any = false;
    for (std::int64_t a = 0; a < points; ++a) {
        pacer.advance(1.0);
        const double u = y[a];
        const double v = y[a + second];
        if (!finite(u) || !finite(v)) {
            ++ranges.wild;
            continue;
        }
        if (!any) {
            ranges.lo0 = ranges.hi0 = u;
            ranges.lo1 = ranges.hi1 = v;
            any = true;
        }
        ranges.lo0 = u < ranges.lo0 ? u : ranges.lo0;
        ranges.hi0 = u > ranges.hi0 ? u : ranges.hi0;
        ranges.lo1 = v < ranges.lo1 ? v : ranges.lo1;
        ranges.hi1 = v > ranges.hi1 ? v : ranges.hi1;
    }
    return ranges;
}

// Boxes on an axis at most: about sqrt(2 * points), within [1, 2^20].
std::int32_t most_boxes(std::int64_t points) {
    double most = std::floor(std::sqrt(2.0 * static_cast<double>(points)));
    if (most > 0x1p20) most = 0x1p20;
    if (most < 1.0) most = 1.0;
    return static_cast<std::int32_t>(most);
}

// Coordinates kept beside each boxed point (the rest are read from the
// series), so that a box's candidates are read in sequence.
constexpr std::int32_t kKept = 16;

using boxes::kLanes;
using boxes::NearSink;
using boxes::PlaneView;

// The shape of a plane's boxes, fixed by the points' leading coordinates.
// one_lead: the points boxed by y[a] alone (the line of dimension one).
struct PlaneShape {
    std::int64_t points = 0;
    std::int32_t mmax = 0;
    std::int32_t kept = 0;
    double r_max = 0.0;
    std::int64_t one_lead = 0;
    std::int64_t wild = 0;  // points whose leading coordinates are not both finite
    Axis axis0, axis1;
    std::int64_t boxes = 1;
    std::int64_t slots = 0;
};

PlaneShape plane_shape(const double* y, std::int32_t tau, std::int64_t points,
                       std::int32_t mmax, double r_max, bool one_lead) {
    // The boxing happens before the count knows its work: it polls with no
    // progress yet.
    PollPacer pacer(1.0, ProgressSpan{0.0, 0.0});
    PlaneShape shape;
    shape.points = points;
    shape.mmax = mmax;
    shape.kept = mmax < kKept ? mmax : kKept;
    shape.r_max = r_max;
    shape.one_lead = one_lead ? 1 : 0;
    const LeadRanges ranges = lead_ranges(y, points, one_lead ? 0 : tau, pacer);
    shape.wild = ranges.wild;
    const std::int32_t most = most_boxes(points);
    shape.axis0 = make_axis(ranges.lo0, ranges.hi0, r_max, most);
    if (!one_lead) shape.axis1 = make_axis(ranges.lo1, ranges.hi1, r_max, most);
    shape.boxes = static_cast<std::int64_t>(shape.axis0.count) * shape.axis1.count;
    // Room for the groups read past the last slot (never counted).
    shape.slots = ((points - shape.wild) / kLanes + 1 + boxes::kGroupsAtOnce) * kLanes;
    return shape;
}

// Where the boxes of a plane lie.
struct PlaneStorage {
    std::int64_t* start;    // boxes + 1 offsets into members
    double* work;           // boxes + 1: the pairs tested from the home boxes before each
    std::int64_t* wild;     // the wild points, ascending
    std::int32_t* members;  // slots: points by box, ascending in each
    double* quads;          // slots * kept: first kept coordinates of members, by groups
};

// The bytes of each array of PlaneStorage, in its order.
void plane_storage_bytes(const PlaneShape& shape, std::int64_t* bytes) {
    bytes[0] = (shape.boxes + 1) * 8;
    bytes[1] = (shape.boxes + 1) * 8;
    bytes[2] = shape.wild * 8;
    bytes[3] = (shape.slots * 4 + 7) / 8 * 8;
    bytes[4] = shape.slots * shape.kept * 8;
}

// Dimensions >= 2: the points a < M of the smallest listed dimension >= 2,
// boxed by (y[a], y[a + tau]), each with its first coordinates in groups
// of kLanes slots (box_follow.h); or the line of dimension one.
class PlaneBoxes {
  public:
    // Boxes the points into storage obtained here.
    PlaneBoxes(const double* y, std::int32_t N, std::int32_t tau, std::int64_t points,
               std::int32_t mmax, double r_max, bool one_lead = false)
        : PlaneBoxes(y, N, tau, plane_shape(y, tau, points, mmax, r_max, one_lead)) {}

    // Over boxes already built into `storage` for `shape` (build = false),
    // or builds them there.
    PlaneBoxes(const double* y, std::int32_t N, std::int32_t tau, const PlaneShape& shape,
               PlaneStorage storage, bool build)
        : y_(y), N_(N), tau_(tau), shape_(shape), storage_(storage) {
        if (build) box_points();
    }
    ~PlaneBoxes() {
        if (!owned_) return;
        work_free(storage_.quads);
        work_free(storage_.members);
        work_free(storage_.wild);
        work_free(storage_.work);
        work_free(storage_.start);
    }
    PlaneBoxes(const PlaneBoxes&) = delete;
    PlaneBoxes& operator=(const PlaneBoxes&) = delete;

    // Pairs tested: those of neighbouring boxes, and every pair with a
    // point whose leading coordinates are not both finite.
    double visits() const {
        return storage_.work[shape_.boxes] / 2.0 +
               static_cast<double>(shape_.wild) * static_cast<double>(shape_.points);
    }

    // Units of pacing of for_each_candidate: a tested pair one, and one
    // more for each coordinate walked (which `run` and `pair` return), a
    // neighbouring box searched kBoxUnits.
    static constexpr double kBoxUnits = 16.0;
    // Home points walked together, and the candidates of one box each of
    // them is handed to `run` at a time (at most 1024, so that the host is
    // polled between the pieces of long runs however long the walks).
    static constexpr std::int64_t kTile = 32;
    static constexpr std::int64_t kStretch = 512;

    // Every pair (a, b), a <= b, whose lag b - a lies in `lags` and whose
    // two leading coordinates may differ by at most r_max: for each boxed
    // point a and each box around it, run(a, from, to) with the slots
    // [from, to) of that box whose points b have their lag in `lags`, in
    // stretches of at most kStretch slots (points differing by more than
    // r_max in a leading coordinate lie in boxes further apart); and
    // pair(a, b) for every pair with a point
    // whose leading coordinates are not both finite. Both return the
    // coordinates they walked. A share takes the boxed points (slots) of its
    // part of the pairs tested from them, and its part of the wild points.
    template <typename Run, typename Pair>
    void for_each_candidate(LagRange lags, Share share, PollPacer& pacer, Run&& run,
                            Pair&& pair) const {
        constexpr std::int32_t kAround = (2 * kReach + 1) * (2 * kReach + 1);
        const std::int32_t count0 = shape_.axis0.count, count1 = shape_.axis1.count;
        const std::int64_t* start = storage_.start;
        const std::int32_t* members = storage_.members;
        // The first slot of each box around the home box whose point is at
        // least a + lags.first: it only moves on as a ascends through the
        // home box, so it is found by stepping on from the last one.
        const std::int32_t* cursor[kAround];
        const std::int32_t* box_end[kAround];
        const std::int64_t slot_begin = slot_cut(share.index, share.count);
        const std::int64_t slot_end = slot_cut(share.end, share.count);
        const std::int64_t first_home =
            std::upper_bound(start, start + shape_.boxes + 1, slot_begin) - start - 1;
        for (std::int64_t home = first_home < 0 ? 0 : first_home;
             home < shape_.boxes && start[home] < slot_end; ++home) {
            const std::int64_t home_begin = start[home] > slot_begin ? start[home] : slot_begin;
            const std::int64_t home_end = start[home + 1] < slot_end ? start[home + 1] : slot_end;
            if (home_begin >= home_end) continue;
            const auto i = static_cast<std::int32_t>(home / count1);
            const auto j = static_cast<std::int32_t>(home % count1);
            const std::int32_t j0 = j - kReach < 0 ? 0 : j - kReach;
            const std::int32_t j1 = j + kReach >= count1 ? count1 - 1 : j + kReach;
            std::int32_t around = 0;
            for (std::int32_t di = -kReach; di <= kReach; ++di) {
                if (i + di < 0 || i + di >= count0) continue;
                const std::int64_t row = static_cast<std::int64_t>(i + di) * count1;
                for (std::int64_t near = row + j0; near <= row + j1; ++near) {
                    cursor[around] = members + start[near];
                    box_end[around] = members + start[near + 1];
                    ++around;
                }
            }
            // The home points in tiles, each neighbouring box in stretches
            // of kStretch slots walked by every point of the tile in turn:
            // a stretch is read from memory once per tile, not once per
            // point (its candidates reach the first-level cache).
            for (std::int64_t t0 = home_begin; t0 < home_end; t0 += kTile) {
                const std::int64_t t1 = home_end - t0 > kTile ? t0 + kTile : home_end;
                for (std::int32_t k = 0; k < around; ++k) {
                    const std::int32_t* end = box_end[k];
                    std::int64_t lo[kTile], hi[kTile];
                    std::int64_t widest = 0;
                    for (std::int64_t s = t0; s < t1; ++s) {
                        const std::int64_t a = members[s];
                        const std::int64_t first = a + lags.first;
                        const std::int64_t last = lags.end - 1 > N_ ? N_ : a + (lags.end - 1);
                        const std::int32_t* from = cursor[k];
                        while (from < end && *from < first) ++from;
                        cursor[k] = from;
                        const std::int32_t* to =
                            last >= N_ ? end
                                       : std::upper_bound(from, end, last,
                                                          [](std::int64_t x, std::int32_t v) {
                                                              return x < v;
                                                          });
                        lo[s - t0] = from - members;
                        hi[s - t0] = to - members;
                        widest = hi[s - t0] > widest ? hi[s - t0] : widest;
                    }
                    // The cursor only moves on: the tile's first point starts
                    // earliest.
                    for (std::int64_t c0 = lo[0]; c0 < widest; c0 += kStretch) {
                        const std::int64_t c1 = widest - c0 > kStretch ? c0 + kStretch : widest;
                        for (std::int64_t s = t0; s < t1; ++s) {
                            const std::int64_t from = lo[s - t0] > c0 ? lo[s - t0] : c0;
                            const std::int64_t to = hi[s - t0] < c1 ? hi[s - t0] : c1;
                            if (from >= to) continue;
                            const std::int64_t walked = run(members[s], from, to);
                            pacer.advance(static_cast<double>((to - from) + walked));
                        }
                    }
                    pacer.advance(kBoxUnits * static_cast<double>(t1 - t0));
                }
            }
        }
        const std::int64_t second = shape_.one_lead ? 0 : tau_;
        const std::int64_t wild_end = share.to(shape_.wild);
        for (std::int64_t e = share.from(shape_.wild); e < wild_end; ++e) {
            const std::int64_t p = storage_.wild[e];
            pacer.advance(static_cast<double>(shape_.points));
            for (std::int64_t q = 0; q < shape_.points; ++q) {
                // A pair of two such points is visited from the earlier one.
                if (q < p && (!finite(y_[q]) || !finite(y_[q + second]))) continue;
                const std::int64_t a = p < q ? p : q;
                const std::int64_t b = p < q ? q : p;
                if (b - a < lags.first || b - a >= lags.end) continue;
                pacer.advance(static_cast<double>(pair(a, b)));
            }
        }
    }

    PlaneView view(double start) const {
        return PlaneView{y_,      N_,           tau_,         storage_.quads, storage_.members,
                         shape_.kept, shape_.mmax, shape_.r_max, start};
    }

  private:
    PlaneBoxes(const double* y, std::int32_t N, std::int32_t tau, const PlaneShape& shape)
        : y_(y), N_(N), tau_(tau), shape_(shape), owned_(true) {
        std::int64_t bytes[5];
        plane_storage_bytes(shape_, bytes);
        storage_.start = static_cast<std::int64_t*>(work_malloc(static_cast<std::size_t>(bytes[0])));
        storage_.work = static_cast<double*>(work_malloc(static_cast<std::size_t>(bytes[1])));
        storage_.wild = obtain<std::int64_t>(shape_.wild);
        storage_.members = static_cast<std::int32_t*>(work_malloc(static_cast<std::size_t>(bytes[3])));
        storage_.quads = obtain<double>(shape_.slots * shape_.kept);
        box_points();
    }

    // The boxing: each point's box, the boxes' offsets, their members in
    // index order (so each box lists its points ascending) with their
    // first coordinates, and the pairs tested from each home box.
    void box_points() {
        PollPacer pacer(1.0, ProgressSpan{0.0, 0.0});  // as in the shape
        const std::int64_t boxes = shape_.boxes;
        const std::int64_t kept = shape_.kept;
        const Axis& axis0 = shape_.axis0;
        const Axis& axis1 = shape_.axis1;
        std::int64_t* start = storage_.start;
        std::memset(start, 0, static_cast<std::size_t>(boxes + 1) * 8);
        std::memset(storage_.members, 0, static_cast<std::size_t>(shape_.slots) * 4);
        std::memset(storage_.quads, 0, static_cast<std::size_t>(shape_.slots * kept) * 8);
        std::int64_t* box = obtain<std::int64_t>(shape_.points);
        std::int64_t wild = 0;
        for (std::int64_t a = 0; a < shape_.points; ++a) {
            pacer.advance(8.0);  // two divisions and a scattered count
            const double u = y_[a];
            const double v = shape_.one_lead ? 0.0 : y_[a + tau_];
            if (!finite(u) || !finite(v)) {
                box[a] = -1;
                storage_.wild[wild++] = a;
                continue;
            }
            box[a] = static_cast<std::int64_t>(axis0.index(u)) * axis1.count + axis1.index(v);
            ++start[box[a] + 1];
        }
        for (std::int64_t b = 0; b < boxes; ++b) start[b + 1] += start[b];
        std::int64_t* fill = obtain<std::int64_t>(boxes);
        for (std::int64_t b = 0; b < boxes; ++b) fill[b] = start[b];
        for (std::int64_t a = 0; a < shape_.points; ++a)
            if (box[a] >= 0) {
                pacer.advance(8.0 + static_cast<double>(kept));  // scattered writes
                const std::int64_t s = fill[box[a]]++;
                storage_.members[s] = static_cast<std::int32_t>(a);
                double* group = storage_.quads + (s / kLanes) * kept * kLanes + s % kLanes;
                for (std::int64_t c = 0; c < kept; ++c) {
                    const std::int64_t at = a + c * tau_;
                    group[c * kLanes] = at < N_ ? y_[at] : 0.0;  // beyond the series: never read
                }
            }
        work_free(fill);
        work_free(box);
        double* work = storage_.work;
        work[0] = 0.0;
        for (std::int32_t i = 0; i < axis0.count; ++i)
            for (std::int32_t j = 0; j < axis1.count; ++j) {
                const std::int64_t home = static_cast<std::int64_t>(i) * axis1.count + j;
                const double here = static_cast<double>(occupancy(i, j));
                pacer.advance(here == 0.0 ? 1.0 : (2 * kReach + 1) * (2 * kReach + 1));
                double around = 0.0;
                if (here != 0.0)
                    for (std::int32_t di = -kReach; di <= kReach; ++di)
                        for (std::int32_t dj = -kReach; dj <= kReach; ++dj)
                            around += static_cast<double>(occupancy(i + di, j + dj));
                work[home + 1] = work[home] + here * around;
            }
    }

    // The first slot of share `index` of `count`: where the pairs tested
    // from the slots before it reach that share of them all, the pairs of a
    // home box spread evenly over its slots (each tests the same boxes), so
    // that one crowded box is shared too.
    std::int64_t slot_cut(std::int32_t index, std::int32_t count) const {
        const std::int64_t* start = storage_.start;
        if (index <= 0) return 0;
        if (index >= count) return start[shape_.boxes];
        const double* work = storage_.work;
        const double target = work[shape_.boxes] * (static_cast<double>(index) / count);
        // work[b - 1] < target <= work[b]: the cut lies in home box b - 1,
        // which holds points (its pairs are more than none).
        const std::int64_t b = std::lower_bound(work, work + shape_.boxes + 1, target) - work;
        if (b == 0) return 0;
        if (b > shape_.boxes) return start[shape_.boxes];
        const std::int64_t home = b - 1;
        const std::int64_t here = start[home + 1] - start[home];
        const double per_slot = (work[b] - work[home]) / static_cast<double>(here);
        const double slots = std::ceil((target - work[home]) / per_slot);
        const std::int64_t offset = !(slots > 0.0) ? 0
                                    : slots >= static_cast<double>(here)
                                        ? here
                                        : static_cast<std::int64_t>(slots);
        return start[home] + offset;
    }

    std::int64_t occupancy(std::int32_t i, std::int32_t j) const {
        if (i < 0 || j < 0 || i >= shape_.axis0.count || j >= shape_.axis1.count) return 0;
        const std::int64_t b = static_cast<std::int64_t>(i) * shape_.axis1.count + j;
        return storage_.start[b + 1] - storage_.start[b];
    }

    const double* y_;
    std::int64_t N_;
    std::int64_t tau_;
    PlaneShape shape_;
    PlaneStorage storage_{};
    bool owned_ = false;
};

// Units of pacing of the pairs the boxes test: each its test and the
// coordinates walked for it, about six lane-coordinates on a flow
// (bench_grid_small_radii), at most mmax.
double plane_units(double visits, std::int32_t mmax) {
    return visits * (1.0 + (mmax < 6 ? mmax : 6));
}

// How a sink finds the number of radii a value exceeds: by the table when
// it is usable, else by search.
struct Classifier {
    const double* radii;
    std::int32_t nf;
    const ExceededTable* table;
};

// Follows the pair (a, b) of the series' points, b having `last` of the
// first mmax coordinates, reading the coordinates of b by `coordinate`.
// Returns the coordinates walked.
template <typename Coordinate>
inline std::int64_t follow(const PlaneView& p, std::int64_t a, std::int32_t last,
                           Coordinate&& coordinate, NearSink& sink) {
    boxes::make_room(sink);
    double largest = p.start;
    for (std::int32_t m = 1; m <= last; ++m) {
        const double d = std::fabs(p.y[a + static_cast<std::int64_t>(m - 1) * p.tau] - coordinate(m));
        largest = d > largest ? d : largest;  // a NaN difference leaves it
        if (largest > p.r_max) return m;
        if (sink.counted[m - 1])
            sink.values[static_cast<std::int64_t>(m - 1) * sink.room + sink.fill[m - 1]++] =
                largest;
    }
    return last;
}

// Coordinates of the first mmax that point b has: b + (m - 1) * tau < N.
inline std::int32_t coordinates_of(const PlaneView& p, std::int64_t b) {
    const std::int64_t available = (p.N - 1 - b) / p.tau + 1;
    return available < p.mmax ? static_cast<std::int32_t>(available) : p.mmax;
}

}  // namespace

namespace {

// bytes[i] = the number of radii values[i] exceeds, for i < n.
void classify(const Classifier& how, const double* values, std::int32_t n, std::uint8_t* bytes) {
    if (how.table == nullptr) {
        for (std::int32_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(radii_exceeded(how.radii, how.nf, values[i]));
        return;
    }
    const ExceededTable& table = *how.table;
    const std::uint8_t* entries = table.entries();
    const std::int64_t base = table.base();
    const int shift = table.shift();
#pragma GCC unroll 8
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        bytes[i] = entries[static_cast<std::int64_t>(bits >> shift) - base];
    }
    // Then the few values whose interval holds a radius.
    std::uint8_t* at = bytes;
    const std::uint8_t* end = bytes + n;
    while ((at = static_cast<std::uint8_t*>(std::memchr(at, ExceededTable::kExact,
                                                         static_cast<std::size_t>(end - at)))) != nullptr) {
        *at = static_cast<std::uint8_t>(radii_exceeded(how.radii, how.nf, values[at - bytes]));
        ++at;
    }
}

// near[q] += #{i < n : bytes[i] <= q} for q < nf.
void count_bytes(const std::uint8_t* bytes, std::int32_t n, std::int32_t nf, std::int64_t* near) {
    // Four histograms, so that runs of one byte do not chain their increments.
    std::int32_t hist[4][256] = {};
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::int32_t c = 0; c < 4; ++c) ++hist[c][bytes[i + c]];
    for (; i < n; ++i) ++hist[0][bytes[i]];
    std::int64_t below = 0;
    for (std::int32_t q = 0; q < nf; ++q) {
        below += hist[0][q] + hist[1][q] + hist[2][q] + hist[3][q];
        near[q] += below;
    }
}

}  // namespace

namespace {

// Counts the bytes of dimension m and empties them.
void count_held_bytes(NearSink& sink, std::int32_t m) {
    std::uint8_t* bytes =
        sink.bytes + static_cast<std::int64_t>(m - 1) * (boxes::byte_room(sink.room) + boxes::kBytePad);
    const std::int32_t n = sink.byte_fill[m - 1];
    std::int64_t* near = sink.near + static_cast<std::int64_t>(m - 1) * sink.nf;
    if (sink.wide && sink.nf < boxes::kBytePadValue) {
        std::memset(bytes + n, boxes::kBytePadValue, boxes::kBytePad);
        boxes::count_bytes_avx2(bytes, n, sink.nf, near);
    } else {
        count_bytes(bytes, n, sink.nf, near);
    }
    sink.byte_fill[m - 1] = 0;
}

}  // namespace

void boxes::drain(NearSink& sink) {
    const auto& how = *static_cast<const Classifier*>(sink.classifier);
    for (std::int32_t m = sink.lowest; m <= sink.mmax; ++m) {
        if (!sink.counted[m - 1]) continue;
        if (sink.byte_fill[m - 1] > byte_room(sink.room) - sink.room) count_held_bytes(sink, m);
        std::uint8_t* bytes =
            sink.bytes + static_cast<std::int64_t>(m - 1) * (byte_room(sink.room) + kBytePad);
        classify(how, sink.values + static_cast<std::int64_t>(m - 1) * sink.room, sink.fill[m - 1],
                 bytes + sink.byte_fill[m - 1]);
        sink.byte_fill[m - 1] += sink.fill[m - 1];
        sink.fill[m - 1] = 0;
    }
}

void boxes::finish(NearSink& sink) {
    drain(sink);
    for (std::int32_t m = sink.lowest; m <= sink.mmax; ++m)
        if (sink.counted[m - 1]) count_held_bytes(sink, m);
}

std::int64_t boxes::follow_pair(const PlaneView& p, std::int64_t a, std::int64_t t,
                                NearSink& sink) {
    const std::int64_t b = p.members[t];
    const double* group = p.quads + (t / kLanes) * p.kept * kLanes + t % kLanes;
    return follow(p, a, coordinates_of(p, b), [&](std::int32_t m) {
        return m <= p.kept ? group[(m - 1) * kLanes]
                           : p.y[b + static_cast<std::int64_t>(m - 1) * p.tau];
    }, sink);
}

namespace {

// Radii counted by one walk of the candidates: the number of them a value
// exceeds is held in a byte (255 marks a value to be searched). More radii
// are counted in walks of this many each, the boxes shared.
constexpr std::int32_t kWalkRadii = 254;

double radius_walks(std::int32_t nf) {
    return static_cast<double>((nf + kWalkRadii - 1) / kWalkRadii);
}

// Number of finite radii (the NaN radii come last).
std::int32_t finite_radii(const double* radii, std::int32_t nr) {
    std::int32_t nf = 0;
    while (nf < nr && radii[nf] == radii[nf]) ++nf;
    return nf;
}

// Adds the far counts of the listed dimensions dims[first..nd) (each >= 2)
// over the pairs whose lag lies in `lags` (lags.first >= w), counted by the
// plane's boxes; `table` is that of the finite radii. A share takes away
// the near pairs of its candidates; share 0 adds all pairs.
void count_plane(const PlaneBoxes& plane, const double* y, std::int32_t N, std::int32_t tau,
                 const std::int32_t* dims, std::int32_t first, std::int32_t nd,
                 const double* radii, std::int32_t nf, const ExceededTable& table, std::int32_t nr,
                 std::int32_t w, LagRange lags, Share share, std::int64_t* far, PollPacer& pacer,
                 CountingPath path) {
    const std::int32_t mmax = dims[nd - 1];
    // near[(m - 1) * nf + q]: near pairs of dimension m under radius q.
    std::int64_t* near = obtain_zeroed<std::int64_t>(static_cast<std::int64_t>(mmax) * nf);
    const std::int32_t room = boxes::sink_room(mmax);
    auto* bytes = obtain<std::uint8_t>(static_cast<std::int64_t>(mmax) *
                                       (boxes::byte_room(room) + boxes::kBytePad));
    std::int32_t* byte_fill = obtain_zeroed<std::int32_t>(mmax);
    double* values = obtain<double>(static_cast<std::int64_t>(mmax) * room);
    std::int32_t* fill = obtain_zeroed<std::int32_t>(mmax);
    bool* counted = obtain_zeroed<bool>(mmax);
    for (std::int32_t i = first; i < nd; ++i) counted[dims[i] - 1] = true;
    bool every_from_second = !counted[0];
    for (std::int32_t m = 2; m <= mmax; ++m) every_from_second = every_from_second && counted[m - 1];
    const bool wide = path != CountingPath::portable && boxes::follow_avx2_available();
    const Classifier how{radii, nf, table.usable() ? &table : nullptr};
    NearSink sink{values, fill, counted, every_from_second, dims[first], mmax, room, bytes,
                  byte_fill, near, nf, wide, &how};
    // With positive radii a maximum of -inf (all differences NaN so far)
    // and any up to the table's lowest value exceed none alike, so the
    // maximum may start there.
    // A pair is followed while it is near under the largest of these radii
    // (the boxes may be those of larger ones): the sink's values stay
    // within the table.
    PlaneView view =
        plane.view(table.usable() ? table.lowest() : -std::numeric_limits<double>::infinity());
    view.r_max = radii[nf - 1];
    // Points with all mmax coordinates: b < complete.
    const std::int64_t complete = static_cast<std::int64_t>(N) - static_cast<std::int64_t>(mmax - 1) * tau;
    plane.for_each_candidate(
        lags, share, pacer,
        [&](std::int64_t a, std::int64_t from, std::int64_t to) {
            std::int64_t walked = 0;
            std::int64_t split = from;
            if (wide) {
                // Boxes list their points ascending: most runs end before
                // the points that lack coordinates.
                split = from == to || view.members[to - 1] < complete
                            ? to
                            : std::lower_bound(view.members + from, view.members + to, complete,
                                               [](std::int32_t v, std::int64_t x) { return v < x; }) -
                                  view.members;
                walked += boxes::follow_avx2(view, a, from, split, sink);
            }
            for (std::int64_t t = split; t < to; ++t) walked += boxes::follow_pair(view, a, t, sink);
            return walked;
        },
        [&](std::int64_t a, std::int64_t b) {
            return follow(view, a, coordinates_of(view, b), [&](std::int32_t m) {
                return y[b + static_cast<std::int64_t>(m - 1) * tau];
            }, sink);
        });
    boxes::finish(sink);
    for (std::int32_t i = first; i < nd; ++i) {
        const std::int64_t M = delay_vector_count(N, tau, dims[i]);
        if (correlation_set_empty(M, w)) continue;
        const std::int64_t P = share.first() ? lag_pair_count(M, lags) : 0;
        const std::int64_t* counts = near + static_cast<std::int64_t>(dims[i] - 1) * nf;
        std::int64_t* row = far + static_cast<std::int64_t>(i) * nr;
        for (std::int32_t q = 0; q < nf; ++q) row[q] += P - counts[q];
    }
    work_free(counted);
    work_free(fill);
    work_free(values);
    work_free(byte_fill);
    work_free(bytes);
    work_free(near);
}

// Points of the plane boxes: those of the smallest listed dimension >= 2
// (the others reach no pair of those dimensions).
std::int64_t plane_points(std::int32_t N, std::int32_t tau, const std::int32_t* dims,
                          std::int32_t nd) {
    for (std::int32_t i = 0; i < nd; ++i)
        if (dims[i] >= 2) {
            const std::int64_t M = delay_vector_count(N, tau, dims[i]);
            return M > 0 ? M : 0;
        }
    return 0;
}

// The work of the box count in units of one pair-coordinate of the bulk lag
// scan: a tested pair costs kVisitCost, each coordinate it is followed
// through kStepCost more (bench_grid_small_radii: on Lorenz x about 6 ns per
// tested pair, 4 coordinates each, against 0.4 ns per pair-coordinate of
// the 256-bit scan).
constexpr double kVisitCost = 6.0;
constexpr double kStepCost = 2.0;

// Points of the plane sampled by its estimate, and the coordinates its
// walks may take in all.
constexpr std::int64_t kSample = 512;
constexpr double kSampleSteps = 4e6;

// The plane's work in the units above, estimated on every pair of kSample
// points evenly spread over the points (all of them when there are fewer):
// the pairs tested (those within the reach of the boxes around a point in
// the leading coordinates) and the coordinates they are followed through,
// scaled to all pairs of the plane with lag at least w. The sampling stops
// once the work reaches `budget` (it returns at least that then).
// one_lead: the line of dimension one, boxed by y[a] alone.
double sampled_work(const double* y, std::int32_t N, std::int32_t tau, std::int64_t points,
                    std::int32_t mmax, double r_max, std::int32_t w, double budget,
                    bool one_lead) {
    const std::int64_t second = one_lead ? 0 : tau;
    PollPacer pacer(1.0, ProgressSpan{0.0, 0.0});  // before the count knows its work
    const LeadRanges ranges = lead_ranges(y, points, second, pacer);
    const std::int32_t most = most_boxes(points);
    // How far apart two tested points lie, on average, on each axis.
    auto reach = [&](double lo, double hi) {
        const Axis axis = make_axis(lo, hi, r_max, most);
        return axis.count == 1 ? std::numeric_limits<double>::infinity()
                               : (kReach + 0.5) * axis.side;
    };
    const double reach0 = reach(ranges.lo0, ranges.hi0);
    const double reach1 =
        one_lead ? std::numeric_limits<double>::infinity() : reach(ranges.lo1, ranges.hi1);
    const std::int64_t n = points < kSample ? points : kSample;
    auto sample = [&](std::int64_t i) { return i * points / n; };
    double pairs = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        // Partners j > i lie at least w later from the first such j on.
        std::int64_t j = i + 1;
        while (j < n && sample(j) - sample(i) < w) ++j;
        pairs += static_cast<double>(n - j);
    }
    if (pairs == 0.0) return 0.0;
    const double scale = static_cast<double>(correlation_pair_count(points, w)) / pairs;
    double work = 0.0;
    double walked = 0.0;
    double sampled = 0.0;  // pairs of the rows done
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t a = sample(i);
        const double row_start = walked;
        for (std::int64_t j = i + 1; j < n; ++j) {
            const std::int64_t b = sample(j);
            if (b - a < w) continue;
            sampled += 1.0;
            // A NaN difference keeps the pair.
            if (std::fabs(y[a] - y[b]) > reach0 || std::fabs(y[a + second] - y[b + second]) > reach1)
                continue;
            work += kVisitCost;
            const std::int64_t available = (N - 1 - b) / tau + 1;
            const std::int64_t last = available < mmax ? available : mmax;
            double largest = -std::numeric_limits<double>::infinity();
            for (std::int64_t m = 0; m < last; ++m) {
                const double d = std::fabs(y[a + m * tau] - y[b + m * tau]);
                largest = d > largest ? d : largest;
                work += kStepCost;
                walked += 1.0;
                if (largest > r_max) break;
            }
        }
        pacer.advance(static_cast<double>(n - i) + (walked - row_start));
        if (work * scale >= budget) return work * scale;
        // Long walks (many dimensions, all near): the rows so far stand for
        // the rest.
        if (walked > kSampleSteps && sampled > 0.0) return work * scale * (pairs / sampled);
    }
    return work * scale;
}

// Far counts by boxes over the pairs whose lag lies in `lags` (first >= 0):
// dimension one by boxes over y[a] alone (sorted values know no lags), the
// others by the plane's boxes.
void count_in_lags(const double* y, std::int32_t N, std::int32_t tau, const std::int32_t* dims,
                   std::int32_t nd, const double* radii, std::int32_t nr, LagRange lags,
                   std::int64_t* far, CountingPath path) {
    const std::int32_t nf = finite_radii(radii, nr);
    if (nf == 0 || lags.first >= N || lags.end <= lags.first) return;
    const auto w = static_cast<std::int32_t>(lags.first);
    const double walks = radius_walks(nf);
    if (dims[0] == 1) {
        const PlaneBoxes line(y, N, tau, N, 1, radii[nf - 1], true);
        PollPacer pacer(plane_units(line.visits(), 1) * walks);
        for (std::int32_t r0 = 0; r0 < nf; r0 += kWalkRadii) {
            const std::int32_t n = nf - r0 < kWalkRadii ? nf - r0 : kWalkRadii;
            const ExceededTable table(radii + r0, n);
            count_plane(line, y, N, tau, dims, 0, 1, radii + r0, n, table, nr, w, lags, Share{},
                        far + r0, pacer, path);
        }
    }
    const std::int32_t first_plane = dims[0] == 1 ? 1 : 0;
    const std::int64_t points = plane_points(N, tau, dims, nd);
    if (first_plane == nd || points == 0) return;
    const PlaneBoxes plane(y, N, tau, points, dims[nd - 1], radii[nf - 1]);
    PollPacer pacer(plane_units(plane.visits(), dims[nd - 1]) * walks);
    for (std::int32_t r0 = 0; r0 < nf; r0 += kWalkRadii) {
        const std::int32_t n = nf - r0 < kWalkRadii ? nf - r0 : kWalkRadii;
        const ExceededTable table(radii + r0, n);
        count_plane(plane, y, N, tau, dims, first_plane, nd, radii + r0, n, table, nr, w, lags,
                    Share{}, far + r0, pacer, path);
    }
}

// Whether counting by boxes the pairs with lag in `lags` (first >= w)
// costs less than the bulk lag scan, for a largest finite radius below
// +inf.
bool boxes_pay(const double* y, std::int32_t N, std::int32_t tau, const std::int32_t* dims,
               std::int32_t nd, const double* radii, std::int32_t nf, std::int32_t w,
               LagRange lags) {
    const std::int32_t mmax = dims[nd - 1];
    // Pairs of the N samples with lag in the range, and the part they are of
    // all pairs with lag at least w.
    const LagRange from_w{w, kEveryLag};
    const double all = static_cast<double>(lag_pair_count(N, from_w));
    const double part = static_cast<double>(lag_pair_count(N, lags));
    if (part == 0.0) return false;
    const double bulk = part * static_cast<double>(mmax);
    const bool whole = lags.first == w && lags.end == kEveryLag;
    double cost = 0.0;
    if (dims[0] == 1 && whole) {
        const double n = static_cast<double>(N);
        const double window = static_cast<double>(w < N ? w : N);
        cost += n * (std::log2(n) + static_cast<double>(nf) + window);
    }
    if (cost >= bulk) return false;
    if (nf == 0) return true;
    // A range's share of the work is taken to be its share of the pairs.
    const double share = part / all;
    // Each walk of the candidates counts kWalkRadii radii at most.
    const double walks = radius_walks(nf);
    if (dims[0] == 1 && !whole)
        cost += share * walks *
                sampled_work(y, N, tau, N, 1, radii[nf - 1], w, (bulk - cost) / (share * walks),
                             true);
    const std::int64_t points = plane_points(N, tau, dims, nd);
    if (cost >= bulk || points == 0) return cost < bulk;
    cost += share * walks *
            sampled_work(y, N, tau, points, mmax, radii[nf - 1], w, (bulk - cost) / (share * walks),
                         false);
    return cost < bulk;
}

// The block of a whole call's box count: a header, the plane's storage,
// then the sorted samples of dimension one.
constexpr std::int64_t kBlockMark = 0x7068626f78657331;

struct BlockHeader {
    std::int64_t mark = kBlockMark;
    std::int64_t N = 0, tau = 0, w = 0, nd = 0, nf = 0;
    double r_max = 0.0;     // the largest finite radius
    std::int64_t line = 0;  // 1: dimension one is counted on the sorted samples
    std::int64_t finite = 0, nan = 0, plus = 0, minus = 0;
    std::int64_t plane = 0;  // 1: the listed dimensions >= 2 are counted by boxes
    PlaneShape shape;
};

bool same_axis(const Axis& a, const Axis& b) {
    return a.lo == b.lo && a.side == b.side && a.count == b.count;
}

bool same_header(const BlockHeader& a, const BlockHeader& b) {
    const PlaneShape& s = a.shape;
    const PlaneShape& t = b.shape;
    return a.mark == b.mark && a.N == b.N && a.tau == b.tau && a.w == b.w && a.nd == b.nd &&
           a.nf == b.nf && a.r_max == b.r_max && a.line == b.line && a.finite == b.finite &&
           a.nan == b.nan && a.plus == b.plus && a.minus == b.minus && a.plane == b.plane &&
           s.points == t.points && s.mmax == t.mmax && s.kept == t.kept && s.r_max == t.r_max &&
           s.one_lead == t.one_lead && s.wild == t.wild && same_axis(s.axis0, t.axis0) &&
           same_axis(s.axis1, t.axis1) && s.boxes == t.boxes && s.slots == t.slots;
}

// The header the arguments give (nf > 0 needs a largest finite radius
// below +inf).
BlockHeader block_header(const double* y, std::int32_t N, std::int32_t tau,
                         const std::int32_t* dims, std::int32_t nd, const double* radii,
                         std::int32_t nr, std::int32_t w) {
    BlockHeader h;
    h.N = N;
    h.tau = tau;
    h.w = w;
    h.nd = nd;
    h.nf = finite_radii(radii, nr);
    if (h.nf == 0) return h;
    h.r_max = radii[h.nf - 1];
    if (dims[0] == 1 && !correlation_set_empty(N, w)) {
        const SortedSamples kinds = sample_kinds(y, N);
        h.line = 1;
        h.finite = kinds.finite;
        h.nan = kinds.nan;
        h.plus = kinds.plus;
        h.minus = kinds.minus;
    }
    const std::int64_t points = plane_points(N, tau, dims, nd);
    if ((dims[0] == 1 ? 1 : 0) < nd && points > 0) {
        h.plane = 1;
        h.shape = plane_shape(y, tau, points, dims[nd - 1], h.r_max, false);
    }
    return h;
}

constexpr std::int64_t kHeaderBytes = (static_cast<std::int64_t>(sizeof(BlockHeader)) + 63) / 64 * 64;

// Byte offsets of the plane's five arrays and of the sorted samples, and
// the block's length.
struct BlockLayout {
    std::int64_t offset[6];
    std::int64_t bytes;
};

BlockLayout block_layout(const BlockHeader& h) {
    BlockLayout layout{};
    std::int64_t sizes[6] = {0, 0, 0, 0, 0, 0};
    if (h.plane) plane_storage_bytes(h.shape, sizes);
    sizes[5] = h.line ? h.finite * 8 : 0;
    std::int64_t at = kHeaderBytes;
    for (int e = 0; e < 6; ++e) {
        layout.offset[e] = at;
        at += sizes[e];
    }
    layout.bytes = at;
    return layout;
}

template <typename T, typename Byte>
T* at_offset(Byte* block, std::int64_t offset) {
    return reinterpret_cast<T*>(block + offset);
}

PlaneStorage storage_in(unsigned char* block, const BlockLayout& layout) {
    return PlaneStorage{at_offset<std::int64_t>(block, layout.offset[0]),
                        at_offset<double>(block, layout.offset[1]),
                        at_offset<std::int64_t>(block, layout.offset[2]),
                        at_offset<std::int32_t>(block, layout.offset[3]),
                        at_offset<double>(block, layout.offset[4])};
}

// Whether the plane's arrays in a block can be read by the counting
// without reading outside the block or the series: offsets ascending to
// the boxed points, members ascending in each box and below the points,
// the wild points ascending, the pairs tested ascending and finite.
bool plane_storage_sound(const PlaneShape& shape, const PlaneStorage& s) {
    if (s.start[0] != 0 || s.start[shape.boxes] != shape.points - shape.wild ||
        shape.points - shape.wild > shape.slots || s.work[0] != 0.0)
        return false;
    for (std::int64_t b = 0; b < shape.boxes; ++b) {
        if (s.start[b + 1] < s.start[b] || !(s.work[b + 1] >= s.work[b]) ||
            !(s.work[b + 1] < std::numeric_limits<double>::infinity()))
            return false;
        for (std::int64_t t = s.start[b]; t < s.start[b + 1]; ++t) {
            const std::int32_t v = s.members[t];
            if (v < 0 || v >= shape.points || (t > s.start[b] && v <= s.members[t - 1]))
                return false;
        }
    }
    for (std::int64_t e = 0; e < shape.wild; ++e)
        if (s.wild[e] < 0 || s.wild[e] >= shape.points || (e > 0 && s.wild[e] <= s.wild[e - 1]))
            return false;
    return true;
}

}  // namespace

std::int64_t box_block_bytes(const double* y, std::int32_t N, std::int32_t tau,
                             const std::int32_t* dims, std::int32_t nd, const double* radii,
                             std::int32_t nr, std::int32_t w) {
    return block_layout(block_header(y, N, tau, dims, nd, radii, nr, w)).bytes;
}

void build_box_block(void* block, const double* y, std::int32_t N, std::int32_t tau,
                     const std::int32_t* dims, std::int32_t nd, const double* radii,
                     std::int32_t nr, std::int32_t w) {
    const BlockHeader h = block_header(y, N, tau, dims, nd, radii, nr, w);
    const BlockLayout layout = block_layout(h);
    auto* bytes = static_cast<unsigned char*>(block);
    std::memset(bytes, 0, static_cast<std::size_t>(kHeaderBytes));
    std::memcpy(bytes, &h, sizeof h);
    if (h.plane) const PlaneBoxes boxed(y, N, tau, h.shape, storage_in(bytes, layout), true);
    if (h.line) {
        SortedSamples samples{at_offset<double>(bytes, layout.offset[5]), h.finite, h.nan,
                              h.plus, h.minus};
        PollPacer pacer(1.0, ProgressSpan{0.0, 0.0});  // as in the boxing
        sort_samples(y, N, samples, pacer);
    }
}

bool box_block_matches(const void* block, std::int64_t bytes, const double* y, std::int32_t N,
                       std::int32_t tau, const std::int32_t* dims, std::int32_t nd,
                       const double* radii, std::int32_t nr, std::int32_t w) {
    if (block == nullptr || bytes < kHeaderBytes) return false;
    BlockHeader stored;
    std::memcpy(&stored, block, sizeof stored);
    const BlockHeader h = block_header(y, N, tau, dims, nd, radii, nr, w);
    if (!same_header(stored, h)) return false;
    const BlockLayout layout = block_layout(h);
    if (layout.bytes != bytes) return false;
    auto* base = const_cast<unsigned char*>(static_cast<const unsigned char*>(block));
    return !h.plane || plane_storage_sound(h.shape, storage_in(base, layout));
}

void far_pair_counts_of_box_share(const void* block, const double* y, std::int32_t N,
                                  std::int32_t tau, const std::int32_t* dims, std::int32_t nd,
                                  const double* radii, std::int32_t nr, std::int32_t w,
                                  std::int32_t share, std::int32_t shares, std::int64_t* far,
                                  ProgressSpan progress, CountingPath path) {
    far_pair_counts_of_box_shares(block, y, N, tau, dims, nd, radii, nr, w, share, share + 1,
                                  shares, far, progress, path);
}

void far_pair_counts_of_box_shares(const void* block, const double* y, std::int32_t N,
                                   std::int32_t tau, const std::int32_t* dims, std::int32_t nd,
                                   const double* radii, std::int32_t nr, std::int32_t w,
                                   std::int32_t first, std::int32_t end, std::int32_t shares,
                                   std::int64_t* far, ProgressSpan progress, CountingPath path) {
    BlockHeader h;
    std::memcpy(&h, block, sizeof h);
    const std::int32_t nf = finite_radii(radii, nr);
    // A NaN radius is exceeded by no difference: its far counts stay 0.
    if (nf == 0 || shares < 1 || first < 0 || end <= first || end > shares) return;
    const BlockLayout layout = block_layout(h);
    auto* base = const_cast<unsigned char*>(static_cast<const unsigned char*>(block));
    const Share part{first, end, shares};
    const double taken = static_cast<double>(end - first) / shares;
    // Units: the runs and the window of dimension one, and the plane's
    // tests, searches and walks, this share's part of each walk.
    const double walks = radius_walks(nf);
    const double window = static_cast<double>(w < N ? w : N);
    double units = h.line ? static_cast<double>(N) * (nf + window * walks) * taken : 0.0;
    if (h.plane) {
        const PlaneBoxes plane(y, N, tau, h.shape, storage_in(base, layout), false);
        units += plane_units(plane.visits() * taken, dims[nd - 1]) * walks;
    }
    PollPacer pacer(units, progress);
    for (std::int32_t r0 = 0; r0 < nf; r0 += kWalkRadii) {
        const std::int32_t n = nf - r0 < kWalkRadii ? nf - r0 : kWalkRadii;
        const ExceededTable table(radii + r0, n);
        if (h.line) {
            const SortedSamples samples{at_offset<double>(base, layout.offset[5]), h.finite,
                                        h.nan, h.plus, h.minus};
            std::int64_t* near = obtain<std::int64_t>(n);
            near_counts_dimension_one(y, N, samples, radii + r0, n, table, w, part, near, pacer);
            const std::int64_t P = part.first() ? correlation_pair_count(N, w) : 0;
            for (std::int32_t q = 0; q < n; ++q) far[r0 + q] += P - near[q];
            work_free(near);
        }
        if (h.plane) {
            const PlaneBoxes plane(y, N, tau, h.shape, storage_in(base, layout), false);
            count_plane(plane, y, N, tau, dims, dims[0] == 1 ? 1 : 0, nd, radii + r0, n, table,
                        nr, w, LagRange{w, kEveryLag}, part, far + r0, pacer, path);
        }
    }
}

void far_pair_counts_by_boxes(const double* y, std::int32_t N, std::int32_t tau,
                              const std::int32_t* dims, std::int32_t nd, const double* radii,
                              std::int32_t nr, std::int32_t w, std::int64_t* far,
                              CountingPath path) {
    const std::int64_t bytes = box_block_bytes(y, N, tau, dims, nd, radii, nr, w);
    void* block = work_malloc(static_cast<std::size_t>(bytes));
    build_box_block(block, y, N, tau, dims, nd, radii, nr, w);
    far_pair_counts_of_box_share(block, y, N, tau, dims, nd, radii, nr, w, 0, 1, far,
                                 ProgressSpan{}, path);
    work_free(block);
}

void far_pair_counts_by_boxes_in_lags(const double* y, std::int32_t N, std::int32_t tau,
                                      const std::int32_t* dims, std::int32_t nd,
                                      const double* radii, std::int32_t nr, LagRange lags,
                                      std::int64_t* far, CountingPath path) {
    if (lags.first < 0) lags.first = 0;
    count_in_lags(y, N, tau, dims, nd, radii, nr, lags, far, path);
}

bool boxes_pay_for(const double* y, std::int32_t N, std::int32_t tau, const std::int32_t* dims,
                   std::int32_t nd, const double* radii, std::int32_t nr, std::int32_t w) {
    if (tau < 1 || nd < 1 || nr < 1 || N < 2) return false;
    const std::int32_t nf = finite_radii(radii, nr);
    if (nf > 0 && !(radii[nf - 1] < std::numeric_limits<double>::infinity())) return false;
    return boxes_pay(y, N, tau, dims, nd, radii, nf, w, LagRange{w, kEveryLag});
}

bool boxes_pay_for_lags(const double* y, std::int32_t N, std::int32_t tau,
                        const std::int32_t* dims, std::int32_t nd, const double* radii,
                        std::int32_t nr, std::int32_t w, LagRange lags) {
    if (tau < 1 || nd < 1 || nr < 1 || N < 2) return false;
    const std::int32_t nf = finite_radii(radii, nr);
    if (nf > 0 && !(radii[nf - 1] < std::numeric_limits<double>::infinity())) return false;
    if (lags.first < w) lags.first = w;
    return boxes_pay(y, N, tau, dims, nd, radii, nf, w, lags);
}

}  // namespace phasekit
