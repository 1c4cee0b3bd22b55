/*
 * Builds Octave expressions for lag information, pair count grids and divergence entropy, and
 * pairs each with what the core computes from the same samples. A series is generated once, then
 * written as text into the call and passed as doubles to the core, so both sides start from equal
 * bits. The core writes straight into a case's expected buffer, which therefore has to be resized
 * before the call. The last two cases carry an expected error instead of values.
 */
#include <cmath>

#include "corrsum/correlation_grid.h"
#include "entropy/ml_entropy.h"
#include "mutual_info/average_mutual_information.h"
#include "octave_cases.h"

namespace phasekit::octave_test {
namespace {

std::vector<double> sample_series(int n) {
    std::vector<double> x(n);
    double v = 0.3;
    // The starting 0.3 is not part of the series: the first element is already 3.9 * 0.3 * 0.7 =
    // 0.819.
    for (double& e : x) e = v = 3.9 * v * (1.0 - v);
    return x;
}

}  // namespace

void add_analysis_cases(std::vector<OctaveCase>& cases) {
    const std::vector<double> x = sample_series(400);
    const std::string xs = vector_literal(x);

    OctaveCase information;
    information.call = "lag_information(" + xs + ", 10, 8)";
    // The result is one element longer than the second argument: 10 gives 11 rows here, and 4
    // gives 5 below.
    information.rows = 11;
    information.columns = 1;
    information.expected.resize(11);
    average_mutual_information(information.expected.data(), Series{x.data(), 400}, 10, 8);
    cases.push_back(information);

    // The second argument, 4, equals the number of samples, which tests the edge where it reaches
    // the series' length.
    const std::vector<double> alternating = {0, 1, 0, 1};
    OctaveCase small;
    small.call = "lag_information([0;1;0;1], 4, 2)";
    small.rows = 5;
    small.columns = 1;
    small.expected.resize(5);
    average_mutual_information(small.expected.data(), Series{alternating.data(), 4}, 4, 2);
    cases.push_back(small);

    const std::vector<std::int32_t> dims = {1, 2, 3};
    const std::vector<double> radii = {0.05, 0.1, 0.2, 0.4};
    OctaveCase grid;
    // The series goes in as a row and the radii as a column. With 3 dimensions and 4 radii the 12
    // results are column-major, so element 3 * j + i belongs to dims[i] and radii[j].
    grid.call = "pair_count_grid(" + vector_literal(x, false) + ", 2, [1 2 3], [0.05;0.1;0.2;0.4], 3)";
    grid.rows = 3;
    grid.columns = 4;
    grid.expected.resize(12);
    correlation_grid(grid.expected.data(), Series{x.data(), 400}, 2, dims.data(), 3,
                     radii.data(), 4, 3);
    cases.push_back(grid);

    const std::vector<double> s = sample_series(2000);
    const std::vector<std::int32_t> entropy_dims = {2, 3};
    OctaveCase entropy;
    entropy.call = "divergence_entropy(" + vector_literal(s) + ", 50, 2, [2 3], 60, 4)";
    entropy.rows = 1;
    entropy.columns = 2;
    entropy.expected.resize(2);
    ml_entropy_over_dimensions(entropy.expected.data(), s.data(), 2000, 50, 2,
                               entropy_dims.data(), 2, 60, 4);
    cases.push_back(entropy);

    // Octave shows an error message without its final line feed, so the
    // reserve message arrives as its first 21 bytes after "divergence_entropy: ".
    OctaveCase reserve;
    reserve.call = "divergence_entropy(1.5 * ones(50, 1), 10, 1, 2, 3)";
    // The dash also keeps this field non-empty, which is what makes the case writer emit an error
    // line rather than a value line.
    reserve.error_identifier = "-";
    // This constructor copies exactly 21 bytes without looking for a terminator, so the message
    // must be at least that long.
    reserve.error_bytes = std::string("divergence_entropy: ") +
                          std::string(ml_entropy_reserve_message, 21);
    cases.push_back(reserve);

    OctaveCase bins;
    bins.call = "lag_information(" + xs + ", 3, 0)";
    // With error_bytes left empty the case names only the identifier, not the message text.
    bins.error_identifier = "phasekit:lag_information:outOfRange";
    cases.push_back(bins);
}

}  // namespace phasekit::octave_test
