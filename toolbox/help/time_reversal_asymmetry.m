% TIME_REVERSAL_ASYMMETRY  Asymmetry of the series under reversal of time.
%
%   A = TIME_REVERSAL_ASYMMETRY(X, TAU) is
%       A = sum(d.^3) / sum(d.^2)^(3/2),   d(i) = X(i+TAU) - X(i),
%   the sums in index order. A linear Gaussian process, and a static
%   monotone function of one, look the same run backwards, so A is near 0
%   for them; a nonlinear process often rises and falls at different rates
%   (Schreiber & Schmitz 1997). Dimensionless; NaN never arises for a
%   series that is not constant.
%
%   Arguments
%     X      the series: a row or column vector of finite values, not all
%            equal, longer than TAU. X is not modified.
%     TAU    the delay of the increments, in samples; truncated toward zero.
%
%   Result
%     A      1-by-1 double.
%
%   Domain and errors
%     Two arguments are needed; TAU >= 1 and length(X) > TAU. Outside this
%     domain the call is refused with an error whose identifier is
%     phasekit:time_reversal_asymmetry:REASON, REASON being notEnoughInputs,
%     notDouble, notVector, notFinite, notNumeric, emptyInput, notInteger,
%     outOfRange, tooShort or constant.
%
%   Example
%     A = time_reversal_asymmetry(cumsum(randn(1000, 1)), 1)
%
%   See also NONLINEARITY_TEST, PREDICTION_ERROR, CORRELATION_SUM_AT.
