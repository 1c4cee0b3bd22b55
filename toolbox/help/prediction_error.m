% PREDICTION_ERROR  Error of the nearest-neighbour prediction of the series.
%
%   E = PREDICTION_ERROR(X, TAU, M, W) predicts each point one step ahead
%   from its nearest neighbour (the locally constant predictor of Sugihara
%   & May 1990): the P = N - (M-1)*TAU - H delay vectors
%   v_i = (X(i), X(i+TAU), ..., X(i+(M-1)*TAU)) each find their nearest
%   neighbour v_j in the max norm among those at least W samples away
%   (distance 0 excluded, the earliest among equal distances), and
%   X(j+(M-1)*TAU+H) predicts X(i+(M-1)*TAU+H). E is the root mean square
%   error over the points that have a neighbour, divided by the population
%   standard deviation of X: near sqrt(2) for independent samples, small for
%   a deterministic series. NaN when no point has a neighbour.
%   E = PREDICTION_ERROR(X, TAU, M, W, H) predicts H steps ahead (default 1).
%
%   Arguments
%     X      the series: a row or column vector of finite values, not all
%            equal. X is not modified.
%     TAU    embedding delay, in samples; truncated toward zero.
%     M      embedding dimension; truncated toward zero.
%     W      Theiler window, in samples (0 or 1 exclude only the point
%            itself); truncated toward zero.
%     H      the prediction horizon, in samples; truncated toward zero.
%
%   Result
%     E      1-by-1 double, in units of the standard deviation of X.
%
%   Domain and errors
%     Four arguments are needed; TAU >= 1, M >= 1, W >= 0, H >= 1 and
%     P > W. Outside this domain the call is refused with an error whose
%     identifier is phasekit:prediction_error:REASON, REASON being
%     notEnoughInputs, notDouble, notVector, notFinite, notNumeric,
%     emptyInput, notInteger, outOfRange, tooShort or constant.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 20000, 10, 28, 8/3);
%     E = prediction_error(T(5001:5:end,1), 3, 3, 20)
%
%   See also NONLINEARITY_TEST, TIME_REVERSAL_ASYMMETRY, CORRELATION_SUM_AT.
