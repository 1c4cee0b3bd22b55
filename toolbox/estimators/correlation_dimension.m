function [D2, info] = correlation_dimension(x, varargin)
% CORRELATION_DIMENSION  Correlation dimension from a plateau of local slopes.
%   D2 = CORRELATION_DIMENSION(X) removes the mean of the series X, embeds
%   it with delay tau in the dimensions m = 1..10, counts the correlation
%   integrals C(m, r) with PAIR_COUNT_GRID (Grassberger & Procaccia 1983)
%   and reads the dimension from the local slopes
%       s(m, r) = d log C(m, r) / d log r
%   (differences between neighbouring radii) over a scaling range where
%   the slopes of the highest dimensions agree and are flat. Where there
%   is no such plateau - the slopes keep growing with m, as for noise - D2
%   is NaN and INFO.notes says so.
%   [D2, INFO] = CORRELATION_DIMENSION(X, NAME, VALUE, ...) takes options
%   and returns everything behind the number.
%
%   Options (name, default)
%     'Delay'       embedding delay, in samples; default ESTIMATE_DELAY(X).
%     'Dimensions'  embedding dimensions, ascending; default 1:10.
%     'Radii'       radii in units of the normalised series (whose values
%                   span at most 1), ascending and equally spaced in log r;
%                   default 2.^(-9:0.25:-1).
%     'Theiler'     Theiler window, in samples; default the larger of the
%                   autocorrelation time and the span (m-1)*tau of the
%                   longest delay vector.
%     'Top'         how many of the highest dimensions must share the
%                   plateau; default 3.
%     'MinPairs'    pairs within the smallest radius of the range, in each
%                   of those dimensions; default 1000.
%     'MinOctaves'  least width of the range, in factors of 2 of r; default 2.
%     'Tolerance'   largest difference between the mean slopes of the top
%                   dimensions over the range; default 0.1.
%     'Deviation'   largest distance of one local slope from their common
%                   mean; default 0.3.
%
%   The rule
%     Among the runs of consecutive radii at least MinOctaves wide in which
%     every top dimension has MinPairs pairs at the smallest radius and
%     finite slopes, a run is a plateau when the mean slopes of the top
%     dimensions differ by at most Tolerance (the slope no longer grows
%     with m) and every one of their local slopes lies within Deviation of
%     the common mean (the slope is flat in r). The widest plateau is the
%     scaling range (among equally wide ones, the one whose slopes vary
%     least); D2 is the mean of the top dimensions' local slopes over it
%     and INFO.spread half the range they span (D2 could be any value the
%     slopes take on the plateau).
%
%   INFO fields
%     delay, theiler, dimensions, radii   the embedding and the radii
%     C             numel(dimensions)-by-numel(radii) correlation integrals
%     slopes        local slopes, numel(dimensions)-by-(numel(radii)-1);
%                   column q lies between radii(q) and radii(q+1)
%     range         [first last] indices into radii of the scaling range
%                   ([] when none)
%     per_dimension mean slope of each top dimension over the range
%     spread        half the range of the local slopes behind D2
%     converged     true when a plateau was found; notes, rule
%
%   Errors
%     phasekit:correlation_dimension:REASON, REASON being notNumeric,
%     notVector, notFinite (the message names the first such sample), constant,
%     tooShort (with the number of samples needed), badOption,
%     unknownOption.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 60000, 10, 28, 8/3);
%     [D2, info] = correlation_dimension(T(10001:5:end, 1));
%     semilogx(info.radii(1:end-1), info.slopes')
%
%   See also PAIR_COUNT_GRID, ESTIMATE_DELAY, KOLMOGOROV_ENTROPY.
caller = 'correlation_dimension';
opts = parse_options(caller, struct('Delay', [], 'Dimensions', 1:10, 'Radii', 2 .^ (-9:0.25:-1), ...
                                    'Theiler', [], 'Top', 3, 'MinPairs', 1000, 'MinOctaves', 2, ...
                                    'Tolerance', 0.1, 'Deviation', 0.3), varargin);
dims = dimension_list(opts.Dimensions, caller, 1, '1:10');
radii = double(opts.Radii(:)');
if ~isnumeric(opts.Radii) || numel(radii) < 3 || any(~isfinite(radii)) || any(radii <= 0) ...
    || any(diff(radii) <= 0)
  error('phasekit:correlation_dimension:badOption', ...
        'correlation_dimension: ''Radii'' must be at least 3 positive radii, ascending, e.g. 2.^(-9:0.25:-1).');
end
top_count = count_option(opts.Top, caller, 'Top', 1);
if top_count > numel(dims)
  error('phasekit:correlation_dimension:badOption', ...
        'correlation_dimension: ''Top'' (%d) exceeds the number of dimensions (%d).', top_count, numel(dims));
end
[x, tau, info.notes] = series_and_delay(x, caller, opts.Delay, {});
if isempty(opts.Theiler)
  w = max(autocorrelation_time(x), (dims(end) - 1) * tau);
else
  w = count_option(opts.Theiler, caller, 'Theiler', 0);
end
needed = (dims(end) - 1) * tau + w + 1000;
x = series_argument(x, caller, needed, sprintf(['1000 delay vectors of dimension %d at delay %d ' ...
                    'beyond the Theiler window %d'], dims(end), tau, w));

x = x - mean(x);
C = pair_count_grid(x, tau, dims, radii, w);
log_r = log(radii);
slopes = diff(log(C), 1, 2) ./ repmat(diff(log_r), numel(dims), 1);
vectors = numel(x) - (dims(:) - 1) * tau;
pairs = (vectors - w) .* (vectors - w + 1) / 2;
top = numel(dims) - top_count + 1:numel(dims);

info.delay = tau;
info.theiler = w;
info.dimensions = dims;
info.radii = radii;
info.C = C;
info.slopes = slopes;
info.top = dims(top);
info.range = [];
info.per_dimension = NaN(top_count, 1);
info.spread = NaN;
info.converged = false;
info.rule = sprintf(['widest run of radii, at least %g octaves, with %d pairs at its smallest ' ...
                     'radius, where the mean slopes of m = %s differ by at most %g and every ' ...
                     'local slope lies within %g of their mean'], opts.MinOctaves, opts.MinPairs, ...
                    mat2str(dims(top)), opts.Tolerance, opts.Deviation);

steps = numel(radii) - 1;
usable = false(1, steps);
for q = 1:steps
  usable(q) = all(C(top, q) .* pairs(top) >= opts.MinPairs) && all(isfinite(slopes(top, q)));
end
width = max(1, round(opts.MinOctaves * log(2) / mean(diff(log_r))));
best = [];
best_spread = Inf;
for a = 1:steps - width + 1
  for b = a + width - 1:steps
    if ~all(usable(a:b))
      break
    end
    run = slopes(top, a:b);
    per_dimension = mean(run, 2);
    common = mean(per_dimension);
    if max(per_dimension) - min(per_dimension) > opts.Tolerance || max(abs(run(:) - common)) > opts.Deviation
      continue
    end
    spread = std(run(:));
    if isempty(best) || b - a > best(2) - best(1) || (b - a == best(2) - best(1) && spread < best_spread)
      best = [a b];
      best_spread = spread;
    end
  end
end

if isempty(best)
  D2 = NaN;
  if ~any(usable)
    info.notes{end + 1} = sprintf(['no plateau: no radius has %d pairs in the top dimensions ' ...
                                   'with finite slopes; use a longer series or larger radii'], opts.MinPairs);
  else
    means = mean(slopes(top, usable), 2);
    if all(diff(means) > opts.Tolerance / 2)
      info.notes{end + 1} = sprintf(['no plateau: the local slopes keep growing with m (%s over the ' ...
                                     'usable radii), as for noise'], sprintf('%.2f ', means));
    else
      info.notes{end + 1} = sprintf(['no plateau: the local slopes of m = %s do not agree and stay ' ...
                                     'flat over %g octaves of r'], mat2str(dims(top)), opts.MinOctaves);
    end
  end
  return
end
run = slopes(top, best(1):best(2));
info.range = [best(1) best(2) + 1];
info.per_dimension = mean(run, 2);
D2 = mean(run(:));
info.spread = (max(run(:)) - min(run(:))) / 2;
info.converged = true;
end
