// The nearest-neighbour calls in parts: false_neighbour_scan and
// lyapunov_divergence split into stages of parts that any thread or
// machine may compute, merged into one state, with the whole call's bits.
//
// The split is the whole call's own steps cut finer. A search (the nearest
// neighbours of `points` delay vectors of dimension d, nearest_neighbour.h)
// has its tree built, then its queries answered, and the call is finished
// from the lists; false_neighbour_scan has one search for each dimension
// d = 1 ... mmax+1 with points (M_d = n - d*tau > 0), lyapunov_divergence
// one (its P points in dimension m, when P > 0). The stages:
//
//   tree stages 0 ... L   level l of every search that has it: each node
//                         of that level built one level deep (stage 0 also
//                         lays out the order), or at the search's last
//                         level its subtrees all the way down. A search is
//                         given round(parts * points / all points) parts,
//                         at least 1 and at most points / 64, and
//                         ceil(log2) of them levels.
//   the query stage       the lists of all searches, laid side by side, in
//                         min(4 * parts, max(1, list / 16)) ranges of about
//                         equal length (a query costs about the same in
//                         every search).
//   the finishing stage   the results in min(parts, results) ranges of
//                         about equal length: each of E1, E2 a ratio of two
//                         dimensions' own sums, each step k of the
//                         divergence a sum of its own, over the whole list
//                         in index order.
//
// Trees built in parts are the tree built whole, node for node; every
// neighbour is an index of its own; so the merged state finishes with the
// whole call's bits for every number of parts. With parts = 1 each tree is
// built whole by one part and the call finished by one part, as the whole
// call does it (which holds one search's tree at a time, the split all).
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"

namespace phasekit {

enum class NeighbourCall : std::int32_t { false_neighbour_scan, lyapunov_divergence };

// The whole call and the parts of about equal work asked for (at least 1).
// dimension is mmax for false_neighbour_scan and m for
// lyapunov_divergence; K is the divergence's own. The arguments are those
// of the whole call, within its domains.
struct NeighbourSplit {
    NeighbourCall call;
    std::int32_t n;
    std::int32_t tau;
    std::int32_t dimension;
    std::int32_t w;
    std::int32_t K;
    std::int32_t parts;
};

// The state the stages merge into: the searches' trees (order, axis,
// split) and neighbour lists, laid side by side, `neighbour_split_list_length`
// entries each (the searches' points); and the call's two results (E1 and
// E2, or y and count), `neighbour_split_result_length` entries each.
struct NeighbourState {
    std::int32_t* order;
    std::int32_t* axis;
    double* split;
    std::int32_t* neighbours;
    double* first_result;
    double* second_result;
};

std::int64_t neighbour_split_list_length(const NeighbourSplit& split);
std::int64_t neighbour_split_result_length(const NeighbourSplit& split);

std::int32_t neighbour_split_stages(const NeighbourSplit& split);
std::int64_t neighbour_split_parts(const NeighbourSplit& split, std::int32_t stage);

// The share of the call's progress a stage covers (the stages' spans lie
// one after another and cover [0, 1]).
ProgressSpan neighbour_split_span(const NeighbourSplit& split, std::int32_t stage);

enum class NeighbourStage : std::int32_t { tree, queries, finish };

// Part `part` of `stage` (both within their ranges): the entries
// [first, end) of the state it writes, of the trees, the lists or the
// results by its stage. A tree part also names its search and node.
struct NeighbourPart {
    NeighbourStage stage;
    std::int64_t first;
    std::int64_t end;
    std::int32_t search;  // tree parts: the search, its level and depth
    std::int32_t level;
    std::int32_t depth;
};

NeighbourPart neighbour_split_part(const NeighbourSplit& split, std::int32_t stage,
                                   std::int64_t part);

// Whether every index of the state that the part follows is one it may
// follow (a tree's order entries points of its search, its axes
// coordinates, a list's entries -1 or candidates of its search), so that
// the part reads nothing outside the series, whatever it was sent.
bool neighbour_split_readable(const NeighbourSplit& split, const NeighbourPart& part,
                              const NeighbourState& state);

// The part's share: its end - first entries of the arrays of its stage
// (order, axis and split; neighbours; the two results) in `share`, from
// the state the stages before it merged (read only, so that the parts of
// a stage may share it). The host is polled with the part's own progress.
void neighbour_split_compute(const double* x, const NeighbourSplit& split,
                             const NeighbourPart& part, const NeighbourState& state,
                             const NeighbourState& share);

// The share laid into the state at its entries.
void neighbour_split_merge(const NeighbourPart& part, const NeighbourState& share,
                           const NeighbourState& state);

}  // namespace phasekit
