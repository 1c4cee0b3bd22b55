function [lambda, info] = lyapunov_exponent(x, fs, varargin)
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
caller = 'lyapunov_exponent';
if nargin < 2
  error('phasekit:lyapunov_exponent:badRate', ...
        'lyapunov_exponent: pass the sampling rate FS, samples per unit of time, after the series.');
end
fs = rate_argument(fs, caller);
opts = parse_options(caller, struct('Delay', [], 'Dimension', [], 'Theiler', [], 'Steps', [], ...
                                    'Tolerance', 0.1, 'MinRise', 1.5), varargin);
require_plugin('lyapunov_divergence', caller);
[x, tau, info.notes] = series_and_delay(x, caller, opts.Delay, {});
if isempty(opts.Dimension)
  m = NaN;
  if exist('false_neighbour_scan', 'file') == 3
    try
      m = estimate_dimension(x, tau);
    catch err
      if isempty(strfind(err.identifier, ':tooShort'))
        rethrow(err);
      end
    end
  end
  if isnan(m)
    m = 5;
    info.notes{end + 1} = 'no embedding dimension from the false neighbours; dimension 5 used';
  end
else
  m = count_option(opts.Dimension, caller, 'Dimension', 1);
end
if isempty(opts.Theiler)
  w = max(autocorrelation_time(x), (m - 1) * tau);
else
  w = count_option(opts.Theiler, caller, 'Theiler', 1);
end
if isempty(opts.Steps)
  steps = min(60 * tau, floor(numel(x) / 4));
else
  steps = count_option(opts.Steps, caller, 'Steps', 10);
end
shortest = max(10, floor(steps / 10));
needed = (m - 1) * tau + steps + 2 * w + 100;
x = series_argument(x, caller, needed, sprintf(['100 points of dimension %d at delay %d followed ' ...
                    '%d steps, with neighbours outside the Theiler window %d'], m, tau, steps, w));

[y, count] = lyapunov_divergence(x, tau, m, w, steps);
info.delay = tau;
info.dimension = m;
info.theiler = w;
info.steps = steps;
info.time = (0:steps)' / fs;
info.divergence = y;
info.count = count;
info.range = [];
info.fit = [NaN NaN];
info.spread = NaN;
info.headroom = NaN;
info.converged = false;
info.rule = sprintf(['widest range of at least %d steps with a positive slope, a rise of at ' ...
                     'least %g nats and half-range slopes within %g of its slope'], shortest, ...
                    opts.MinRise, opts.Tolerance);

% Neighbours that start less than 20 times closer than where they saturate
% leave no room for a linear range (short or noisy series).
info.headroom = max(y) - y(1);
if ~(info.headroom >= log(20))
  lambda = NaN;
  info.notes{end + 1} = sprintf(['no linear range: the neighbours start only %.3g times closer than ' ...
                                 'where their divergence saturates (at least 20 are needed); use a ' ...
                                 'longer or cleaner series'], exp(info.headroom));
  return
end
t = info.time;
finite = isfinite(y);
% Running sums for least-squares fits over any range in constant time.
ys = y;
ys(~finite) = 0;
S1 = [0; cumsum(double(finite))];
St = [0; cumsum(t .* finite)];
Sy = [0; cumsum(ys)];
Stt = [0; cumsum(t .^ 2 .* finite)];
Sty = [0; cumsum(t .* ys)];
best = [];
best_gap = Inf;
for a = 1:numel(y) - shortest + 1
  for b = a + shortest - 1:numel(y)
    if S1(b + 1) - S1(a) < b - a + 1
      break
    end
    middle = floor((a + b) / 2);
    whole = range_slope(a, b);
    if ~(whole > 0) || whole * (t(b) - t(a)) < opts.MinRise
      continue
    end
    gap = abs(range_slope(a, middle) - range_slope(middle + 1, b));
    if gap > opts.Tolerance * whole
      continue
    end
    if isempty(best) || b - a > best(2) - best(1) || (b - a == best(2) - best(1) && gap < best_gap)
      best = [a b];
      best_gap = gap;
    end
  end
end
if isempty(best)
  lambda = NaN;
  info.notes{end + 1} = sprintf(['no linear range: the mean log divergence does not rise by ' ...
                                 '%g nats along a straight line (as for noise); it cannot be judged'], ...
                                opts.MinRise);
  return
end
lambda = range_slope(best(1), best(2));
info.range = best;
info.fit = [lambda, (Sy(best(2) + 1) - Sy(best(1)) - lambda * (St(best(2) + 1) - St(best(1)))) ...
                    / (best(2) - best(1) + 1)];
info.spread = best_gap;
info.converged = true;
if best(2) == numel(y)
  info.notes{end + 1} = sprintf(['the linear range reaches the last step, %d: the growth may go ' ...
                                 'on; raise Steps to see where it ends'], steps);
end

  function s = range_slope(first, last)
    k = last - first + 1;
    sum_t = St(last + 1) - St(first);
    sum_y = Sy(last + 1) - Sy(first);
    s = (k * (Sty(last + 1) - Sty(first)) - sum_t * sum_y) / (k * (Stt(last + 1) - Stt(first)) - sum_t ^ 2);
  end
end
