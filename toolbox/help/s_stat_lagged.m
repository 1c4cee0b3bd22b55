% S_STAT_LAGGED  C-C statistic with its own embedding delay and subset count.
%   S = S_STAT_LAGGED(M, X, R, TAU, T) embeds the whole series X once with
%   delay TAU, giving the M-dimensional vectors
%       v_i = (X(i), X(i+TAU), ..., X(i+(M-1)*TAU)),  i = 1..N-(M-1)*TAU,
%   splits the vectors into T interleaved subsets by their start index
%   (subset s holds v_s, v_(s+T), v_(s+2T), ...), and returns
%       S = mean over s of C_M(subset s) - ( mean over s of C_1(s) )^M
%   where C_M is the correlation sum of a subset (fraction of pairs of
%   distinct vectors within R of each other in the max norm, closed ball)
%   and C_1(s) that of the s-th of T interleaved subseries of X. Unlike
%   S_STAT, the subsets are formed from the vectors and the averages are
%   taken before the power; for TAU = 1 and T = 1 the two agree.
%
%   Arguments
%     M      embedding dimension, truncated toward zero. M = 1 gives S = 0.
%     X      the series, an N-by-1 column vector, in the units of the
%            measurement. Its length is its number of ROWS: a 1-by-N row
%            vector is a series of one sample, and of a matrix only the
%            first column is used. Pass X(:) to be safe.
%     R      radius, in the units of X.
%     TAU    embedding delay, in samples; truncated toward zero.
%     T      number of interleaved subsets; truncated toward zero.
%
%   Result
%     S      1-by-1 double.
%
%   Domain and errors
%     All five arguments are needed. X must be a full double array
%     (complex: the real part is used); M, R, TAU and T numeric scalars. M,
%     TAU and T must be finite and within the 32-bit integer range; after
%     truncation TAU must be at least 0 and T at least 1. Outside this
%     domain the call is refused with an error whose identifier is
%     phasekit:s_stat_lagged:REASON, REASON being notEnoughInputs,
%     notDouble, notNumeric, emptyInput, notInteger or outOfRange. A series
%     too short for one vector, N < (M-1)*TAU, is treated as a series with
%     no vector: C_M = 0 and S = -C_1^M. T larger than the number of
%     vectors leaves every subset empty (C_M = 0).
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 3001, 10, 28, 8/3); x = T(:,1);
%     S = s_stat_lagged(3, x, std(x, 1), 10, 4)
%
%   See also S_STAT, WINDOW_SCAN.
