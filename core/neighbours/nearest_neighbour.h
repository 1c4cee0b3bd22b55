// Exact nearest neighbours of delay vectors in the maximum norm.
#pragma once

#include <cmath>
#include <cstdint>

namespace phasekit {

// D_d(i, j) = max over c = 0 ... d-1 of |x[i + c*tau] - x[j + c*tau]|, the
// distance of the delay vectors v_i(d) and v_j(d) (the maximum is exact, so
// the order of the coordinates does not matter). Indices are 64-bit.
inline double delay_distance(const double* x, std::int64_t i, std::int64_t j,
                             std::int32_t tau, std::int32_t d) {
    double largest = 0.0;
    for (std::int64_t c = 0; c < d; ++c) {
        const double difference = std::fabs(x[i + c * tau] - x[j + c * tau]);
        if (difference > largest) largest = difference;
    }
    return largest;
}

// D_d(i, j) as the definitions form it (nearest_neighbour_definition.cpp),
// written apart from the fast routines' delay_distance.
double delay_distance_definition(const double* x, std::int64_t i, std::int64_t j,
                                 std::int32_t tau, std::int32_t d);

// The nearest neighbour of point i among the candidates j = 0 ... points-1:
// the j with |i - j| >= w and D_d(i, j) > 0 that gives the smallest
// D_d(i, j), the smallest such j among equal distances; -1 when there is
// none. Every candidate is visited (the defining computation).
std::int32_t nearest_neighbour_definition(const double* x, std::int32_t points,
                                          std::int32_t tau, std::int32_t d,
                                          std::int32_t w, std::int32_t i);

// neighbour[i] = nearest_neighbour_definition(x, points, tau, d, w, i) for
// i = 0 ... points-1, bit for bit, found with a k-d tree over the delay
// vectors (median splits on the coordinate of widest spread). A subtree is
// left out only when the largest gap to a splitting value crossed to reach
// it exceeds the best distance so far; the gaps are rounded differences,
// which never exceed the coordinate differences of the points beyond the
// split, so every candidate at or below the final distance is visited and
// the tie rule holds. Working memory: 16 bytes per point. A constant
// stretch, or a window w >= points, is answered at once (no neighbour
// anywhere); otherwise the search
// degenerates towards every pair when the points do not separate (many
// repeated vectors, noise in many dimensions).
// The host is polled between queries through a PollPacer (by the nodes and
// candidates visited), with the call's progress
// placed in [progress_from, progress_from + progress_width] by the share of
// queries answered.
void nearest_neighbours(std::int32_t* neighbour, const double* x, std::int32_t points,
                        std::int32_t tau, std::int32_t d, std::int32_t w,
                        double progress_from = 0.0, double progress_width = 1.0);

// The search tree of nearest_neighbours in parts, so that one tree serves
// queries from many threads or machines. The tree over the candidates
// 0 ... points-1 is held in three arrays of `points` entries (order, axis,
// split). neighbour_tree_top fills order and builds the nodes of the top
// `levels` levels (none for levels <= 0); below them lie the subtrees
// whose index ranges neighbour_subtree_cuts gives; neighbour_tree_below
// builds those within [first, end) (two of the cuts), `depth` levels deep
// (all the way when depth < 0), in arrays holding the tree's entries
// first ... end-1, starting from those built above them. Parts over any
// grouping of the subtrees, laid side by side, give the tree that
// nearest_neighbours builds whole (levels = 0 and one part); so do the
// top levels built one level at a time (levels = k, depth = 1, for
// k = 0, 1, ...), whose nodes can be built apart too. The host is polled
// while building, with the progress left at progress_from.
void neighbour_tree_top(std::int32_t* order, std::int32_t* axis, double* split, const double* x,
                        std::int32_t points, std::int32_t tau, std::int32_t d,
                        std::int32_t levels, double progress_from = 0.0);

// cuts[0] = 0 < cuts[1] < ... < cuts[s] = points, the ranges of the s
// subtrees below the top `levels` levels (a leaf above them stands as a
// subtree); returns s, at most min(points, 2^levels). cuts holds s + 1
// entries.
std::int32_t neighbour_subtree_cuts(std::int32_t* cuts, std::int32_t points,
                                    std::int32_t levels);
// Entries enough for the cuts of neighbour_subtree_cuts(points, levels):
// one more than the most subtrees (at most 2^levels, and at most one for
// every four points, the fewest a leaf split from more than eight holds).
std::int64_t neighbour_subtree_cuts_length(std::int32_t points, std::int32_t levels);

void neighbour_tree_below(std::int32_t* order_part, std::int32_t* axis_part,
                          double* split_part, const double* x, std::int32_t points,
                          std::int32_t tau, std::int32_t d, std::int32_t levels,
                          std::int32_t first, std::int32_t end, std::int32_t depth = -1,
                          double progress_from = 0.0);

// nearest_neighbours_of over a tree built as above (only read, so any
// number of threads may share it).
void nearest_neighbours_in_tree(std::int32_t* neighbour, const std::int32_t* order,
                                const std::int32_t* axis, const double* split, const double* x,
                                std::int32_t points, std::int32_t tau, std::int32_t d,
                                std::int32_t w, std::int32_t first, std::int32_t end,
                                double progress_from = 0.0, double progress_width = 1.0);

// One part of nearest_neighbours: the neighbours of the points
// first <= i < end (within 0 ... points-1) into neighbour[i - first], among
// all the candidates. Each point's neighbour is an index of its own, so
// parts over any split of the points, laid side by side, are the whole
// result; the sums the neighbour calls form from them then run in index
// order over the whole list.
void nearest_neighbours_of(std::int32_t* neighbour, const double* x, std::int32_t points,
                           std::int32_t tau, std::int32_t d, std::int32_t w, std::int32_t first,
                           std::int32_t end, double progress_from = 0.0,
                           double progress_width = 1.0);

}  // namespace phasekit
