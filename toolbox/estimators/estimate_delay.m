% ESTIMATE_DELAY  Embedding delay from the first minimum of mutual information.
%   TAU = ESTIMATE_DELAY(X) is the lag, in samples, of the first local
%   minimum of the average mutual information I(lag) between X(i) and
%   X(i+lag) (Fraser & Swinney 1986), computed by LAG_INFORMATION.
%   [TAU, INFO] = ESTIMATE_DELAY(X, NAME, VALUE, ...) takes options and
%   returns the curve and the verdict.
%
%   Options (name, default)
%     'Method'   'information' (default): the first minimum of I;
%                'cc': the C-C delay, the first local minimum of the mean
%                spread DSMEAN of WINDOW_SCAN (see ESTIMATE_WINDOW).
%     'MaxLag'   largest lag examined, in samples; default min(100, floor(N/4))
%                (Method 'cc': the largest delay scanned, see ESTIMATE_WINDOW).
%     'Bins'     histogram bins of the mutual information; default 32. The
%                series needs ten samples a bin (320 by default).
%
%   The rule
%     TAU is the first lag k with I(k) < I(k-1) and I(k) <= I(k+1). When I
%     has no minimum up to MaxLag, TAU is the first lag at which I falls
%     below I(0)/e, and INFO.converged is false with a note; when it does
%     not fall that far either, TAU is NaN.
%
%   INFO fields
%     lags, information   the curve: lags 0..MaxLag and I in bits
%     rule                the rule by which TAU was chosen, in words
%     converged           true when TAU is a minimum of the curve
%     notes               cell array of remarks on the result
%     (Method 'cc': the fields of ESTIMATE_WINDOW's INFO instead)
%
%   Errors
%     phasekit:estimate_delay:REASON, REASON being notNumeric, notVector,
%     notFinite (the message names the first such sample), constant,
%     tooShort (the message says how many samples are needed), badOption,
%     unknownOption.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 50000, 10, 28, 8/3);
%     [tau, info] = estimate_delay(T(1:5:end, 1))
%
%   See also LAG_INFORMATION, ESTIMATE_WINDOW, ESTIMATE_DIMENSION.
