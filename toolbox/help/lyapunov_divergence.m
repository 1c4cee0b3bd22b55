% LYAPUNOV_DIVERGENCE  Divergence giving the largest Lyapunov exponent.
%
%   [Y, COUNT] = LYAPUNOV_DIVERGENCE(X, TAU, M, W, K) embeds the series X in
%   dimension M with delay TAU, v_i = (X(i), X(i+TAU), ..., X(i+(M-1)*TAU)),
%   keeps the first P = N - (M-1)*TAU - K points (so that every point and
%   its neighbour can be followed K steps), finds each point's nearest
%   neighbour j in the max norm D among the points at least W samples away
%   (distance 0 excluded; among equal distances the earliest point), and
%   follows both (Rosenstein, Collins & De Luca 1993):
%       d_i(k) = D(v_{i+k}, v_{j+k}),   k = 0 ... K
%       Y(k+1) = mean of log(d_i(k)) over the pairs with d_i(k) > 0.
%   The largest Lyapunov exponent is the slope of Y(k+1) against k*dt (dt
%   the sampling interval) over the range of k where Y grows linearly,
%   before it levels off at the size of the attractor.
%
%   Arguments
%     X      the series: a row or column vector of finite values (length N).
%            X is not modified.
%     TAU    embedding delay, in samples; truncated toward zero.
%     M      embedding dimension; truncated toward zero.
%     W      Theiler window, in samples: a neighbour is at least W samples
%            away from its point (W = 1 excludes only the point itself; use
%            about one mean period); truncated toward zero.
%     K      number of steps followed, in samples; truncated toward zero.
%
%   Result
%     Y      (K+1)-by-1 double, Y(k+1) the mean natural log of the distance
%            after k steps, in log units of X. NaN where COUNT is 0.
%     COUNT  (K+1)-by-1 double, the number of pairs averaged in Y(k+1):
%            0 throughout when no point has a neighbour (a constant series,
%            W too wide) or P <= 0.
%
%   Domain and errors
%     Five arguments are needed. X must be a full double vector (complex:
%     the real part is used; convert other classes with double(X)) with
%     every element finite; TAU, M, W and K are numeric scalars of any
%     numeric class, finite and within the 32-bit integer range, and after
%     truncation TAU >= 1, M >= 1, W >= 1 and 0 <= K <= 2147483646.
%     Outside this domain the call is refused with an error whose
%     identifier is phasekit:lyapunov_divergence:REASON, REASON being
%     notEnoughInputs, notDouble, notVector, notFinite, notNumeric,
%     emptyInput, notInteger or outOfRange.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 100000, 10, 28, 8/3);
%     y = lyapunov_divergence(T(1:5:end,1), 3, 5, 20, 100); plot((0:100)*0.05, y)
%
%   See also FALSE_NEIGHBOUR_SCAN, DIVERGENCE_ENTROPY, PAIR_COUNT_GRID.
