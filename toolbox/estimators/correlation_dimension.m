% CORRELATION_DIMENSION  Correlation dimension from a plateau of local slopes.
%   D2 = CORRELATION_DIMENSION(X) removes the mean of the series X, embeds
%   it with delay tau in the dimensions m = 1..10, counts the correlation
%   integrals C(m, r) with PAIR_COUNT_GRID (Grassberger & Procaccia 1983)
%   and reads the dimension from the local slopes
%       s(m, r) = d log C(m, r) / d log r
%   (differences between neighbouring radii) over a scaling range where
%   the slopes of the highest dimensions agree and are flat. Where there
%   is no such plateau - the slopes keep growing with m, as for noise - D2
%   is NaN and INFO.notes says so.
%   [D2, INFO] = CORRELATION_DIMENSION(X [, NAME, VALUE]) takes options
%   and returns everything behind the number.
%
%   CORRELATION_DIMENSION(..., 'Progress', true) prints a line in the
%   command window for each stage of the work: its name as it begins and its
%   time as it ends; a stage of more than two seconds adds its percentage
%   every three seconds, as in "correlation_dimension: pair counts, 10
%   dimensions x 41 radii ... 12% 40% 71% 9.2 s". A text in place of true
%   begins each line in place of the name. The results are the same; default
%   false (nothing printed).
%
%   Options (name, default)
%     'Delay'       embedding delay, in samples; default ESTIMATE_DELAY(X).
%     'Dimensions'  embedding dimensions, ascending; default 1:10.
%     'Radii'       radii in units of the normalised series (whose values
%                   span at most 1), ascending and equally spaced in log r;
%                   default 41 radii a quarter octave apart, from 2^-10 times
%                   to 1 times the median distance (max norm) between delay
%                   vectors of the highest dimension half the record apart,
%                   so that outliers, which stretch the range, do not
%                   squash the attractor into the smallest radii.
%     'Theiler'     Theiler window, in samples; default the larger of the
%                   autocorrelation time and the span (m-1)*tau of the
%                   longest delay vector.
%     'Top'         how many of the highest dimensions must share the
%                   plateau; default 3.
%     'MinPairs'    pairs within the smallest radius of the range, in each
%                   of those dimensions; default 1000.
%     'MinOctaves'  least width of the range, in factors of 2 of r; default 2.
%     'Tolerance'   largest difference between the mean slopes of the top
%                   dimensions over the range; default 0.1.
%     'Deviation'   largest distance of one local slope from their common
%                   mean; default 0.3.
%     'ReferencePoints'  R: every pair is counted while the top dimension
%                   has at most 2*R delay vectors; a longer series counts
%                   the pairs of R reference vectors (see Long series);
%                   Inf counts every pair; default 50000.
%     'Surrogates'  compare the estimate with those of this many IAAFT
%                   surrogates of X (see "Comparison with surrogates");
%                   default none.
%     'Seed'        seed of the surrogates, a whole number from 0 to 2^53;
%                   default 0. Only with 'Surrogates'.
%
%   The rule
%     Among the runs of consecutive radii at least MinOctaves wide in which
%     every top dimension has MinPairs pairs at the smallest radius and
%     finite slopes, C at most 0.5 (beyond that C is saturated, every slope
%     near 0) and the radius at least 8 steps of quantised data, a run is a plateau when the mean slopes of the top
%     dimensions differ by at most Tolerance (the slope no longer grows
%     with m) and every one of their local slopes lies within Deviation of
%     the common mean (the slope is flat in r). The widest plateau is the
%     scaling range (among equally wide ones, the one whose slopes vary
%     least); D2 is the mean of the top dimensions' local slopes over it
%     and INFO.spread half the range they span (D2 could be any value the
%     slopes take on the plateau).
%
%   Long series
%     Counting every pair grows with the square of the length: 10^5 samples
%     take about 20 s on one core, 10^6 would take half an hour. Where the
%     top dimension has more than 2*R delay vectors (R = ReferencePoints,
%     default 50000: series longer than about 10^5 samples), C(m, r) counts
%     only the pairs (a, b), b - a at least the Theiler window, whose
%     earlier vector a is one of R reference vectors: ceil(R/1000) runs of
%     consecutive vectors spread evenly over the record. Each pair is then
%     taken or left by its earlier vector alone, so every pair has the same
%     chance whatever its lag; at 10^6 samples that is about one pair in
%     20 (about 2 minutes on one core), and D2 of Lorenz x agrees with the
%     count of every pair within 0.02. INFO.references holds the number of
%     reference vectors, and a note (code referencePoints) says how many
%     pairs were counted. Shorter series count every pair, as before.
%
%   What INFO.converged shows
%     That the top dimensions share a plateau of flat local slopes. A
%     converged D2 is not a test of determinism or of a low dimension:
%     coloured noise, drifting series, outliers and coarse quantisation can
%     make plateaus; compare with surrogate data. A plateau below a slope
%     of 0.25 is not converged either (code fewStates): the delay vectors
%     keep to a few repeated states (a periodic orbit sampled a whole
%     number of times per period, a fixed point), so C steps only at their
%     spacing.
%
%     INFO.converged is false too, with a note that says what to do,
%     wherever the series cannot support the number, whatever its curves
%     look like: drift (the means of ten segments vary by more than 0.25 of
%     its variance: a random walk, a trend; code nonStationary), a few
%     outliers (beyond 10 robust units, 1.4826 median absolute deviations,
%     of the median; the note names them; code outliers), a coarse
%     quantisation (256 levels or fewer over the range: 8-bit data; code
%     quantised), samples that look independent at every lag (white noise;
%     code independent), a straight line (code trivial).
%
%   Short series
%     A series shorter than the rule is made for (1000 delay vectors, 100
%     points or thinned vectors, 1000 samples for the delay) is
%     still estimated, with INFO.converged false and a note saying what is
%     short (code shortSeries); where nothing can be computed the estimate
%     is NaN with a note (code tooShort), and a series too short for the
%     options passed is refused.
%
%   INFO fields
%     delay, theiler, dimensions, radii   the embedding and the radii
%     median_distance  the median distance the default radii follow
%     lattice_radius   8 quantisation steps, in the radii's units
%     references    the reference vectors whose pairs C counts (every
%                   vector of the top dimension when every pair is counted)
%     C             numel(dimensions)-by-numel(radii) correlation integrals
%     slopes        local slopes, numel(dimensions)-by-(numel(radii)-1);
%                   column q lies between radii(q) and radii(q+1)
%     range         [first last] indices into radii of the scaling range
%                   ([] when none)
%     per_dimension mean slope of each top dimension over the range
%     spread        half the range of the local slopes behind D2
%     converged     true when a plateau was found; notes, rule
%
%   Comparison with surrogates
%     With 'Surrogates', n the estimator runs again on n IAAFT surrogates
%     of X (SURROGATES: the same values and, closely, the same spectrum:
%     a linear Gaussian process seen through a static monotone function),
%     with the delay, Theiler window that the data's
%     estimate used, and ranks the data's D2 among theirs. The test is
%     one-sided: a deterministic series gives a lower number than linear
%     noise, which fills every dimension and makes new information at
%     every step; 19 surrogates are the fewest that can show it (p =
%     (a + 1) / (n + 1) <= 0.05, a the surrogates at or below the data's).
%     A series on which the rule finds no plateau of the local slopes (NaN) ranks
%     above every number, ties among them, so that one statistic judges
%     the data and every surrogate (INFO.notes counts them). Surrogate k of
%     seed s is the same series whatever n, on every host.
%       surrogate_estimates  n-by-1, the surrogates' estimates (NaN: none)
%       surrogate_seed       the seed
%       surrogate_p          the rank p-value
%       differs              true when D2 differs at the 5 % level
%       surrogate_verdict    "differs from linear surrogates: ..." or
%                            "does not differ from linear surrogates: ..."
%     A converged number that does not differ is no evidence of
%     determinism: linear noise with this spectrum gives one like it.
%
%   Errors
%     phasekit:correlation_dimension:REASON, REASON being notNumeric,
%     notVector, notFinite (the message names the first such sample), constant,
%     tooShort (with the number of samples needed), badOption, badSeed,
%     unknownOption,
%     notEnoughInputs (the call form), tooManyOutputs.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 60000, 10, 28, 8/3);
%     [D2, info] = correlation_dimension(T(10001:5:end, 1));
%     semilogx(info.radii(1:end-1), info.slopes')
%
%   See also PAIR_COUNT_GRID, ESTIMATE_DELAY, KOLMOGOROV_ENTROPY.
