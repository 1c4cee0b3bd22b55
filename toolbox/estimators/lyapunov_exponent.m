% LYAPUNOV_EXPONENT  Largest Lyapunov exponent from the mean log divergence.
%   LAMBDA = LYAPUNOV_EXPONENT(X, FS) follows every delay vector of the
%   series X and its nearest neighbour forward and takes the mean log of
%   their distance, y(k), k steps later (LYAPUNOV_DIVERGENCE; Rosenstein,
%   Collins & De Luca 1993). While the separation grows exponentially y
%   rises linearly in time; LAMBDA, in nats per unit of time, is the slope
%   of y against k/FS over the linear range this function finds. FS is
%   the sampling rate, samples per unit of time.
%   [LAMBDA, INFO] = LYAPUNOV_EXPONENT(X, FS, NAME, VALUE, ...) takes
%   options and returns the curve, the range and the verdict.
%
%   Options (name, default)
%     'Delay'      embedding delay, in samples; default ESTIMATE_DELAY(X).
%     'Dimension'  embedding dimension; default ESTIMATE_DIMENSION(X, tau)
%                  (5 when that cannot judge, with a note).
%     'Theiler'    Theiler window, in samples; default the larger of the
%                  autocorrelation time and (m-1)*tau.
%     'Steps'      largest number of steps k followed; default
%                  min(60*tau, floor(N/4)).
%     'Tolerance'  how far the slopes of the two halves of the range may
%                  differ, relative to the slope over the whole range;
%                  default 0.1.
%     'MinRise'    least rise of y over the range, in nats; default 1.5 (a
%                  factor 4.5 in distance: over less, exponential growth
%                  cannot be told from the approach to saturation, as on
%                  short series whose neighbours start far apart).
%
%   The rule
%     Every range k = a..b of at least max(10, Steps/10) steps is fitted
%     by least squares, as are its two halves. The range is linear when
%     its slope is positive, y rises by at least MinRise over it and the
%     slopes of its halves differ by at most Tolerance times its slope.
%     No range is sought when the neighbours start less than 20 times
%     closer than where their divergence saturates (max y - y(0) < log 20,
%     INFO.headroom): the series is then too short or too noisy. The
%     widest linear range is taken (among equally wide ones, the one
%     whose halves agree best); LAMBDA is its slope and INFO.spread the
%     the difference of the slopes of its halves. Where no range is
%     linear (noise: y jumps to its final level at once) LAMBDA is NaN
%     with a note; a range that reaches the last step is noted, as the
%     growth may go on beyond it.
%
%   What INFO.converged shows
%     That the rule's conditions held on these curves, and that none of
%     these was found in the series: drift (the means of ten segments vary
%     by more than 0.25 of its variance: a random walk, a trend), a few
%     outliers (beyond 10 robust units, 1.4826 median absolute deviations,
%     of the median; the note names them), a coarse quantisation (256
%     levels or fewer over the range: 8-bit data), samples that look
%     independent at every lag (white noise), a straight line. Each makes
%     converged false with a note that says what to do. A converged number
%     is not a test of determinism: a linear stochastic process, or noise
%     filtered to look smooth, can pass every rule; compare the number with
%     that of surrogate series to test that.
%
%   INFO fields
%     delay, dimension, theiler, steps   the embedding and the curve's length
%     time         k/FS for k = 0..Steps
%     divergence   y(k), in nats (LYAPUNOV_DIVERGENCE)
%     count        pairs behind each y(k)
%     headroom     max y - y(0), nats
%     range        [first last] indices into time of the linear range
%     fit          [slope intercept] of the line over that range
%     spread       the difference of the slopes of its two halves
%     converged, notes, rule
%
%   Errors
%     phasekit:lyapunov_exponent:REASON, REASON being notNumeric,
%     notVector, notFinite (the message names the first such sample), constant,
%     tooShort (with the number of samples needed), badRate, badOption,
%     unknownOption, missingPlugin.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 60000, 10, 28, 8/3);
%     [lambda, info] = lyapunov_exponent(T(10001:5:end, 1), 20);
%     plot(info.time, info.divergence)
%
%   See also LYAPUNOV_DIVERGENCE, ESTIMATE_DIMENSION, KOLMOGOROV_ENTROPY.
