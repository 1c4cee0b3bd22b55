#include "neighbours/nearest_neighbour.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "common/workspace.h"

namespace phasekit {
namespace {

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeafSize = 8;
// Candidates visited between two polls of the host (a fraction of a
// millisecond of work).
constexpr std::int64_t kVisitsPerPoll = std::int64_t{1} << 18;

// A k-d tree held implicitly in one permutation of the candidates: the node
// over [lo, hi) with hi - lo > kLeafSize splits at mid = lo + (hi - lo) / 2 on
// coordinate axis[mid] at the value split[mid]; [lo, mid) hold values <= it
// and [mid, hi) values >= it.
struct Tree {
    const double* x;
    std::int32_t* order;
    std::int32_t* axis;
    double* split;
    std::int32_t tau;
    std::int32_t d;

    double coordinate(std::int32_t point, std::int32_t c) const {
        return x[point + static_cast<std::int64_t>(c) * tau];
    }

    void build(std::int32_t lo, std::int32_t hi) {
        if (hi - lo <= kLeafSize) return;
        // Split on the coordinate of widest spread in this node.
        std::int32_t widest = 0;
        double widest_spread = -1.0;
        for (std::int32_t c = 0; c < d; ++c) {
            double low = coordinate(order[lo], c);
            double high = low;
            for (std::int32_t p = lo + 1; p < hi; ++p) {
                const double v = coordinate(order[p], c);
                if (v < low) low = v;
                if (v > high) high = v;
            }
            if (high - low > widest_spread) {
                widest_spread = high - low;
                widest = c;
            }
        }
        const std::int32_t mid = lo + (hi - lo) / 2;
        std::nth_element(order + lo, order + mid, order + hi,
                         [this, widest](std::int32_t a, std::int32_t b) {
                             return coordinate(a, widest) < coordinate(b, widest);
                         });
        axis[mid] = widest;
        split[mid] = coordinate(order[mid], widest);
        build(lo, mid);
        build(mid, hi);
    }
};

struct Query {
    const Tree& tree;
    std::int32_t i;
    std::int32_t w;
    double best_distance = std::numeric_limits<double>::infinity();
    std::int32_t best = kNone;  // above every candidate: a tie at +Inf is taken
    std::int64_t visited = 0;

    void offer(std::int32_t j) {
        const std::int64_t separation = static_cast<std::int64_t>(i) - j;
        if (separation < w && -separation < w) return;
        const double* x = tree.x;
        double distance = 0.0;
        for (std::int64_t c = 0; c < tree.d; ++c) {
            const double difference = std::fabs(x[i + c * tree.tau] - x[j + c * tree.tau]);
            if (difference > distance) {
                distance = difference;
                if (distance > best_distance) return;  // cannot win, nor tie
            }
        }
        if (distance > 0.0 &&
            (distance < best_distance || (distance == best_distance && j < best))) {
            best_distance = distance;
            best = j;
        }
    }

    // `bound` is at most the distance from i to any point of the node: the
    // largest gap to a splitting value crossed on the way down. A gap is
    // the rounded difference to the split value, and rounding keeps order,
    // so no point beyond a split is nearer in that coordinate than the gap.
    void search(std::int32_t lo, std::int32_t hi, double bound) {
        if (bound > best_distance) return;
        if (hi - lo <= kLeafSize) {
            for (std::int32_t p = lo; p < hi; ++p) offer(tree.order[p]);
            visited += hi - lo;
            return;
        }
        const std::int32_t mid = lo + (hi - lo) / 2;
        const std::int32_t c = tree.axis[mid];
        const double own = tree.coordinate(i, c);
        const double split = tree.split[mid];
        const double gap = std::fabs(own - split);
        const double far_bound = gap > bound ? gap : bound;
        if (own < split) {
            search(lo, mid, bound);
            search(mid, hi, far_bound);
        } else {
            search(mid, hi, bound);
            search(lo, mid, far_bound);
        }
    }
};

}  // namespace

void nearest_neighbours(std::int32_t* neighbour, const double* x, std::int32_t points,
                        std::int32_t tau, std::int32_t d, std::int32_t w, double progress_from,
                        double progress_width) {
    if (points <= 0) return;
    // A window as long as the candidates leaves no pair, and a constant
    // stretch puts every pair at distance 0: no neighbour anywhere, found
    // without the search (which would visit every pair).
    const std::int64_t used = points + static_cast<std::int64_t>(d - 1) * tau;
    std::int64_t differing = 1;
    while (differing < used && x[differing] == x[0]) ++differing;
    if (w >= points || differing == used) {
        for (std::int32_t i = 0; i < points; ++i) neighbour[i] = -1;
        return;
    }
    const std::size_t count = static_cast<std::size_t>(points);
    auto* order = static_cast<std::int32_t*>(work_malloc(count * sizeof(std::int32_t)));
    auto* axis = static_cast<std::int32_t*>(work_malloc(count * sizeof(std::int32_t)));
    auto* split = static_cast<double*>(work_malloc(count * sizeof(double)));
    for (std::int32_t j = 0; j < points; ++j) order[j] = j;
    Tree tree{x, order, axis, split, tau, d};
    tree.build(0, points);

    std::int64_t visited_since_poll = 0;
    for (std::int32_t i = 0; i < points; ++i) {
        Query query{tree, i, w};
        query.search(0, points, 0.0);
        neighbour[i] = query.best == kNone ? -1 : query.best;
        visited_since_poll += query.visited;
        if (visited_since_poll >= kVisitsPerPoll) {
            visited_since_poll = 0;
            work_poll(progress_from + progress_width * ((i + 1.0) / points));
        }
    }

    work_free(split);
    work_free(axis);
    work_free(order);
}

}  // namespace phasekit
