% SURROGATES  Surrogate series of a linear null hypothesis.
%
%   S = SURROGATES(X, N, KIND, SEED) makes N surrogates of the series X, one
%   a column of S. Each realises a null hypothesis about X (Theiler et al.
%   1992; Schreiber & Schmitz 1996, 2000); a statistic of the data that
%   differs from the surrogates' rejects it (see NONLINEARITY_TEST).
%     'shuffle'  a random permutation of X: independent samples.
%     'phase'    the Fourier transform of X with random phases, the
%                magnitudes, the mean and the Nyquist term kept: a linear
%                Gaussian process.
%     'aaft'     amplitude adjusted (Theiler et al. 1992): a linear Gaussian
%                process seen through a static monotone function; the
%                values are those of X, the spectrum only roughly kept.
%     'iaaft'    iterated AAFT (Schreiber & Schmitz 1996): the same null;
%                the values are exactly those of X and the spectrum is
%                approached by iterating until the rank order stops
%                changing (or CAP iterations).
%   [S, ITERATIONS] = SURROGATES(X, N, KIND, SEED) also returns the
%   iterations each surrogate took (0 but for 'iaaft'; a count equal to
%   the cap means the rank order may still have been changing).
%   [S, ITERATIONS] = SURROGATES(X, N, KIND, SEED, CAP) caps the iterations
%   of 'iaaft' at CAP (default 1000).
%   [S, ITERATIONS] = SURROGATES(X, N, KIND, SEED [, CAP] [, NAME, VALUE])
%   takes the option 'Progress', P: with P true the call shows its work in the
%   command window as it goes: a line that names the surrogates as they
%   begin, their percentage every few seconds and their time as they end,
%       surrogates: iaaft surrogates 1-39 of 1000000 samples ... 7% 15% 119.4 s
%   A text P begins the line in place of "surrogates: "; false (the
%   default) shows nothing. The surrogates are the same bits either way.
%
%   The seed fixes every surrogate: surrogate k of seed s is the same bits
%   whatever N, on every host (Octave, MATLAB on Linux and Windows, the
%   Python package). The random numbers come from a counter-based
%   generator (SplitMix64 over (seed, k, counter)); the Fourier transforms
%   have any length (no trimming) and use no mathematics library.
%   Caveats: the Fourier-based kinds treat X as periodic, so a jump from
%   the last sample to the first (end mismatch) looks like a step; and
%   they are stationary, so a drifting X is not matched.
%
%   Arguments
%     X      the series: a row or column vector of at least 2 finite
%            values, not all equal. X is not modified.
%     N      number of surrogates; truncated toward zero.
%     KIND   'shuffle', 'phase', 'aaft' or 'iaaft' (any case).
%     SEED   a whole number from 0 to 2^53.
%     CAP    the most iterations of 'iaaft'; truncated toward zero.
%     P      true, false, or a text of at most 63 bytes.
%
%   Result
%     S           length(X)-by-N double, one surrogate a column.
%     ITERATIONS  1-by-N double.
%
%   Domain and errors
%     Four arguments are needed. X must be a full double vector of finite
%     values with at least two that differ; N >= 1; CAP >= 1. Outside this
%     domain the call is refused with an error whose identifier is
%     phasekit:surrogates:REASON, REASON being notEnoughInputs, notDouble,
%     notVector, notFinite, notNumeric, emptyInput, notInteger, outOfRange,
%     unknownKind, badSeed, tooShort, constant, unknownOption or badOption.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 20000, 10, 28, 8/3);
%     [S, it] = surrogates(T(5001:5:end,1), 19, 'iaaft', 1);
%
%   See also NONLINEARITY_TEST, TIME_REVERSAL_ASYMMETRY, PREDICTION_ERROR.
