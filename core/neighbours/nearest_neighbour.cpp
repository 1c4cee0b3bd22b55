#include "neighbours/nearest_neighbour.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "common/poll_pacer.h"
#include "common/workspace.h"

namespace phasekit {
namespace {

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeafSize = 8;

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

    // The nodes over [lo, hi) down to `levels` levels below it (all of
    // them when levels < 0). Indices are those of the arrays, so a subtree
    // built in arrays that start at its first entry is the same subtree.
    void build(std::int32_t lo, std::int32_t hi, std::int32_t levels, PollPacer& pacer) {
        if (hi - lo <= kLeafSize || levels == 0) return;
        pacer.advance(static_cast<double>(hi - lo) * (d + 2));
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
        build(lo, mid, levels - 1, pacer);
        build(mid, hi, levels - 1, pacer);
    }
};

// The nodes `levels` levels below [lo, hi), or the leaves above them, in
// index order: their first indices, then `hi`, appended to cuts.
void append_cuts(std::int32_t* cuts, std::int32_t& count, std::int32_t lo, std::int32_t hi,
                 std::int32_t levels) {
    if (hi - lo <= kLeafSize || levels == 0) {
        cuts[count++] = lo;
        return;
    }
    const std::int32_t mid = lo + (hi - lo) / 2;
    append_cuts(cuts, count, lo, mid, levels - 1);
    append_cuts(cuts, count, mid, hi, levels - 1);
}

struct Query {
    const Tree& tree;
    std::int32_t i;
    std::int32_t w;
    double best_distance = std::numeric_limits<double>::infinity();
    std::int32_t best = kNone;  // above every candidate: a tie at +Inf is taken
    std::int64_t visited = 0;
    std::int64_t nodes = 0;  // nodes entered, leaves included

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
        ++nodes;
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

// Whether no point has a neighbour, known without the search (which would
// visit every pair): a window as long as the candidates leaves no pair,
// and a constant stretch puts every pair at distance 0.
bool no_neighbour_anywhere(const double* x, std::int32_t points, std::int32_t tau,
                           std::int32_t d, std::int32_t w) {
    const std::int64_t used = points + static_cast<std::int64_t>(d - 1) * tau;
    std::int64_t differing = 1;
    while (differing < used && x[differing] == x[0]) ++differing;
    return w >= points || differing == used;
}

}  // namespace

void neighbour_tree_top(std::int32_t* order, std::int32_t* axis, double* split, const double* x,
                        std::int32_t points, std::int32_t tau, std::int32_t d,
                        std::int32_t levels, double progress_from) {
    if (points <= 0) return;
    for (std::int32_t j = 0; j < points; ++j) order[j] = j;
    if (levels <= 0) return;
    Tree tree{x, order, axis, split, tau, d};
    PollPacer pacer(1.0, {progress_from, 0.0});
    tree.build(0, points, levels, pacer);
}

std::int64_t neighbour_subtree_cuts_length(std::int32_t points, std::int32_t levels) {
    if (points <= 0) return 1;
    std::int64_t most = points / (kLeafSize / 2) + 1;
    if (levels < 30) most = std::min<std::int64_t>(most, std::int64_t{1} << std::max(levels, 0));
    return std::min<std::int64_t>(most, points) + 1;
}

std::int32_t neighbour_subtree_cuts(std::int32_t* cuts, std::int32_t points,
                                    std::int32_t levels) {
    std::int32_t count = 0;
    if (points > 0) append_cuts(cuts, count, 0, points, levels < 0 ? 0 : levels);
    cuts[count] = points > 0 ? points : 0;
    return count;
}

void neighbour_tree_below(std::int32_t* order_part, std::int32_t* axis_part,
                          double* split_part, const double* x, std::int32_t points,
                          std::int32_t tau, std::int32_t d, std::int32_t levels,
                          std::int32_t first, std::int32_t end, std::int32_t depth,
                          double progress_from) {
    if (points <= 0 || end <= first) return;
    if (levels < 0) levels = 0;
    auto* cuts = static_cast<std::int32_t*>(work_malloc(
        static_cast<std::size_t>(neighbour_subtree_cuts_length(points, levels)) *
        sizeof(std::int32_t)));
    const std::int32_t subtrees = neighbour_subtree_cuts(cuts, points, levels);
    Tree tree{x, order_part, axis_part, split_part, tau, d};
    PollPacer pacer(1.0, {progress_from, 0.0});
    for (std::int32_t s = 0; s < subtrees; ++s) {
        if (cuts[s] < first || cuts[s + 1] > end) continue;
        tree.build(cuts[s] - first, cuts[s + 1] - first, depth < 0 ? -1 : depth, pacer);
    }
    work_free(cuts);
}

namespace {

// Clamps [first, end) to the points; true when no search is needed: no
// point is left, or no point has a neighbour anywhere (each answer -1,
// written).
bool answered_without_a_search(std::int32_t* neighbour, const double* x, std::int32_t points,
                               std::int32_t tau, std::int32_t d, std::int32_t w,
                               std::int32_t& first, std::int32_t& end) {
    if (first < 0) first = 0;
    if (end > points) end = points;
    if (points <= 0 || end <= first) return true;
    if (!no_neighbour_anywhere(x, points, tau, d, w)) return false;
    for (std::int32_t i = first; i < end; ++i) neighbour[i - first] = -1;
    return true;
}

}  // namespace

void nearest_neighbours_in_tree(std::int32_t* neighbour, const std::int32_t* order,
                                const std::int32_t* axis, const double* split, const double* x,
                                std::int32_t points, std::int32_t tau, std::int32_t d,
                                std::int32_t w, std::int32_t first, std::int32_t end,
                                double progress_from, double progress_width) {
    if (answered_without_a_search(neighbour, x, points, tau, d, w, first, end)) return;
    // The search only reads the tree.
    const Tree tree{x, const_cast<std::int32_t*>(order), const_cast<std::int32_t*>(axis),
                    const_cast<double*>(split), tau, d};
    // A query's cost shows only as it runs: the polls follow the nodes
    // entered (8 units each: a step down the tree, most often a cache miss)
    // and the candidates visited (d + 2 units each: d coordinates, the
    // window, the comparison), the progress the queries answered.
    PollPacer pacer(static_cast<double>(end - first), {progress_from, progress_width});
    for (std::int32_t i = first; i < end; ++i) {
        Query query{tree, i, w};
        query.search(0, points, 0.0);
        neighbour[i - first] = query.best == kNone ? -1 : query.best;
        const double units = static_cast<double>(query.nodes) * 8.0 +
                            static_cast<double>(query.visited) * (d + 2);
        pacer.advance_steps(units, i - first + 1.0);
    }
}

void nearest_neighbours(std::int32_t* neighbour, const double* x, std::int32_t points,
                        std::int32_t tau, std::int32_t d, std::int32_t w, double progress_from,
                        double progress_width) {
    nearest_neighbours_of(neighbour, x, points, tau, d, w, 0, points, progress_from,
                          progress_width);
}

void nearest_neighbours_of(std::int32_t* neighbour, const double* x, std::int32_t points,
                           std::int32_t tau, std::int32_t d, std::int32_t w, std::int32_t first,
                           std::int32_t end, double progress_from, double progress_width) {
    if (answered_without_a_search(neighbour, x, points, tau, d, w, first, end)) return;
    const std::size_t count = static_cast<std::size_t>(points);
    auto* order = static_cast<std::int32_t*>(work_malloc(count * sizeof(std::int32_t)));
    auto* axis = static_cast<std::int32_t*>(work_malloc(count * sizeof(std::int32_t)));
    auto* split = static_cast<double*>(work_malloc(count * sizeof(double)));
    neighbour_tree_top(order, axis, split, x, points, tau, d, 0, progress_from);
    neighbour_tree_below(order, axis, split, x, points, tau, d, 0, 0, points, -1, progress_from);
    nearest_neighbours_in_tree(neighbour, order, axis, split, x, points, tau, d, w, first, end,
                               progress_from, progress_width);
    work_free(split);
    work_free(axis);
    work_free(order);
}

}  // namespace phasekit
