% PAIR_COUNT_GRID  Correlation integrals C(m, r) for the correlation dimension.
%   C = PAIR_COUNT_GRID(X, TAU, DIMS, RADII, W) normalises the series X to
%       y = (X - mean(X)) / range,   range = max(max(X), 0) - min(min(X), 0)
%   (the range of X together with 0, so a series of one sign is measured
%   from 0), embeds y with delay TAU and returns, for every dimension
%   m = DIMS(j) and radius r = RADII(q), the correlation integral
%       C(j, q) = fraction of the pairs (a, b) of delay vectors with
%                 b - a >= W whose max-norm distance is at most r
%   (Grassberger & Procaccia 1983). A distance equal to r counts as
%   within (a closed ball) and a NaN difference never separates a pair.
%   The correlation dimension is the slope of log C against log r in the
%   scaling range, where that slope no longer grows with m.
%
%   Arguments
%     X      the series; its length is the larger of its two sizes, so a
%            row and a column vector read alike. X is not modified.
%     TAU    embedding delay, in samples; truncated toward zero.
%     DIMS   list of embedding dimensions; each truncated toward zero.
%     RADII  list of radii, in units of the normalised series y (whose
%            values span at most 1): typically logarithmically spaced
%            between 1e-3 and 0.5.
%     W      Theiler window: the smallest index distance b - a of a pair,
%            in samples; truncated toward zero. W = 1 takes every pair of
%            distinct vectors, W = 0 also each vector with itself; choose
%            W above the autocorrelation time to keep neighbours in time
%            from posing as neighbours on the attractor.
%
%   Result
%     C      numel(DIMS)-by-numel(RADII) double matrix: row j for DIMS(j),
%            column q for RADII(q), values in [0, 1]. A cell with fewer
%            than two delay vectors, or with no pair b - a >= W, is 0; a
%            dimension of 0 or less compares nothing and gives 1.
%
%   Domain and errors
%     All five arguments are needed. X and RADII must be full double arrays
%     (complex: real parts are used; convert other classes with double(X));
%     DIMS a full numeric vector and TAU and W numeric scalars, of any
%     numeric class. TAU, W and every entry of DIMS must be finite and
%     within the 32-bit integer range, and TAU and W at least 0 after
%     truncation. Outside this domain the call is refused with an error
%     whose identifier is phasekit:pair_count_grid:REASON, REASON being
%     notEnoughInputs, notDouble, notNumeric, emptyInput, notInteger or
%     outOfRange. A series of zeros normalises to NaN, and every cell with a
%     pair is then 1. The work per cell is about (M - W)^2/2 pair tests, M =
%     N - (m-1)*TAU.
%     In Octave, Ctrl-C ends a long call at once (nothing is assigned);
%     the MATLAB plug-ins run the call to its end.
%
%   Example
%     T = convection_flow([1 1 1], 0.02, 3001, 10, 28, 8/3);
%     C = pair_count_grid(T(:,1), 8, 1:5, logspace(-2.5, -0.5, 9), 50);
%
%   See also DIVERGENCE_ENTROPY, LAG_INFORMATION, WINDOW_SCAN.
