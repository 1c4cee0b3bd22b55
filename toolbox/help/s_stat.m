% S_STAT  C-C statistic S(m, N, r, t), for the delay and embedding window.
%   S = S_STAT(M, X, R, T) splits the series X of N samples into T
%   interleaved subseries (subseries s holds X(s), X(s+T), X(s+2T), ...,
%   for s = 1..T, each of floor(N/T) samples; the last mod(N, T) samples
%   take no part) and returns
%       S = (1/T) * sum over s of ( C_M(s) - C_1(s)^M )
%   where C_m(s) is the correlation sum of the m-dimensional delay vectors
%   of subseries s, formed with delay 1 inside the subseries (delay T in
%   X): the fraction of pairs of distinct vectors that lie within R of
%   each other in the max norm. A coordinate difference equal to R lies
%   within (a closed ball); a NaN difference never separates a pair.
%   S measures the serial dependence left at the delay T (Kim, Eykholt &
%   Salas 1999); WINDOW_SCAN sweeps it over T.
%
%   Arguments
%     M      embedding dimension, truncated toward zero; the C-C method
%            uses 2 to 5. M = 1 gives S = 0.
%     X      the series, an N-by-1 column vector, in the units of the
%            measurement. Its length is its number of ROWS: a 1-by-N row
%            vector is a series of one sample, and of a matrix only the
%            first column is used. Pass X(:) to be safe.
%     R      radius, in the units of X. The C-C method uses R = j*sigma/2,
%            j = 1..4, sigma the standard deviation of X.
%     T      number of subseries, the candidate delay in samples; truncated
%            toward zero.
%
%   Result
%     S      1-by-1 double.
%
%   Domain and errors
%     All four arguments are needed. X must be a full double array (complex:
%     the real part is used); M, R and T numeric scalars. M and T must be
%     finite and within the 32-bit integer range, and T at least 1 after
%     truncation. Outside this domain the call is refused with an error
%     whose identifier is phasekit:s_stat:REASON, REASON being
%     notEnoughInputs, notDouble, notNumeric, emptyInput, notInteger or
%     outOfRange (T < 1). Degenerate inputs give values: T > N gives 0, and
%     a subseries too short for two M-dimensional vectors contributes
%     -C_1(s)^M.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 3001, 10, 28, 8/3); x = T(:,1);
%     S = s_stat(3, x, std(x, 1), 10)
%
%   See also WINDOW_SCAN, S_STAT_LAGGED, LAG_INFORMATION.
