% ESTIMATE_DELAY  Embedding delay from the first minimum of mutual information.
%   TAU = ESTIMATE_DELAY(X) is the lag, in samples, of the first local
%   minimum of the average mutual information I(lag) between X(i) and
%   X(i+lag) (Fraser & Swinney 1986), computed by LAG_INFORMATION.
%   [TAU, INFO] = ESTIMATE_DELAY(X [, NAME, VALUE]) takes options and
%   returns the curve and the verdict.
%
%   ESTIMATE_DELAY(..., 'Progress', true) prints a line in the command
%   window for each stage of the work: its name as it begins and its time as
%   it ends; a stage of more than two seconds adds its percentage every
%   three seconds, as in "correlation_dimension: pair counts, 10 dimensions
%   x 41 radii ... 12% 40% 71% 9.2 s". A text in place of true begins each
%   line in place of the name. The results are the same; default false
%   (nothing printed).
%
%   Options (name, default)
%     'Method'   'information' (default): the first minimum of I;
%                'cc': the C-C delay, the first local minimum of the mean
%                spread DSMEAN of WINDOW_SCAN (see ESTIMATE_WINDOW).
%     'MaxLag'   largest lag examined, in samples; default min(100, floor(N/4))
%                (Method 'cc': the largest delay scanned, see ESTIMATE_WINDOW).
%     'Bins'     histogram bins of the mutual information; the series needs
%                ten samples a bin. Default 32; 8 for a series of fewer
%                than 1000 samples, or one bin for every ten samples below
%                80 (at least 20). Below 1000 samples the delay is not
%                converged (a note says so).
%
%   The rule
%     The estimate of I for independent samples is not 0: with b occupied
%     bins it reads about (b-1)^2/(2 N ln 2) bits, with a spread
%     s = sqrt(2) (b-1)/(2 N ln 2) (higher where the marginal is uneven and
%     the joint cells sparse, so the level is also measured on scrambled
%     pairings of X with itself). TAU is the first lag k with
%     I(k) < I(k-1) and I(k) <= I(k+1) that stands clear of that floor: the
%     curve rises after it by at least 3 s, and I(k) lies at least 3 s above
%     the floor's level. Without one: when I(1) is within the floor the
%     samples look independent at every lag (white noise), TAU is 1; else
%     TAU is the first lag at which the autocorrelation is 1/e or below (a
%     negative value counts: a map's I falls straight into the floor, and a
%     map gets TAU = 1); either way INFO.converged is false with a note.
%     When the autocorrelation stays above 1/e up to MaxLag (a trend, a
%     random walk), TAU is NaN with a note that the series may be
%     non-stationary. A straight line has no delay structure (any minimum
%     of its I is one of the histogram's bins): its TAU is not converged,
%     with a note (code trivial); nor is the TAU of a drifting series
%     (the means of ten segments vary by more than 0.25 of its variance: a
%     trend), whose I reflects the drift as much as the dynamics (code
%     nonStationary). A few outliers (beyond 10 median absolute deviations
%     of the median, scaled by 1.4826) are held at the bulk's extremes
%     before I is read, with a note.
%
%   What INFO.converged shows
%     That the delay is a minimum of the mutual information above its noise
%     floor, read from a series of at least 1000 samples. It does not show that the series is
%     deterministic (noise has minima too), nor that the delay suits a map:
%     check it against the other estimators.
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
%     lags, information   the curve: lags 0..MaxLag and I in bits
%     rule                the rule by which TAU was chosen, in words
%     converged           true when TAU is a minimum of I above its floor
%     floor, floor_spread the noise floor's level and spread s, in bits
%     notes               cell array of remarks on the result
%     note_codes          a code for each note (e.g. noMinimum, shortSeries)
%     (Method 'cc': the fields of ESTIMATE_WINDOW's INFO instead)
%
%   Errors
%     phasekit:estimate_delay:REASON, REASON being notNumeric, notVector,
%     notFinite (the message names the first such sample), constant,
%     tooShort (the message says how many samples are needed), badOption,
%     unknownOption,
%     notEnoughInputs (the call form), tooManyOutputs.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 50000, 10, 28, 8/3);
%     [tau, info] = estimate_delay(T(1:5:end, 1))
%
%   See also LAG_INFORMATION, ESTIMATE_WINDOW, ESTIMATE_DIMENSION.
