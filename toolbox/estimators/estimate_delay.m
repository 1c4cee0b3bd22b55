% ESTIMATE_DELAY  Embedding delay from the first minimum of mutual information.
%   TAU = ESTIMATE_DELAY(X) is the lag, in samples, of the first local
%   minimum of the average mutual information I(lag) between X(i) and
%   X(i+lag) (Fraser & Swinney 1986), computed by LAG_INFORMATION.
%   [TAU, INFO] = ESTIMATE_DELAY(X [, NAME, VALUE]) takes options and
%   returns the curve and the verdict.
%
%   Options (name, default)
%     'Method'   'information' (default): the first minimum of I;
%                'cc': the C-C delay, the first local minimum of the mean
%                spread DSMEAN of WINDOW_SCAN (see ESTIMATE_WINDOW).
%     'MaxLag'   largest lag examined, in samples; default min(100, floor(N/4))
%                (Method 'cc': the largest delay scanned, see ESTIMATE_WINDOW).
%     'Bins'     histogram bins of the mutual information; the series needs
%                ten samples a bin. Default 32, or one bin for every ten
%                samples of a series shorter than 320 (at least 20), whose
%                delay is then not converged.
%
%   The rule
%     TAU is the first lag k with I(k) < I(k-1) and I(k) <= I(k+1). When I
%     has no minimum up to MaxLag, TAU is the first lag at which I falls
%     below I(0)/e, and INFO.converged is false with a note; when it does
%     not fall that far either, TAU is NaN.
%
%   What INFO.converged shows
%     That the delay is a minimum of the mutual information, read from a
%     series long enough for its bins. It does not show that the series is
%     deterministic (noise has minima too), nor that the delay suits a map:
%     check it against the other estimators.
%
%   Short series
%     A series shorter than the rule is made for (1000 delay vectors, 100
%     points or thinned vectors, 320 samples for the delay's 32 bins) is
%     still estimated, with INFO.converged false and a note saying what is
%     short (code shortSeries); where nothing can be computed the estimate
%     is NaN with a note (code tooShort), and a series too short for the
%     options passed is refused.
%
%   INFO fields
%     lags, information   the curve: lags 0..MaxLag and I in bits
%     rule                the rule by which TAU was chosen, in words
%     converged           true when TAU is a minimum of the curve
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
