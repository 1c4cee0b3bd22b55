function [K, info] = kolmogorov_entropy(x, fs, varargin)
% KOLMOGOROV_ENTROPY  Kolmogorov entropy per dimension and its convergence in m.
%   K = KOLMOGOROV_ENTROPY(X, FS) estimates the Kolmogorov entropy of the
%   series X, in nats per unit of time (FS samples per unit of time), by
%   the maximum-likelihood method of DIVERGENCE_ENTROPY (Schouten, Takens
%   & van den Bleek 1994) over the embedding dimensions m = 1..20, and
%   reports the mean over the three highest dimensions. The end reserve
%   is chosen here: it starts at 32 thinned samples and is doubled until
%   every walk ends inside the data, at most up to half the thinned
%   series, so the search always ends.
%   [K, INFO] = KOLMOGOROV_ENTROPY(X, FS, NAME, VALUE, ...) takes options
%   and returns K per dimension and the verdict.
%
%   Options (name, default)
%     'Delay'       thinning step, in samples; default twice ESTIMATE_DELAY(X),
%                   so that the default dimensions span several mean orbits.
%     'Dimensions'  embedding dimensions, ascending; default 1:20.
%     'Theiler'     least index separation of a pair, in thinned samples;
%                   default ceil(autocorrelation time / delay).
%     'Bound'       an upper bound on K to compare with, e.g. the largest
%                   Lyapunov exponent (the sum of the positive exponents
%                   bounds K); default (NaN) LYAPUNOV_EXPONENT(X, FS), with
%                   a note when that cannot judge; [] for none.
%     'Tolerance'   largest change of K over the three highest dimensions,
%                   relative to K, for K to count as converged in m; default 0.1.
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
%   INFO fields
%     delay, theiler, dimensions   the embedding
%     per_dimension   K(m) for every dimension, nats per unit of time
%     top             the three dimensions K is read from
%     mean_walk       mean steps of a walk behind K, 1/(1 - exp(-K*delay/FS))
%     reserve         the end reserve the walks needed, thinned samples
%     spread, bound, converged, notes, rule
%
%   Errors
%     phasekit:kolmogorov_entropy:REASON, REASON being notNumeric,
%     notVector, notFinite (the message names the first such sample), constant,
%     tooShort (with the number of samples needed), badRate, badOption,
%     unknownOption.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 60000, 10, 28, 8/3);
%     [K, info] = kolmogorov_entropy(T(10001:5:end, 1), 20, 'Bound', 0.906)
%
%   See also DIVERGENCE_ENTROPY, LYAPUNOV_EXPONENT, CORRELATION_DIMENSION.
caller = 'kolmogorov_entropy';
if nargin < 2
  error('phasekit:kolmogorov_entropy:badRate', ...
        'kolmogorov_entropy: pass the sampling rate FS, samples per unit of time, after the series.');
end
fs = rate_argument(fs, caller);
opts = parse_options(caller, struct('Delay', [], 'Dimensions', 1:20, 'Theiler', [], 'Bound', NaN, ...
                                    'Tolerance', 0.1), varargin);
dims = dimension_list(opts.Dimensions, caller, 3, '1:20');
[x, tau, info.notes] = series_and_delay(x, caller, opts.Delay, {});
if isempty(opts.Delay)
  tau = 2 * tau;
end
if isempty(opts.Theiler)
  w = max(1, ceil(autocorrelation_time(x) / tau));
else
  w = count_option(opts.Theiler, caller, 'Theiler', 1);
end
first_reserve = 32;
needed = tau * (dims(end) + w + 2 * first_reserve + 100);
x = series_argument(x, caller, needed, sprintf(['100 thinned vectors of dimension %d at step %d ' ...
                    'beside the reserve %d and the Theiler window %d'], dims(end), tau, first_reserve, w));
largest_reserve = floor(floor(numel(x) / tau) / 2);

info.delay = tau;
info.theiler = w;
info.dimensions = dims;
info.per_dimension = NaN(size(dims));
info.reserve = NaN;
info.spread = NaN;
info.mean_walk = NaN;
info.converged = false;
info.top = dims(end - 2:end);
info.rule = sprintf(['mean of K(m) over the three highest dimensions with finite K(m); ' ...
                     'converged when K changes by at most %g of K over them'], opts.Tolerance);
