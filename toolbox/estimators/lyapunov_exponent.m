% LYAPUNOV_EXPONENT  Largest Lyapunov exponent from the mean log divergence.
%   LAMBDA = LYAPUNOV_EXPONENT(X, FS) follows every delay vector of the
%   series X and its nearest neighbour forward and takes the mean log of
%   their distance, y(k), k steps later (LYAPUNOV_DIVERGENCE; Rosenstein,
%   Collins & De Luca 1993). While the separation grows exponentially y
%   rises linearly in time; LAMBDA, in nats per unit of time, is the slope
%   of y against k/FS over the linear range this function finds. FS is
%   the sampling rate, samples per unit of time (any positive real).
%   [LAMBDA, INFO] = LYAPUNOV_EXPONENT(X, FS [, NAME, VALUE]) takes
%   options and returns the curve, the range and the verdict.
%
%   LYAPUNOV_EXPONENT(..., 'Progress', true) prints a line in the command
%   window for each stage of the work: its name as it begins and its time as
%   it ends; a stage of more than two seconds adds its percentage every
%   three seconds, as in "correlation_dimension: pair counts, 10 dimensions
%   x 41 radii ... 12% 40% 71% 9.2 s". A text in place of true begins each
%   line in place of the name. The results are the same; default false
%   (nothing printed).
%
%   Options (name, default)
%     'Delay'      embedding delay, in samples; default ESTIMATE_DELAY(X).
%     'Dimension'  embedding dimension; default ESTIMATE_DIMENSION(X, tau)
%                  (5 when that cannot judge, with a note).
%     'Theiler'    Theiler window, in samples; default the larger of the
%                  autocorrelation time and (m-1)*tau.
%     'Steps'      largest number of steps k followed; default
%                  min(60*tau, floor(N/4)).
%     'Tolerance'  how far the slopes of the three thirds of the range may
%                  differ, relative to the slope over the whole range;
%                  default 0.1.
%     'MinRise'    least rise of y over the range, in nats; default 1.5 (a
%                  factor 4.5 in distance: over less, exponential growth
%                  cannot be told from the approach to saturation, as on
%                  short series whose neighbours start far apart).
%     'MinHeadroom' how many times closer than where their divergence
%                  saturates the neighbours must start, max y - y(0) >=
%                  log(MinHeadroom); default 20. Up to a fifth less still
%                  gives an exponent, not converged, with a note and a
%                  wider spread; less than that gives NaN.
%     'Surrogates'  compare the estimate with those of this many IAAFT
%                   surrogates of X (see "Comparison with surrogates");
%                   default none.
%     'Seed'        seed of the surrogates, a whole number from 0 to 2^53;
%                   default 0. Only with 'Surrogates'.
%
%   The rule
%     Every range k = a..b of at least max(6, Steps/10) points is fitted
%     by least squares, as are its three thirds. The range is linear when
%     its slope is positive, y rises by at least MinRise over it and the
%     slopes of its thirds differ by at most Tolerance times its slope
%     (thirds, not halves, leave out the bend towards saturation; six
%     points, as a map's divergence saturates within a dozen steps).
%     No range is sought when the neighbours start less than 0.8 times
%     MinHeadroom closer than where their divergence saturates
%     (INFO.headroom = max y - y(0)): the series is then too short or too
%     noisy; below MinHeadroom the exponent is not converged and its spread
%     wider. The widest linear range is taken (among equally wide ones,
%     the one whose thirds agree best); LAMBDA is its slope and
%     INFO.spread the largest minus the least slope of its thirds. Where no range is
%     linear (noise: y jumps to its final level at once) LAMBDA is NaN
%     with a note; a range that reaches the last step is noted, as the
%     growth may go on beyond it.
%
%   What INFO.converged shows
%     That the mean log divergence rises along a straight line over a wide
%     enough range, from neighbours at least MinHeadroom times closer than
%     where they saturate. A positive, converged exponent is not proof of
%     chaos: drifting and coloured stochastic series also separate their
%     neighbours; compare with surrogates.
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
%   INFO fields
%     delay, dimension, theiler, steps   the embedding and the curve's length
%     time         k/FS for k = 0..Steps
%     divergence   y(k), in nats (LYAPUNOV_DIVERGENCE)
%     count        pairs behind each y(k)
%     headroom     max y - y(0), nats
%     range        [first last] indices into time of the linear range
%     fit          [slope intercept] of the line over that range
%     spread       the largest minus the least slope of its thirds
%     converged, notes, note_codes (a code for each note), rule
%
%   Comparison with surrogates
%     With 'Surrogates', n the estimator runs again on n IAAFT surrogates
%     of X (SURROGATES: the same values and, closely, the same spectrum:
%     a linear Gaussian process seen through a static monotone function),
%     with the delay, Theiler window and embedding dimension that the data's
%     estimate used, and ranks the data's LAMBDA among theirs. The test is
%     two-sided: linear noise can give a larger or a smaller slope;
%     39 surrogates are the fewest that can show it (p = 2 (min(a, b) + 1)
%     / (n + 1) <= 0.05, a and b the surrogates at or below and at or
%     above the data's).
%     A series on which the rule finds no linear range of the divergence (NaN) ranks
%     above every number, ties among them, so that one statistic judges
%     the data and every surrogate (INFO.notes counts them). Surrogate k of
%     seed s is the same series whatever n, on every host.
%       surrogate_estimates  n-by-1, the surrogates' estimates (NaN: none)
%       surrogate_seed       the seed
%       surrogate_p          the rank p-value
%       differs              true when LAMBDA differs at the 5 % level
%       surrogate_verdict    "differs from linear surrogates: ..." or
%                            "does not differ from linear surrogates: ..."
%     A converged number that does not differ is no evidence of
%     determinism: linear noise with this spectrum gives one like it.
%
%   Errors
%     phasekit:lyapunov_exponent:REASON, REASON being notNumeric,
%     notVector, notFinite (the message names the first such sample), constant,
%     tooShort (with the number of samples needed), badRate, badOption, badSeed,
%     unknownOption,
%     notEnoughInputs (the call form), tooManyOutputs.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 60000, 10, 28, 8/3);
%     [lambda, info] = lyapunov_exponent(T(10001:5:end, 1), 20);
%     plot(info.time, info.divergence)
%
%   See also LYAPUNOV_DIVERGENCE, ESTIMATE_DIMENSION, KOLMOGOROV_ENTROPY.
