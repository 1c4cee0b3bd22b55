// The radii of the correlation integral taken from the data's own
// distances, so that a few samples far outside the bulk cannot push the
// attractor into the saturated end of the radii, and the radii where the
// correlation integral can show no scaling (saturated, or below the
// resolution of quantised data).
#pragma once

#include <cstdint>

#include "common/series.h"

namespace phasekit::estimate {

// The default radii span kRadiusOctaves octaves below the median distance,
// kRadiiPerOctave to the octave: r_q = median * 2^(q / 4 - 10), q = 0 ... 40.
// Radii too small for enough pairs drop out of the plateau search by
// themselves; the smallest ones keep a 1-D map's scaling range (slope 1
// there, rising towards the median) from being read off its upper end.
inline constexpr std::int32_t kRadiusOctaves = 10;
inline constexpr std::int32_t kRadiiPerOctave = 4;
inline constexpr std::int32_t kDefaultRadii = kRadiusOctaves * kRadiiPerOctave + 1;

// C above this in a dimension is the saturated end (beyond the median
// distance between its delay vectors): no scaling is read there.
inline constexpr double kSaturatedIntegral = 0.5;
// Radii below this many quanta of quantised data count lattice steps,
// not the geometry of the attractor.
inline constexpr double kLatticeQuanta = 8.0;

// Distances in the units of correlation_grid (the series less its mean,
// over its range together with 0).
struct DistanceScale {
    double median;   // median max-norm distance of far-apart delay vectors; NaN: too few
    double lattice;  // kLatticeQuanta quanta; 0 for a quantum of 0
};

// The delay vectors (dimension m, delay tau) number M = N - (m - 1) tau;
// the median is over the max-norm distances of the pairs (i, i + M - M/2),
// i = 0 ... M/2 - 1: half the record apart in time, far beyond any
// Theiler window, and every vector in at most one pair. `quantum` is the
// lattice step of x in its own units (series_screen's quantum).
DistanceScale far_distance_scale(Series x, std::int32_t tau, std::int32_t m, double quantum);

// radii[0 ... kDefaultRadii) from the median; each is the median scaled
// by a power of two and one of four constants, so the same bits on every
// build.
void radii_from_median(double* radii, double median);

// Whether the local slope between radii r_low < r_high can show scaling:
// C(r_high) not saturated and r_low at least the lattice radius.
bool slope_can_scale(double c_high, double r_low, double lattice);

}  // namespace phasekit::estimate
