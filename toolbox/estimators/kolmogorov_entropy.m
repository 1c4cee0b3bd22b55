% KOLMOGOROV_ENTROPY  Kolmogorov entropy per dimension and its convergence in m.
%   K = KOLMOGOROV_ENTROPY(X, FS) estimates the Kolmogorov entropy of the
%   series X, in nats per unit of time (FS samples per unit of time, any
%   positive real), by
%   the maximum-likelihood method of DIVERGENCE_ENTROPY (Schouten, Takens
%   & van den Bleek 1994) over the embedding dimensions m = 1..20, and
%   reports the mean over the three highest dimensions. The end reserve
%   is chosen here: it starts at 32 thinned samples and is doubled until
%   every walk ends inside the data, at most up to half the thinned
%   series, so the search always ends.
%   [K, INFO] = KOLMOGOROV_ENTROPY(X, FS [, NAME, VALUE]) takes options
%   and returns K per dimension and the verdict.
%
%   KOLMOGOROV_ENTROPY(..., 'Progress', true) prints a line in the command
%   window for each stage of the work: its name as it begins and its time as
%   it ends; a stage of more than two seconds adds its percentage every
%   three seconds, as in "correlation_dimension: pair counts, 10 dimensions
%   x 41 radii ... 12% 40% 71% 9.2 s". A text in place of true begins each
%   line in place of the name. The results are the same; default false
%   (nothing printed).
%
%   Options (name, default)
%     'Delay'       thinning step, in samples; default twice ESTIMATE_DELAY(X),
%                   so that the default dimensions span several mean orbits.
%     'Dimensions'  embedding dimensions, ascending; default 1:20.
%     'Theiler'     least index separation of a pair, in thinned samples;
%                   default ceil(autocorrelation time / delay).
%     'Bound'       an upper bound on K to compare with (the sum of the
%                   positive Lyapunov exponents bounds K); [] for none.
%                   Default (NaN) the largest exponent at the entropy's
%                   delay, LYAPUNOV_EXPONENT(X, FS, 'Delay', INFO.delay),
%                   used only where it is that sum (embedding dimension 3
%                   or less: one positive exponent) and with its own error
%                   (its spread, at least a tenth of it) added to K's.
%     'Tolerance'   largest change of K over the three highest dimensions,
%                   relative to K, for K to count as converged in m; default 0.1.
%     'Radius'      the radius within which a pair is close and beyond which
%                   it has parted, in the units of X; default the mean
%                   absolute deviation of the thinned series.
%     'Surrogates'  compare the estimate with those of this many IAAFT
%                   surrogates of X (see "Comparison with surrogates");
%                   default none.
%     'Seed'        seed of the surrogates, a whole number from 0 to 2^53;
%                   default 0. Only with 'Surrogates'.
%
%   The rule
%     K is the mean of K(m) over the three highest dimensions (below the
%     first whose K(m) is not finite, where too few close pairs are left)
%     and INFO.spread the larger of their standard deviation and the change
%     of K(m) over them. K has converged in m when that change is at most
%     Tolerance times K. A note is added when K exceeds the bound by more
%     than its spread (the entropy is then overestimated: too few
%     dimensions, or noise). K is NaN with a note when no reserve up to
%     the limit lets every walk end, and when close pairs part after fewer
%     than two thinned steps on average (INFO.mean_walk): then they part
%     as fast as the radius resolves, as in noise.
%
%   What INFO.converged shows
%     That K(m) changes by at most Tolerance times K over the three highest
%     dimensions, on a series long enough for the rule, and does not exceed
%     its bound. A converged K is not a test of determinism: linear
%     stochastic series give converging K(m) too; compare with surrogates.
%
%     INFO.converged is false too, with a note that says what to do,
%     wherever the series cannot support the number, whatever its curves
%     look like: drift (the means of ten segments vary by more than 0.25 of
%     its variance: a random walk, a trend; code nonStationary), a few
%     outliers (beyond 10 robust units, 1.4826 median absolute deviations,
%     of the median; the note names them; code outliers), a coarse
%     quantisation (256 levels or fewer over the range: 8-bit data; code
%     quantised), samples that look independent at every lag (white noise;
%     code independent), a straight line (code trivial).
%
%   Short series
%     A series shorter than the rule is made for (1000 delay vectors, 100
%     points or thinned vectors, 1000 samples for the delay) is
%     still estimated, with INFO.converged false and a note saying what is
%     short (code shortSeries); where nothing can be computed the estimate
%     is NaN with a note (code tooShort), and a series too short for the
%     options passed is refused.
%
%   Long series
%     The walks of every close pair grow with the square of the thinned
%     length: a thinned series longer than 200000 samples is cut to its
%     first 200000 (note code cutSeries). A series of 10^6 samples at the
%     default step of twice a delay of 3 is not cut; white noise (delay 1,
%     step 2) is.
%
%   INFO fields
%     delay, theiler, dimensions   the embedding
%     per_dimension   K(m) for every dimension, nats per unit of time
%     top             the three dimensions K is read from
%     mean_walk       mean steps of a walk behind K, 1/(1 - exp(-K*delay/FS))
%     reserve         the end reserve the walks needed, thinned samples
%     radius          the radius of the walks, in the units of X
%     spread, bound, converged, notes, note_codes (a code for each note), rule
%
%   Comparison with surrogates
%     With 'Surrogates', n the estimator runs again on n IAAFT surrogates
%     of X (SURROGATES: the same values and, closely, the same spectrum:
%     a linear Gaussian process seen through a static monotone function),
%     with the delay, Theiler window that the data's
%     estimate used, and ranks the data's K among theirs. The test is
%     one-sided: a deterministic series gives a lower number than linear
%     noise, which fills every dimension and makes new information at
%     every step; 19 surrogates are the fewest that can show it (p =
%     (a + 1) / (n + 1) <= 0.05, a the surrogates at or below the data's).
%     A series on which the rule finds no converging entropy (NaN) ranks
%     above every number, ties among them, so that one statistic judges
%     the data and every surrogate (INFO.notes counts them). Surrogate k of
%     seed s is the same series whatever n, on every host.
%       surrogate_estimates  n-by-1, the surrogates' estimates (NaN: none)
%       surrogate_seed       the seed
%       surrogate_p          the rank p-value
%       differs              true when K differs at the 5 % level
%       surrogate_verdict    "differs from linear surrogates: ..." or
%                            "does not differ from linear surrogates: ..."
%     A converged number that does not differ is no evidence of
%     determinism: linear noise with this spectrum gives one like it.
%
%   Errors
%     phasekit:kolmogorov_entropy:REASON, REASON being notNumeric,
%     notVector, notFinite (the message names the first such sample), constant,
%     tooShort (with the number of samples needed), badRate, badOption, badSeed,
%     unknownOption,
%     notEnoughInputs (the call form), tooManyOutputs.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 60000, 10, 28, 8/3);
%     [K, info] = kolmogorov_entropy(T(10001:5:end, 1), 20, 'Bound', 0.906)
%
%   See also DIVERGENCE_ENTROPY, LYAPUNOV_EXPONENT, CORRELATION_DIMENSION.
