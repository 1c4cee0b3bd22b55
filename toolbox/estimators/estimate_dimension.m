% ESTIMATE_DIMENSION  Embedding dimension where false neighbours level off.
%   M = ESTIMATE_DIMENSION(X, TAU) is the smallest embedding dimension
%   that unfolds the attractor of the series X with delay TAU (samples),
%   read from the ratio E1(d) = E(d+1)/E(d) of FALSE_NEIGHBOUR_SCAN (Cao
%   1997): E1 rises towards 1 while the reconstruction still folds and
%   levels off once it is unfolded. E2(d), the same ratio of the distance
%   in the new coordinate alone, stays near 1 for every d only for random
%   data.
%   [M, INFO] = ESTIMATE_DIMENSION(X, TAU [, NAME, VALUE]) takes options
%   and returns the curves and the verdict.
%
%   ESTIMATE_DIMENSION(..., 'Progress', true) prints a line in the command
%   window for each stage of the work: its name as it begins and its time as
%   it ends; a stage of more than two seconds adds its percentage every
%   three seconds, as in "correlation_dimension: pair counts, 10 dimensions
%   x 41 radii ... 12% 40% 71% 9.2 s". A text in place of true begins each
%   line in place of the name. The results are the same; default false
%   (nothing printed).
%
%   Options (name, default)
%     'MaxDimension'  largest d examined; default 10.
%     'Theiler'       Theiler window, in samples: neighbours closer in time
%                     are not taken; default the autocorrelation time (the
%                     first lag at which the autocorrelation falls below 1/e).
%     'Threshold'     E1 level that counts as levelled off; default 0.8.
%     'Tolerance'     how far E1 may move after levelling off; default 0.2.
%     'Surrogates'  compare the estimate with those of this many IAAFT
%                   surrogates of X (see "Comparison with surrogates");
%                   default none.
%     'Seed'        seed of the surrogates, a whole number from 0 to 2^53;
%                   default 0. Only with 'Surrogates'.
%
%   The rule
%     M is the smallest d with E1(d) >= Threshold and
%     |E1(d') - E1(d)| <= Tolerance for every d' > d. A straight line (its
%     E2 is 1 at every d, as for noise) is trivial: M is 1 with a note.
%     Random data are recognised next: when every E2(d) lies within 0.1 of 1, M is NaN
%     with the note "looks random". When E1 never levels off, M is NaN
%     with a note (raise MaxDimension, or the series is noise).
%
%   What INFO.converged shows
%     That E1 levels off below the largest dimension examined. It does not
%     show that the series is deterministic: linear stochastic series
%     (surrogates, coloured noise) level off too; only white noise is
%     recognised, by E2.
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
%   Long series
%     The neighbour searches of noise in ten dimensions visit nearly every
%     pair: a series longer than 200000 samples is cut to its first 200000
%     for E1 and E2 (note code cutSeries), which hold neighbours enough
%     for the averages.
%
%   INFO fields
%     dimensions, E1, E2   the curves, d = 1..MaxDimension
%     theiler              the Theiler window used
%     converged, notes, note_codes (a code for each note), rule
%
%   Comparison with surrogates
%     With 'Surrogates', n the estimator runs again on n IAAFT surrogates
%     of X (SURROGATES: the same values and, closely, the same spectrum:
%     a linear Gaussian process seen through a static monotone function),
%     with the delay, Theiler window that the data's
%     estimate used, and ranks the data's M among theirs. The test is
%     one-sided: a deterministic series gives a lower number than linear
%     noise, which fills every dimension and makes new information at
%     every step; 19 surrogates are the fewest that can show it (p =
%     (a + 1) / (n + 1) <= 0.05, a the surrogates at or below the data's).
%     A series on which the rule finds no dimension where the false neighbours end (NaN) ranks
%     above every number, ties among them, so that one statistic judges
%     the data and every surrogate (INFO.notes counts them). Surrogate k of
%     seed s is the same series whatever n, on every host.
%       surrogate_estimates  n-by-1, the surrogates' estimates (NaN: none)
%       surrogate_seed       the seed
%       surrogate_p          the rank p-value
%       differs              true when M differs at the 5 % level
%       surrogate_verdict    "differs from linear surrogates: ..." or
%                            "does not differ from linear surrogates: ..."
%     A converged number that does not differ is no evidence of
%     determinism: linear noise with this spectrum gives one like it.
%
%   Errors
%     phasekit:estimate_dimension:REASON, REASON being notNumeric,
%     notVector, notFinite, constant, tooShort (with the number of samples
%     needed), badDelay, badOption, badSeed, unknownOption,
%     notEnoughInputs (the call form), tooManyOutputs.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 50000, 10, 28, 8/3);
%     [m, info] = estimate_dimension(T(1:5:end, 1), 3)
%
%   See also FALSE_NEIGHBOUR_SCAN, ESTIMATE_DELAY, CORRELATION_DIMENSION.
