/*
 * Cuts a nearest-neighbour call into numbered stages of parts, then computes and merges those
 * parts. The layout functions derive everything from the NeighbourSplit alone, so each caller with
 * the same split gets the same ranges and no plan has to be passed around. A part is described by
 * neighbour_split_part, can be checked against the merged state by neighbour_split_readable, is
 * computed into a share of its own and is copied into the state by neighbour_split_merge. All
 * parts of a stage must be merged before the next stage computes, because it reads their entries.
 */
#include "neighbours/neighbour_split.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "common/workspace.h"
#include "neighbours/false_neighbour_scan.h"
#include "neighbours/lyapunov_divergence.h"
#include "neighbours/nearest_neighbour.h"

namespace phasekit {
namespace {

// Query parts for each part of the other stages: a query part reads a
// shared tree and costs little to start, so more of them even out the load.
constexpr std::int64_t kQueryPartsPerPart = 4;

// The fewest points of a search's share, and of a query part: smaller
// parts would cost more to send than to compute.
constexpr std::int64_t kPointsPerShare = 64;
constexpr std::int64_t kPointsPerQueryPart = 16;

// Share of the progress of the searches that building their trees covers.
constexpr double kTreeShare = 0.2;

// One tree and its list, as a run of `points` entries in the arrays shared by all searches. The
// offset is 64-bit because the lists of several dimensions together can pass the 32-bit range.
// Indices stored inside the run count from the search's own start, not from the offset.
struct Search {
    std::int32_t points;
    std::int32_t d;
    std::int64_t offset;  // of its entries in the trees and lists
};

bool scans(const NeighbourSplit& split) {
    return split.call == NeighbourCall::false_neighbour_scan;
}

// The scan takes mmax + 1 searches, or fewer when false_neighbour_dimensions gives a lower limit;
// the addition is made in 64 bits so the largest dimension cannot overflow. For the divergence the
// comparison itself is the count, 1 or 0.
std::int64_t search_count(const NeighbourSplit& split) {
    if (scans(split)) {
        return std::min<std::int64_t>(static_cast<std::int64_t>(split.dimension) + 1,
                                      false_neighbour_dimensions(split.n, split.tau));
    }
    return lyapunov_divergence_list_length(split.n, split.tau, split.dimension, split.K) > 0;
}

// Maps the zero-based search s to dimension d = s + 1 for the scan: with n = 1000 and tau = 10, s
// = 2 gives d = 3 and 970 points. The divergence has only search 0, at offset 0.
Search search_of(const NeighbourSplit& split, std::int64_t s) {
    if (scans(split)) {
        const std::int64_t d = s + 1;
        return {static_cast<std::int32_t>(split.n - d * split.tau), static_cast<std::int32_t>(d),
                false_neighbour_list_offset(split.n, split.tau, d)};
    }
    return {lyapunov_divergence_list_length(split.n, split.tau, split.dimension, split.K),
            split.dimension, 0};
}

// The parts of a search: its share of the parts by its points, at least 1
// and at most one for every kPointsPerShare points. They never grow with s
// (the scan's searches have fewer points as d grows).
std::int64_t shares_of(const NeighbourSplit& split, const Search& search) {
    // Positive whenever a search exists, so the division below is defined. With 8 parts and
    // searches of 990, 980 and 970 points, all = 2940 and the first gets floor(2.69 + 0.5) = 3
    // shares, well under its limit of 990 / 64 = 15.
    const double all = static_cast<double>(neighbour_split_list_length(split));
    const double share =
        std::floor(static_cast<double>(split.parts) * search.points / all + 0.5);
    const std::int64_t most = std::max<std::int64_t>(1, search.points / kPointsPerShare);
    return std::max<std::int64_t>(1, std::min(most, static_cast<std::int64_t>(share)));
}

// The levels of a search's tree split into nodes: ceil(log2(shares)).
std::int32_t levels_of(const NeighbourSplit& split, const Search& search) {
    const std::int64_t shares = shares_of(split, search);
    // One share needs no split levels; 3 shares need 2, since 2^1 < 3 <= 2^2.
    std::int32_t levels = 0;
    while ((std::int64_t{1} << levels) < shares) ++levels;
    return levels;
}

// Search 0 has the most points and so the most levels, which makes it stand for all searches. The
// extra stage is there because levels 0 ... L are L + 1 stages; without any search there are no
// tree stages at all.
std::int32_t tree_stages(const NeighbourSplit& split) {
    return search_count(split) > 0 ? levels_of(split, search_of(split, 0)) + 1 : 0;
}

std::int64_t query_parts(const NeighbourSplit& split) {
    const std::int64_t list = neighbour_split_list_length(split);
    // An empty list has no query parts, so cut is never asked to divide by zero for it.
    if (list == 0) return 0;
    return std::min(std::max<std::int64_t>(1, list / kPointsPerQueryPart),
                    kQueryPartsPerPart * static_cast<std::int64_t>(split.parts));
}

// Capped by the number of results so that no finishing part is empty.
std::int64_t finish_parts(const NeighbourSplit& split) {
    return std::min<std::int64_t>(split.parts, neighbour_split_result_length(split));
}

// Cut `part` of `parts` (0 <= part <= parts) of [0, length): ranges whose
// lengths differ by at most one, the longer first.
std::int64_t cut(std::int64_t length, std::int64_t parts, std::int64_t part) {
    // Length 10 in 4 parts gives the cuts 0, 3, 6, 8, 10. Passing part = parts yields the length
    // itself, so neighbouring parts share their boundary and nothing is lost or covered twice.
    // parts must not be zero.
    return (length / parts) * part + std::min(part, length % parts);
}

// The subtrees of a search at `level`, their cuts into `cuts` (when given).
std::int32_t subtrees_of(const Search& search, std::int32_t level, std::int32_t** cuts) {
    auto* list = static_cast<std::int32_t*>(work_malloc(
        static_cast<std::size_t>(neighbour_subtree_cuts_length(search.points, level)) *
        sizeof(std::int32_t)));
    const std::int32_t count = neighbour_subtree_cuts(list, search.points, level);
    // With `cuts` given, ownership of the list passes to the caller, who must release it with
    // work_free; otherwise only the count is wanted.
    if (cuts != nullptr) {
        *cuts = list;
    } else {
        work_free(list);
    }
    return count;
}

// The search whose list holds entry `entry` of the lists.
std::int64_t search_holding(const NeighbourSplit& split, std::int64_t entry) {
    std::int64_t low = 0, high = search_count(split) - 1;
    while (low < high) {
        // Rounded up so that low = middle always advances; rounded down, a range of two searches
        // could repeat forever. The search relies on offsets rising with s.
        const std::int64_t middle = low + (high - low + 1) / 2;
        if (search_of(split, middle).offset <= entry) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// Calls visit(search, first, end) for the pieces of each search's list
// that the entries [first, end) of the lists cover, in order.
template <class Visit>
void for_each_search_in(const NeighbourSplit& split, std::int64_t first, std::int64_t end,
                        Visit&& visit) {
    if (end <= first) return;
    for (std::int64_t s = search_holding(split, first); s < search_count(split); ++s) {
        const Search search = search_of(split, s);
        if (search.offset >= end) break;
        // The pieces are given in the search's own indices. With searches of 990 and 980 points,
        // the entries [900, 1100) become [900, 990) of the first and [0, 110) of the second.
        const std::int64_t from = std::max(first, search.offset) - search.offset;
        const std::int64_t to = std::min(end, search.offset + search.points) - search.offset;
        visit(search, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to));
    }
}

// Both bounds are inclusive, and an empty run passes.
bool within(const std::int32_t* entry, std::int64_t count, std::int32_t lowest,
            std::int32_t highest) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (entry[i] < lowest || entry[i] > highest) return false;
    }
    return true;
}

}  // namespace

