#include "neighbours/nearest_neighbour.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "common/workspace.h"

namespace phasekit {
namespace {

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

struct Best {
    double distance = std::numeric_limits<double>::infinity();
    std::int32_t index = kNone;  // above every candidate: a tie at +Inf is taken
};

// Offers candidate j (first-coordinate gap already known) to the query i.
inline void offer(Best& best, const double* x, std::int32_t i, std::int32_t j, double gap,
                  std::int32_t tau, std::int32_t d, std::int32_t w) {
    const std::int64_t separation = static_cast<std::int64_t>(i) - j;
    if (separation < w && -separation < w) return;
    double distance = gap;
    for (std::int64_t c = 1; c < d; ++c) {
        const double difference = std::fabs(x[i + c * tau] - x[j + c * tau]);
        if (difference > distance) {
            distance = difference;
            if (distance > best.distance) return;  // cannot win, nor tie
        }
    }
    if (distance > 0.0 &&
        (distance < best.distance || (distance == best.distance && j < best.index))) {
        best.distance = distance;
        best.index = j;
    }
}

}  // namespace

void nearest_neighbours(std::int32_t* neighbour, const double* x, std::int32_t points,
                        std::int32_t tau, std::int32_t d, std::int32_t w) {
    if (points <= 0) return;
    const std::size_t count = static_cast<std::size_t>(points);
    auto* order = static_cast<std::int32_t*>(work_malloc(count * sizeof(std::int32_t)));
    auto* place = static_cast<std::int32_t*>(work_malloc(count * sizeof(std::int32_t)));
    auto* first = static_cast<double*>(work_malloc(count * sizeof(double)));

    for (std::int32_t j = 0; j < points; ++j) order[j] = j;
    std::sort(order, order + points, [x](std::int32_t a, std::int32_t b) {
        return x[a] < x[b] || (x[a] == x[b] && a < b);
    });
    for (std::int32_t p = 0; p < points; ++p) {
        place[order[p]] = p;
        first[p] = x[order[p]];
    }

    // One query point is one block of work.
    for (std::int32_t i = 0; i < points; ++i) {
        const double xi = x[i];
        const std::int32_t at = place[i];
        std::int32_t below = at - 1;  // first[below] <= xi
        std::int32_t above = at + 1;  // first[above] >= xi
        Best best;
        for (;;) {
            const bool has_below = below >= 0;
            const bool has_above = above < points;
            if (!has_below && !has_above) break;
            const double gap_below = has_below ? std::fabs(xi - first[below]) : 0.0;
            const double gap_above = has_above ? std::fabs(xi - first[above]) : 0.0;
            const bool take_below = has_below && (!has_above || gap_below <= gap_above);
            const double gap = take_below ? gap_below : gap_above;
            if (gap > best.distance) break;  // and so is every gap still ahead
            if (take_below) {
                offer(best, x, i, order[below], gap, tau, d, w);
                --below;
            } else {
                offer(best, x, i, order[above], gap, tau, d, w);
                ++above;
            }
        }
        neighbour[i] = best.index == kNone ? -1 : best.index;
    }

    work_free(first);
    work_free(place);
    work_free(order);
}

}  // namespace phasekit
