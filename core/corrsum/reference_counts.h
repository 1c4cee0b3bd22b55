// Correlation integrals of a long series from the pairs of a subset of
// reference vectors (Grassberger & Procaccia 1983 summed over reference
// points only, as Theiler 1987 and Kantz & Schreiber, "Nonlinear Time
// Series Analysis", sec. 6.3, do when every pair costs too much).
//
// The correlation sum counts each pair once, as (a, b) with b - a >= w.
// Here only the pairs whose earlier vector a is a reference are counted,
// with every later vector b: each pair is then taken or left by its
// earlier vector alone, so the pairs counted are a sample of the full
// sum's pairs in which every pair has the same chance, whatever its lag.
//
// With mmax the largest dimension listed and M = N - (mmax - 1) tau its
// number of delay vectors, the references lie in G runs of L consecutive
// vectors (1 <= G L <= M), run g starting at s_g = floor(g M / G): G
// stretches spread evenly over the record, each present in every
// dimension; reference t is vector s_{t / L} + t mod L. The pairs of
// dimension m are (a, b), a a reference, a + w <= b < M_m = N - (m - 1) tau;
// P_m counts them and F_m(r) those with some coordinate difference above r
// (a NaN difference never makes a pair far), and C(m, r) = (P_m - F_m(r)) /
// P_m, one division of two exact integers. With G L = M every vector of
// the top dimension is a reference.
//
// A run's pairs are counted by the lag counting of pairs/pair_counts.h, a
// block of lags at a time: the pairs of lags k1 <= k < k2 among the
// vectors from s on, less those among the vectors from s + L on, are the
// pairs of those lags whose earlier vector lies in the run.
#pragma once

#include <cstdint>

#include "common/poll_pacer.h"
#include "common/series.h"

namespace phasekit {

struct ReferenceRuns {
    std::int32_t count;   // G
    std::int32_t length;  // L
};

// Runs first <= g < end.
struct RunRange {
    std::int32_t first;
    std::int32_t end;
};

// s_g = floor(g M / G), formed in 64 bits.
std::int64_t reference_run_start(std::int64_t g, ReferenceRuns runs, std::int64_t M);

// P_m for dimension m of a grid whose largest dimension is mmax.
std::int64_t reference_pair_count(std::int32_t N, std::int32_t tau, std::int32_t m,
                                  std::int32_t mmax, std::int32_t w, ReferenceRuns runs);

// The domain of the counts: tau >= 1, w >= 0, n >= 1 dimensions, ascending
// and distinct, each >= 1, M >= 1, k >= 1 radii ascending with any NaN
// last, G >= 1, L >= 1 and G L <= M.
bool reference_counts_domain(std::int32_t N, std::int32_t tau, const std::int32_t* dims,
                             std::int32_t n, const double* radii, std::int32_t k,
                             std::int32_t w, ReferenceRuns runs);

// A part: adds to far[j + q*n] the far pairs F of dimension dims[j] and
// radius radii[q] of the runs in `part`, over the normalised series y
// (length N, as correlation_grid normalises it). The counts of the parts
// of any split of the runs add up, as integers, to those of the whole.
// Polls the host between blocks of lags, the work covering `progress` of
// the call.
void reference_far_counts(std::int64_t* far, const double* y, std::int32_t N, std::int32_t tau,
                          const std::int32_t* dims, std::int32_t n, const double* radii,
                          std::int32_t k, std::int32_t w, ReferenceRuns runs, RunRange part,
                          ProgressSpan progress = {});

// out[j + q*n] = (P - F) / P from the far counts of all the runs.
void reference_grid_from_far_counts(double* out, const std::int64_t* far, std::int32_t N,
                                    std::int32_t tau, const std::int32_t* dims, std::int32_t n,
                                    std::int32_t k, std::int32_t w, ReferenceRuns runs);

// The whole grid: x normalised as correlation_grid normalises it
// (normalised_copy), every run counted, then finished. Arguments in the
// domain above; the caller's series is only read.
void reference_grid(double* out, Series x, std::int32_t tau, const std::int32_t* dims,
                    std::int32_t n, const double* radii, std::int32_t k, std::int32_t w,
                    ReferenceRuns runs, ProgressSpan progress = {});

// The definition (reference_counts_definition.cpp): the grid definition's
// normalisation (normalised_series_definition), then every pair of every reference, coordinates
// compared one by one until one differs by more than the radius.
void reference_grid_definition(double* out, Series x, std::int32_t tau,
                               const std::int32_t* dims, std::int32_t n, const double* radii,
                               std::int32_t k, std::int32_t w, ReferenceRuns runs);

}  // namespace phasekit