std::int64_t neighbour_split_list_length(const NeighbourSplit& split) {
    if (scans(split)) return false_neighbour_list_length(split.n, split.tau, split.dimension);
    return lyapunov_divergence_list_length(split.n, split.tau, split.dimension, split.K);
}

std::int64_t neighbour_split_result_length(const NeighbourSplit& split) {
    if (scans(split)) return std::max(split.dimension, 0);
    // Steps k = 0 ... K make K + 1 results; the sum is formed in 64 bits so the largest K does not
    // overflow.
    return std::max<std::int64_t>(static_cast<std::int64_t>(split.K) + 1, 0);
}

std::int32_t neighbour_split_stages(const NeighbourSplit& split) {
    return tree_stages(split) + 2;  // the trees, the queries, the finish
}

std::int64_t neighbour_split_parts(const NeighbourSplit& split, std::int32_t stage) {
    const std::int32_t trees = tree_stages(split);
    // The later stages are tested first: without searches, trees is 0 and stage 0 is the query
    // stage, not a tree stage.
    if (stage == trees) return query_parts(split);
    if (stage == trees + 1) return finish_parts(split);
    if (stage == 0) return search_count(split);  // every search's root
    std::int64_t parts = 0;
    for (std::int64_t s = 0; s < search_count(split); ++s) {
        const Search search = search_of(split, s);
        // Levels never grow with s, so the first search too shallow for this stage ends the count.
        if (levels_of(split, search) < stage) break;
        parts += subtrees_of(search, stage, nullptr);
    }
    return parts;
}

