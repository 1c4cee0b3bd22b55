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
%   INFO fields
%     dimensions, E1, E2   the curves, d = 1..MaxDimension
%     theiler              the Theiler window used
%     converged, notes, note_codes (a code for each note), rule
%
%   Errors
%     phasekit:estimate_dimension:REASON, REASON being notNumeric,
%     notVector, notFinite, constant, tooShort (with the number of samples
%     needed), badDelay, badOption, unknownOption,
%     notEnoughInputs (the call form), tooManyOutputs.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 50000, 10, 28, 8/3);
%     [m, info] = estimate_dimension(T(1:5:end, 1), 3)
%
%   See also FALSE_NEIGHBOUR_SCAN, ESTIMATE_DELAY, CORRELATION_DIMENSION.
