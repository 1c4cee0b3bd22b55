% DIVERGENCE_ENTROPY  Maximum-likelihood Kolmogorov entropy of divergence times.
%   K = DIVERGENCE_ENTROPY(X, FS, TAU, DIMS, BMAX) thins the series X to
%   every TAU-th sample, y = X(1:TAU:end) (floor(N/TAU) samples), embeds y
%   with m consecutive thinned samples for each m = DIMS(j), and follows
%   every pair of delay vectors that lies within the radius r (max norm,
%   closed ball) forward, one thinned sample at a time, until the newest
%   coordinates differ by more than r. From the mean number of steps b
%   over all such pairs the estimate is (Schouten, Takens & van den Bleek
%   1994)
%       K = -log(1 - 1/mean(b)) * FS / TAU.
%   The radius is not a parameter: it is the mean absolute deviation of y
%   from its mean. Only vectors below the last BMAX take part in pairs; the
%   last BMAX are the room into which a walk may run.
%   K = DIVERGENCE_ENTROPY(X, FS, TAU, DIMS, BMAX, W) keeps only pairs whose
%   start indices differ by at least W thinned samples (default W = 1).
%
%   Arguments
%     X      the series; its length N is the larger of its two sizes, so a
%            row and a column vector read alike. X is not modified.
%     FS     sampling frequency: samples of X per unit of time; truncated
%            toward zero to an integer (choose the time unit so that it is
%            one).
%     TAU    thinning step, in samples of X: the embedding delay and the
%            step of a walk; truncated toward zero.
%     DIMS   list of embedding dimensions; each truncated toward zero.
%     BMAX   end reserve, in thinned samples; truncated toward zero. It must
%            exceed the longest divergence walk (see below).
%     W      minimum index separation of the two vectors of a pair (Theiler
%            window), in thinned samples; truncated toward zero. W = 0 pairs
%            a vector with itself, which never separates.
%
%   Result
%     K      1-by-numel(DIMS) double row, in nats per unit of time (per
%            sample when FS = 1). NaN when no pair is close (for instance
%            when BMAX leaves no usable vector, or X holds NaN); Inf when
%            every close pair separates at the first step.
%
%   Domain and errors
%     At least five arguments are needed. X must be a full double array
%     (complex: the real part is used; convert other classes with
%     double(X)); DIMS a full numeric vector and FS, TAU, BMAX and W numeric
%     scalars, of any numeric class. FS, TAU, BMAX, W and every entry of
%     DIMS must be finite and within the 32-bit integer range; after
%     truncation TAU >= 1, BMAX >= 0, W >= 0 and 1 <= DIMS(j) <=
%     floor(N/TAU). Outside this domain the call is refused with an error
%     whose identifier is phasekit:divergence_entropy:REASON, REASON being
%     notEnoughInputs, notDouble, notNumeric, emptyInput, notInteger or
%     outOfRange. When a close pair is still within r after its walk has
%     reached the last thinned sample, the call ends with the toolbox's own
%     message, a line in Chinese (code page 936 bytes) meaning "bmax is too
%     small", and returns nothing: raise BMAX and call again. A constant
%     series and W = 0 always end so whenever a pair is examined. The work
%     grows like (N/TAU)^2/2 sample tests; in Octave, Ctrl-C ends a long
%     call at once (nothing is assigned), the MATLAB plug-ins run it to its
%     end.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 30001, 10, 28, 8/3);
%     K = divergence_entropy(T(1:5:end,1), 20, 3, 2:6, 400, 10)
%
%   See also PAIR_COUNT_GRID, LAG_INFORMATION, WINDOW_SCAN.