K = NaN;
reserve = first_reserve;
while true
  try
    info.per_dimension = divergence_entropy(x, fs, tau, dims, reserve, w);
    info.reserve = reserve;
    break
  catch err
    % A refusal of the arguments is a fault here; only the walk running
    % out of data is answered by a larger reserve.
    if strncmp(err.identifier, 'phasekit:', 9) || 2 * reserve > largest_reserve
      if strncmp(err.identifier, 'phasekit:', 9)
        rethrow(err);
      end
      info.notes{end + 1} = sprintf(['no reserve up to %d thinned samples lets every walk end ' ...
                                     'inside the data: the series is too short or too regular ' ...
                                     'for this radius'], reserve);
      info.bound = NaN;
      return
    end
    reserve = 2 * reserve;
  end
end

% The three highest dimensions below the first whose K(m) is not finite:
% above it too few close pairs are left.
last = find(~isfinite(info.per_dimension), 1) - 1;
if isempty(last)
  last = numel(dims);
elseif last >= 3
  info.notes{end + 1} = sprintf(['K(m) is not finite from m = %d on (too few close pairs); ' ...
                                 'K is read below it'], dims(last + 1));
end
if last < 3
  info.notes{end + 1} = ['K(m) is not finite in the low dimensions (no close pair, or pairs ' ...
                         'that separate at once): it cannot be judged'];
  info.bound = NaN;
  return
end
info.top = dims(last - 2:last);
top = info.per_dimension(last - 2:last);
K = mean(top);
% The mean walk, in thinned steps, behind K: below two steps the pairs part
% as fast as the radius can resolve, as they do in noise.
info.mean_walk = 1 / (1 - exp(-K * tau / fs));
if info.mean_walk < 2
  info.notes{end + 1} = sprintf(['close pairs part after %.2g steps on average: the series is as ' ...
                                 'unpredictable as the radius resolves (noise), or the thinning step ' ...
                                 'is too long; K cannot be judged'], info.mean_walk);
  K = NaN;
  info.bound = NaN;
  return
end
change = abs(top(end) - top(1));
info.spread = max(std(top), change);
info.converged = change <= opts.Tolerance * abs(K);
if ~info.converged
  info.notes{end + 1} = sprintf('K has not converged in m: it changes by %.3g over m = %s', ...
                                change, mat2str(info.top));
end

bound = opts.Bound;
if isnumeric(bound) && isscalar(bound) && isnan(bound)
  bound = [];
  source = 'the largest Lyapunov exponent';
  if exist('lyapunov_divergence', 'file') == 3
    try
      bound = lyapunov_exponent(x, fs);
    catch
      bound = [];
    end
    if ~isempty(bound) && isnan(bound)
      bound = [];
    end
  end
  if isempty(bound) && exist('lyapunov_divergence', 'file') ~= 3
    info.notes{end + 1} = ['no upper bound to check K against: the plug-in lyapunov_divergence, ' ...
                           'which gives the largest Lyapunov exponent, is not on the path'];
  elseif isempty(bound)
    info.notes{end + 1} = ['no upper bound to check K against: the largest Lyapunov exponent ' ...
                           'cannot be judged on this series'];
  end
else
  source = 'the bound passed';
  if ~isempty(bound) && ~(isnumeric(bound) && isscalar(bound) && isreal(bound))
    error('phasekit:kolmogorov_entropy:badOption', ...
          'kolmogorov_entropy: ''Bound'' is one number (e.g. the largest Lyapunov exponent), or [] for none.');
  end
end
if isempty(bound)
  info.bound = NaN;
else
  info.bound = double(bound);
  if K > info.bound + info.spread
    info.converged = false;
    info.notes{end + 1} = sprintf(['K = %.3g exceeds %s, %.3g, by more than its spread %.2g: ' ...
                                   'the entropy is overestimated (too few dimensions, or noise)'], ...
                                  K, source, info.bound, info.spread);
  end
end
end