ProgressSpan neighbour_split_span(const NeighbourSplit& split, std::int32_t stage) {
    // The searches cover the scan's whole progress but for its sums, as in
    // the whole call, and the divergence's first 0.6 (the rest its sums).
    const double searches = scans(split) ? 0.95 : 0.6;
    const std::int32_t trees = tree_stages(split);
    if (stage == trees + 1) return {searches, 1.0 - searches};
    // The scan with 3 tree stages gives each 0.19 / 3 of the progress, the queries 0.19 to 0.95
    // and the finish the rest. Without tree stages the width is 0, which avoids a division by
    // zero.
    const double tree_width = trees > 0 ? kTreeShare * searches / trees : 0.0;
    if (stage == trees) return {tree_width * trees, searches - tree_width * trees};
    return {tree_width * stage, tree_width};
}

NeighbourPart neighbour_split_part(const NeighbourSplit& split, std::int32_t stage,
                                   std::int64_t part) {
    const std::int32_t trees = tree_stages(split);
    if (stage == trees) {
        const std::int64_t length = neighbour_split_list_length(split);
        const std::int64_t parts = query_parts(split);
        return {NeighbourStage::queries, cut(length, parts, part), cut(length, parts, part + 1),
                0, 0, 0};
    }
    if (stage == trees + 1) {
        const std::int64_t length = neighbour_split_result_length(split);
        const std::int64_t parts = finish_parts(split);
        return {NeighbourStage::finish, cut(length, parts, part), cut(length, parts, part + 1),
                0, 0, 0};
    }
    // A node of the tree stage: the search's subtrees at this level, the
    // searches in order; at level 0 each search's root.
    if (stage == 0) {
        const Search search = search_of(split, part);
        // Depth -1 builds the whole tree in this one part, for a search with no split levels;
        // otherwise only the root is built and later stages go on from it.
        const std::int32_t depth = levels_of(split, search) == 0 ? -1 : 1;
        return {NeighbourStage::tree, search.offset, search.offset + search.points,
                static_cast<std::int32_t>(part), 0, depth};
    }
    // The loop has no bound of its own and ends only because part is below neighbour_split_parts
    // for this stage. Each search passed takes its subtrees off part: if each has two, part 3 is
    // the second subtree of search 1.
    for (std::int64_t s = 0;; ++s) {
        const Search search = search_of(split, s);
        const std::int32_t depth = levels_of(split, search) == stage ? -1 : 1;
        std::int32_t* cuts = nullptr;
        const std::int32_t subtrees = subtrees_of(search, stage, &cuts);
        if (part < subtrees) {
            // The cuts count from the search's start, so its offset is added; the node is filled
            // in before the list holding them is freed.
            const NeighbourPart node{NeighbourStage::tree, search.offset + cuts[part],
                                     search.offset + cuts[part + 1],
                                     static_cast<std::int32_t>(s), stage, depth};
            work_free(cuts);
            return node;
        }
        work_free(cuts);
        part -= subtrees;
    }
}

bool neighbour_split_readable(const NeighbourSplit& split, const NeighbourPart& part,
                              const NeighbourState& state) {
    switch (part.stage) {
        case NeighbourStage::tree: {
            if (part.level == 0) return true;  // the part lays out the order itself
            const Search search = search_of(split, part.search);
            return within(state.order + part.first, part.end - part.first, 0,
                          search.points - 1);
        }
        case NeighbourStage::queries: {
            bool readable = true;
            // Each search touched has its whole tree checked, not just the piece asked for,
            // because a query may walk to any node. Here -1 is not a legal entry.
            for_each_search_in(split, part.first, part.end,
                               [&](const Search& search, std::int32_t, std::int32_t) {
                readable = readable &&
                           within(state.order + search.offset, search.points, 0,
                                  search.points - 1) &&
                           within(state.axis + search.offset, search.points, 0, search.d - 1);
            });
            return readable;
        }
        case NeighbourStage::finish: {
            // Every list the values read: the dimensions first+1 ... end+1.
            std::int64_t first = 0, end = neighbour_split_list_length(split);
            if (scans(split)) {
                // Result index 0 belongs to dimension 1, and each ratio also needs the next
                // dimension. Results [0, 2) therefore read the lists of dimensions 1 to 3, which
                // end where dimension 4 would start.
                first = false_neighbour_list_offset(split.n, split.tau, part.first + 1);
                end = false_neighbour_list_offset(split.n, split.tau, part.end + 2);
            }
            bool readable = true;
            for_each_search_in(split, first, end,
                               [&](const Search& search, std::int32_t from, std::int32_t to) {
                // -1 is allowed here, as it marks a point without a neighbour.
                readable = readable && within(state.neighbours + search.offset + from, to - from,
                                              -1, search.points - 1);
            });
            return readable;
        }
    }
    return false;
}

