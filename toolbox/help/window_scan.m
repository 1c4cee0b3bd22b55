% WINDOW_SCAN  C-C method over delays 1..T: delay and embedding window.
%
%   [SMEAN, DSMEAN, SCOR] = WINDOW_SCAN(X, T) evaluates, for every delay
%   t = 1..T, the C-C statistic S(m, N, r, t) of S_STAT for the dimensions
%   m = 2, 3, 4, 5 and the radii r = sigma/2, sigma, 3*sigma/2, 2*sigma
%   (sigma the population standard deviation of X, divisor N), and
%   condenses the sixteen values into three curves:
%       SMEAN(t)  = mean of the sixteen values S(m, r, t)
%       DSMEAN(t) = mean over m of ( max over r - min over r of S(m, r, t) )
%       SCOR(t)   = DSMEAN(t) + abs(SMEAN(t))
%   Reading the curves (Kim, Eykholt & Salas 1999): the delay is the first
%   zero crossing of SMEAN, or the first local minimum of DSMEAN; the
%   embedding window tau_w = (m - 1)*tau is the t of the global minimum of
%   SCOR; the embedding dimension follows as m = tau_w/tau + 1.
%
%   Arguments
%     X      the series, an N-by-1 column vector, in the units of the
%            measurement. Its length is its number of ROWS: a 1-by-N row
%            vector is a series of one sample, and of a matrix only the
%            first column is used. Pass X(:) to be safe.
%     T      largest delay, in samples; truncated toward zero.
%
%   Results
%     SMEAN, DSMEAN, SCOR
%            T-by-1 double columns; element t holds the value for delay t.
%            T = 0 gives three empty 0-by-1 columns.
%
%   Domain and errors
%     Both arguments are needed. X must be a full double array (complex: the
%     real part is used); T a numeric scalar, finite, within the 32-bit
%     integer range and at least 0 after truncation. Outside this domain the
%     call is refused with an error whose identifier is
%     phasekit:window_scan:REASON, REASON being notEnoughInputs, notDouble,
%     notNumeric, emptyInput, notInteger or outOfRange (T < 0). An empty
%     series or a series of one sample gives curves of zeros. The work
%     grows like 16*N^2*(1 + 1/2 + ... + 1/T) pair tests: a few thousand
%     samples and T of a few tens take seconds. In Octave, Ctrl-C ends a
%     long call at once (nothing is assigned); the MATLAB plug-ins run the
%     call to its end.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 4001, 10, 28, 8/3);
%     [Smean, dSmean, Scor] = window_scan(T(1:2:end,1), 40);
%
%   See also S_STAT, S_STAT_LAGGED, LAG_INFORMATION, PAIR_COUNT_GRID.
