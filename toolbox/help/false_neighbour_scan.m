% FALSE_NEIGHBOUR_SCAN  False nearest neighbours by embedding dimension.
%
%   [E1, E2] = FALSE_NEIGHBOUR_SCAN(X, TAU, MMAX, W) embeds the series X in
%   every dimension d = 1 ... MMAX+1 with delay TAU, v_i = (X(i), X(i+TAU),
%   ..., X(i+(d-1)*TAU)), for the M_d = N - d*TAU points that also have the
%   next coordinate X(i+d*TAU), and finds each point's nearest neighbour j
%   in the max norm D_d among the points at least W samples away from it
%   (distance 0 excluded; among equal distances the earliest point). With
%   delta_i = |X(i+d*TAU) - X(j+d*TAU)| (Cao 1997)
%       a_i   = max(D_d(i,j), delta_i) / D_d(i,j)   (distance in d+1 over d)
%       E(d)  = mean of a_i,   Estar(d) = mean of delta_i
%       E1(d) = E(d+1) / E(d), E2(d) = Estar(d+1) / Estar(d).
%   E1(d) stops changing (levels off near 1) once d reaches the smallest
%   embedding dimension that unfolds the attractor: take the first d after
%   which E1 stays flat. E2(d) stays near 1 for every d only for random
%   data; a deterministic signal has E2(d) clearly away from 1 for some d.
%
%   Arguments
%     X      the series: a row or column vector of finite values (length N).
%            X is not modified.
%     TAU    embedding delay, in samples; truncated toward zero.
%     MMAX   largest dimension d reported; truncated toward zero.
%     W      Theiler window, in samples: a point's neighbour is at least W
%            samples away from it (W = 1 excludes only the point itself;
%            about one mean period keeps out neighbours along the same
%            stretch of trajectory); truncated toward zero.
%
%   Result
%     E1, E2  MMAX-by-1 doubles, E1(d) and E2(d) for d = 1 ... MMAX. NaN
%             where E(d), E(d+1) (or Estar) cannot be formed: no point has a
%             neighbour (a constant series, W too wide) or N <= d*TAU.
%
%   Domain and errors
%     Four arguments are needed. X must be a full double vector (complex:
%     the real part is used; convert other classes with double(X)) with
%     every element finite; TAU, MMAX and W are numeric scalars of any
%     numeric class, finite and within the 32-bit integer range, and after
%     truncation TAU >= 1, MMAX >= 1 and W >= 1. Outside this domain the
%     call is refused with an error whose identifier is
%     phasekit:false_neighbour_scan:REASON, REASON being notEnoughInputs,
%     notDouble, notVector, notFinite, notNumeric, emptyInput, notInteger
%     or outOfRange.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 100000, 10, 28, 8/3);
%     [E1, E2] = false_neighbour_scan(T(1:5:end,1), 3, 10, 20)
%
%   See also LYAPUNOV_DIVERGENCE, WINDOW_SCAN, LAG_INFORMATION.
