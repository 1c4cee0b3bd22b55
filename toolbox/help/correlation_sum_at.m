% CORRELATION_SUM_AT  Correlation sum of the series at one radius.
%
%   C = CORRELATION_SUM_AT(X, TAU, M, R, W) is the fraction of the pairs of
%   delay vectors v_i = (X(i), X(i+TAU), ..., X(i+(M-1)*TAU)) at least W
%   samples apart that lie within max-norm distance R of each other
%   (Grassberger & Procaccia 1983), R in the units of X (unlike
%   PAIR_COUNT_GRID, X is not normalised: surrogates with the values of X
%   are measured alike).
%
%   Arguments
%     X      the series: a row or column vector of finite values, not all
%            equal. X is not modified.
%     TAU    embedding delay, in samples; truncated toward zero.
%     M      embedding dimension; truncated toward zero.
%     R      the radius, in the units of X.
%     W      Theiler window, in samples; truncated toward zero.
%
%   Result
%     C      1-by-1 double in [0, 1].
%
%   Domain and errors
%     Five arguments are needed; TAU >= 1, M >= 1, W >= 0, R finite and
%     >= 0, and N - (M-1)*TAU > W. Outside this domain the call is refused
%     with an error whose identifier is phasekit:correlation_sum_at:REASON,
%     REASON being notEnoughInputs, notDouble, notVector, notFinite,
%     notNumeric, emptyInput, notInteger, outOfRange, badRadius, tooShort or
%     constant.
%
%   Example
%     C = correlation_sum_at(randn(1000, 1), 1, 2, 0.5, 0)
%
%   See also NONLINEARITY_TEST, PAIR_COUNT_GRID, PREDICTION_ERROR.