void neighbour_split_compute(const double* x, const NeighbourSplit& split,
                             const NeighbourPart& part, const NeighbourState& state,
                             const NeighbourState& share) {
    switch (part.stage) {
        case NeighbourStage::tree: {
            const Search search = search_of(split, part.search);
            const std::size_t length = static_cast<std::size_t>(part.end - part.first);
            if (part.level == 0) {
                // The call below with no levels lays out the order but builds no nodes. Zeroing
                // gives the entries not yet built a definite value, and 0 is an axis that the
                // readability check accepts.
                std::memset(share.axis, 0, length * sizeof(std::int32_t));
                std::memset(share.split, 0, length * sizeof(double));
                neighbour_tree_top(share.order, share.axis, share.split, x, search.points,
                                   split.tau, search.d, 0);
            } else {
                // The builder works in place while the state is read only and may be shared, so
                // the node's entries are copied into the share first.
                std::memcpy(share.order, state.order + part.first, length * sizeof(std::int32_t));
                std::memcpy(share.axis, state.axis + part.first, length * sizeof(std::int32_t));
                std::memcpy(share.split, state.split + part.first, length * sizeof(double));
            }
            // The node's entries within its search's tree.
            const auto first = static_cast<std::int32_t>(part.first - search.offset);
            const auto end = static_cast<std::int32_t>(part.end - search.offset);
            // The share's arrays begin at the node's first entry, whereas first and end count from
            // the start of the search's tree.
            neighbour_tree_below(share.order, share.axis, share.split, x, search.points,
                                 split.tau, search.d, part.level, first, end, part.depth);
            return;
        }
        case NeighbourStage::queries: {
            const double entries = static_cast<double>(part.end - part.first);
            for_each_search_in(split, part.first, part.end,
                               [&](const Search& search, std::int32_t from, std::int32_t to) {
                // Where the piece starts within the share, whose entry 0 is part.first. For the
                // part [900, 1100) and a search at offset 990, at = 90, so its progress starts at
                // 0.45 and, with 110 entries, spans 0.55. The visit runs only for a nonempty part,
                // so entries is not zero here.
                const std::int64_t at = search.offset + from - part.first;
                nearest_neighbours_in_tree(share.neighbours + at, state.order + search.offset,
                                           state.axis + search.offset,
                                           state.split + search.offset, x, search.points,
                                           split.tau, search.d, split.w, from, to,
                                           static_cast<double>(at) / entries,
                                           static_cast<double>(to - from) / entries);
            });
            return;
        }
        case NeighbourStage::finish:
            if (scans(split)) {
                false_neighbour_scan_dimensions(share.first_result, share.second_result,
                                                state.neighbours, x, split.n, split.tau,
                                                split.dimension,
                                                static_cast<std::int32_t>(part.first),
                                                static_cast<std::int32_t>(part.end));
            } else {
                lyapunov_divergence_steps(share.first_result, share.second_result,
                                          state.neighbours, x, split.n, split.tau,
                                          split.dimension, split.K,
                                          static_cast<std::int32_t>(part.first),
                                          static_cast<std::int32_t>(part.end));
            }
            return;
    }
}

// Parts of one stage write separate ranges, so they can be merged in whatever order they finish. A
// tree share replaces its node's whole range, which loses nothing from earlier levels because the
// share began as a copy of it. Finished searches get no further tree parts and keep their entries.
void neighbour_split_merge(const NeighbourPart& part, const NeighbourState& share,
                           const NeighbourState& state) {
    const std::size_t length = static_cast<std::size_t>(part.end - part.first);
    switch (part.stage) {
        case NeighbourStage::tree:
            std::memcpy(state.order + part.first, share.order, length * sizeof(std::int32_t));
            std::memcpy(state.axis + part.first, share.axis, length * sizeof(std::int32_t));
            std::memcpy(state.split + part.first, share.split, length * sizeof(double));
            return;
        case NeighbourStage::queries:
            std::memcpy(state.neighbours + part.first, share.neighbours,
                        length * sizeof(std::int32_t));
            return;
        case NeighbourStage::finish:
            std::memcpy(state.first_result + part.first, share.first_result,
                        length * sizeof(double));
            std::memcpy(state.second_result + part.first, share.second_result,
                        length * sizeof(double));
            return;
    }
}

}  // namespace phasekit
