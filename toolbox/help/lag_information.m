% LAG_INFORMATION  Average mutual information against lag: the embedding delay.
%   I = LAG_INFORMATION(X, L, B) estimates, for every lag tau = 0..L, the
%   average mutual information between X(i) and X(i+tau),
%       I(tau) = sum over bins a, b of P_ab * log2( P_ab / (p_a * p_b) )
%   with a histogram of B bins of equal width over [min(X), max(X)]
%   (Fraser & Swinney 1986). Bin k holds the values in (e_(k-1), e_k];
%   the first bin also holds min(X). The marginals p come from the whole
%   series, the joint P_ab of a lag from its N - tau pairs. The first
%   minimum of I over tau is the usual choice of embedding delay.
%
%   Arguments
%     X      the series, an N-by-1 column vector. Its length is its number
%            of ROWS: a 1-by-N row vector is a series of one sample (all
%            results 0), and of a matrix only the first column is used.
%            Pass X(:) to be safe.
%     L      largest lag, in samples; truncated toward zero.
%     B      number of bins; truncated toward zero. 16 to 64 suit a few
%            thousand samples.
%
%   Result
%     I      (L+1)-by-1 double column, in bits; I(tau+1) is the value for
%            lag tau. I(1), lag 0, is the entropy of the bin distribution.
%            Lags of N and more have no pairs and give 0; L = -1 gives an
%            empty 0-by-1 column. Because the marginals are those of the
%            whole series, I at a small lag can exceed I at lag 0.
%
%   Domain and errors
%     All three arguments are needed. X must be a full double array
%     (complex: the real part is used); L and B numeric scalars, finite and
%     within the 32-bit integer range; after truncation L at least -1 and B
%     between 1 and 46340 (so that the B*B table fits 32 bits). Outside this
%     domain the call is refused with an error whose identifier is
%     phasekit:lag_information:REASON, REASON being notEnoughInputs,
%     notDouble, notNumeric, emptyInput, notInteger or outOfRange. A
%     constant series, an empty one and B = 1 give zeros.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 20001, 10, 28, 8/3);
%     I = lag_information(T(:,1), 100, 32); plot(0:100, I)
%
%   See also WINDOW_SCAN, S_STAT, PAIR_COUNT_GRID.
