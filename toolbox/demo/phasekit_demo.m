% phasekit demo: the analysis the toolbox is for, on a known system.
%
%   octave-cli -q -f --no-history toolbox/demo/phasekit_demo.m [SERIES]
%   make demo [SERIES=path/to/file.txt]
%
% SERIES is one of
%   (nothing)   the Lorenz x-series, then the Rossler x-series
%   lorenz      the Lorenz x-series only
%   rossler     the Rossler x-series only
%   FILE        your own series: a text file with one value a line
%               (a second optional argument gives the samples per unit of
%               time, e.g. "make demo SERIES='data.txt 100'"; default 1)
%
% For each series the demo
%   1. chooses the delay from the first minimum of the average mutual
%      information (lag_information);
%   2. runs the C-C method (window_scan): the delay from the first local
%      minimum of the mean spread (and, for comparison, the first zero of
%      the mean statistic), the embedding window from the minimum of the
%      corrected statistic, with s_stat and s_stat_lagged at those values;
%   3. estimates the correlation dimension from the slopes of log C against
%      log r (pair_count_grid) over embedding dimensions 1..10, in the
%      range of radii where the local slopes of the three highest
%      dimensions are flattest;
%   4. estimates the Kolmogorov entropy (divergence_entropy) over the same
%      dimensions;
% prints a table, with published values beside the estimates for the
% known systems, and writes five PNG plots per series into demo-output/.
1;

% --- The series ------------------------------------------------------------

% A known system: its x-series, sampled every `stride` integration steps
% after a transient, with its published invariants.
function s = known_system(name)
  switch name
    case 'lorenz'
      s.title = 'Lorenz system (sigma 10, rho 28, beta 8/3)';
      s.call = 'convection_flow';
      h = 0.01; stride = 5; transient = 5000; n = 20000;
      T = convection_flow([1 1 1], h, transient + stride * n, 10, 28, 8/3);
      % Published: Grassberger & Procaccia (1983) for the correlation
      % dimension; the largest Lyapunov exponent, the sum of the positive
      % exponents and so an upper bound on the Kolmogorov entropy.
      s.published_dimension = 2.05;
      s.published_lyapunov = 0.906;
      s.published_note = ['correlation dimension 2.05: Grassberger & Procaccia (1983); ' ...
                          'largest Lyapunov exponent 0.906'];
    case 'rossler'
      s.title = 'Rossler system (a 0.2, b 0.2, c 5.7)';
      s.call = 'spiral_flow';
      h = 0.05; stride = 5; transient = 4000; n = 20000;
      T = spiral_flow([1 1 0], h, transient + stride * n, 0.2, 0.2, 5.7);
      % Kaplan-Yorke dimension from the Lyapunov spectrum (0.0714, 0,
      % -5.39), and the largest exponent.
      s.published_dimension = 2.01;
      s.published_lyapunov = 0.0714;
      s.published_note = ['dimension 2.01: Kaplan-Yorke dimension of the Lyapunov ' ...
                          'spectrum (0.0714, 0, -5.39); largest exponent 0.0714'];
  end
  s.name = name;
  T = T(transient + 1:stride:end, :);
  s.trajectory = T(1:n, :);
  s.x = T(1:n, 1);
  s.dt = h * stride;
  s.fs = round(1 / s.dt);
  s.source = sprintf('%s, RK4 step %g, every %d-th step: %d samples, dt = %g', ...
                     s.call, h, stride, n, s.dt);
end

function s = file_series(path, fs)
  x = load('-ascii', path);
  s.x = x(:);
  s.x = s.x(isfinite(s.x));
  [~, base] = fileparts(path);
  s.name = regexprep(base, '[^A-Za-z0-9_-]', '_');
  s.title = sprintf('series from %s', path);
  s.trajectory = [];
  s.fs = fs;
  s.dt = 1 / fs;
  s.source = sprintf('%s: %d samples, %g per unit of time', path, numel(s.x), fs);
  s.published_dimension = NaN;
  s.published_lyapunov = NaN;
  s.published_note = '';
end

% --- Reading the curves ----------------------------------------------------

% Index of the first local minimum of a curve (first k with
% y(k) < y(k-1) and y(k) <= y(k+1)); the last index when there is none.
function k = first_minimum(y)
  k = find(y(2:end-1) < y(1:end-2) & y(2:end-1) <= y(3:end), 1) + 1;
  if isempty(k)
    k = numel(y);
  end
end

% Index of the first sign change or zero of a curve; NaN when none.
function k = first_zero(y)
  k = find(y(1:end-1) .* y(2:end) <= 0, 1);
  if isempty(k)
    k = NaN;
  elseif abs(y(k + 1)) < abs(y(k))
    k = k + 1;
  end
end

% The scaling range: the run of `width` local slopes, between neighbouring
% radii, over which the local slopes of the dimensions `top` vary least
% (largest minus smallest), among the runs whose smallest radius still has
% at least `least_pairs` pairs in each of those dimensions. The dimension
% is the mean of the least-squares slopes of log C against log r over that
% run.
function fit = scaling_range(C, radii, top, width, pair_totals, least_pairs)
  lr = log(radii(:)');
  lC = log(C);
  slopes = diff(lC, 1, 2) ./ diff(lr);
  best = Inf; first = NaN;
  for k = 1:(numel(radii) - width)
    run = slopes(top, k:k + width - 1);
    if any(C(top, k) .* pair_totals(top) < least_pairs) || any(~isfinite(run(:)))
      continue
    end
    spread = max(run(:)) - min(run(:));
    if spread < best
      best = spread; first = k;
    end
  end
  fit.slopes = slopes;
  fit.spread = best;
  fit.first = first;
  fit.last = first + width;
  fit.per_dimension = NaN(numel(top), 1);
  if isnan(first)
    fit.dimension = NaN;
    return
  end
  range = first:fit.last;
  for j = 1:numel(top)
    p = polyfit(lr(range), lC(top(j), range), 1);
    fit.per_dimension(j) = p(1);
  end
  fit.dimension = mean(fit.per_dimension);
end

% --- One analysis ----------------------------------------------------------

function r = analyse(s)
  x = s.x;
  n = numel(x);

  % 1. Delay from the first minimum of the mutual information.
  r.lags = 0:min(100, floor(n / 10));
  r.bins = 32;
  r.information = lag_information(x, r.lags(end), r.bins);
  r.delay = r.lags(first_minimum(r.information));

  % 2. The C-C method on the first 5000 samples (its cost grows as N^2),
  % over t up to ten times the delay of step 1.
  r.cc_length = min(n, 5000);
  xc = x(1:r.cc_length);
  r.cc_largest = max(20, min(60, 10 * r.delay));
  [r.Smean, r.dSmean, r.Scor] = window_scan(xc, r.cc_largest);
  r.cc_spread_delay = first_minimum(r.dSmean);
  r.cc_zero_delay = first_zero(r.Smean);
  r.cc_delay = r.cc_spread_delay;
  [~, r.cc_window] = min(r.Scor);
  r.cc_dimension = round(r.cc_window / r.cc_delay) + 1;
  sigma = std(xc, 1);
  r.S = s_stat(r.cc_dimension, xc, sigma, r.cc_delay);
  r.S_lagged = s_stat_lagged(r.cc_dimension, xc, sigma, r.cc_delay, r.cc_delay);

  % 3. Correlation dimension. The Theiler window is the C-C embedding
  % window, at least the span (m - 1)*tau of the longest delay vector.
  r.dims = 1:10;
  r.radii = 2 .^ (-9:0.5:-1);
  r.theiler = max(r.cc_window, (r.dims(end) - 1) * r.delay);
  r.C = pair_count_grid(x, r.delay, r.dims, r.radii, r.theiler);
  vectors = n - (r.dims(:) - 1) * r.delay;
  pair_totals = (vectors - r.theiler) .* (vectors - r.theiler + 1) / 2;
  r.top = numel(r.dims) - 2:numel(r.dims);
  % A scaling range of three octaves (six half-octave steps), at least a
  % thousand pairs at its smallest radius.
  r.fit = scaling_range(r.C, r.radii, r.top, 6, pair_totals, 1000);

  % 4. Kolmogorov entropy over the same dimensions: the series thinned by
  % the delay, pairs at least the Theiler window apart, the end reserve
  % doubled until every close pair has separated before the data end.
  r.entropy_window = max(1, ceil(r.theiler / r.delay));
  r.bmax = 32;
  while true
    try
      r.K = divergence_entropy(x, s.fs, r.delay, r.dims, r.bmax, r.entropy_window);
      break
    catch
      r.bmax = 2 * r.bmax;
      if r.bmax > floor(n / r.delay) / 2
        r.K = NaN(size(r.dims));
        break
      end
    end
  end
  r.entropy = mean(r.K(r.top));
end

% --- Report ----------------------------------------------------------------

function row(quantity, value, published, unit)
  if nargin < 4, unit = ''; end
  if ischar(value)
    v = value;
  else
    v = sprintf('%.4g', value);
  end
  if isnan(published)
    printf('  %-46s %12s %10s %10s  %s\n', quantity, v, '', '', unit);
  else
    printf('  %-46s %12s %10.4g %+10.3g  %s\n', quantity, v, published, ...
           value - published, unit);
  end
end

function report(s, r)
  printf('\n%s\n  %s\n\n', s.title, s.source);
  printf('  %-46s %12s %10s %10s\n', 'quantity', 'this toolbox', 'published', 'difference');
  printf('  %s\n', repmat('-', 1, 82));
  row('delay, first minimum of mutual information', r.delay, NaN, ...
      sprintf('samples (%g time units; %d bins)', r.delay * s.dt, r.bins));
  row('C-C delay, first minimum of mean spread', r.cc_spread_delay, NaN, ...
      sprintf('samples (%g time units)', r.cc_spread_delay * s.dt));
  if isnan(r.cc_zero_delay)
    row('C-C delay, first zero of mean statistic', 'none', NaN, ...
        sprintf('(t up to %d)', r.cc_largest));
  else
    row('C-C delay, first zero of mean statistic', r.cc_zero_delay, NaN, ...
        sprintf('samples (%g time units)', r.cc_zero_delay * s.dt));
  end
  row('C-C embedding window, minimum of S_cor', r.cc_window, NaN, ...
      sprintf('samples (%g time units)', r.cc_window * s.dt));
  row('C-C embedding dimension, window/delay + 1', r.cc_dimension, NaN);
  row(sprintf('s_stat(%d, x, sigma, %d)', r.cc_dimension, r.cc_delay), r.S, NaN, ...
      sprintf('(first %d samples, sigma = %.4g)', r.cc_length, std(s.x(1:r.cc_length), 1)));
  row(sprintf('s_stat_lagged(%d, x, sigma, %d, %d)', r.cc_dimension, r.cc_delay, ...
              r.cc_delay), r.S_lagged, NaN);
  row('Theiler window', r.theiler, NaN, 'samples');
  if isnan(r.fit.first)
    row('correlation dimension', NaN, NaN, 'no scaling range found');
  else
    row('correlation dimension', r.fit.dimension, s.published_dimension, ...
        sprintf('m = %s, r = %.4g..%.4g', sprintf('%d ', r.dims(r.top))(1:end-1), ...
                r.radii(r.fit.first), r.radii(r.fit.last)));
    row('  spread of local slopes in that range', r.fit.spread, NaN);
  end
  row('Kolmogorov entropy, mean over top dimensions', r.entropy, s.published_lyapunov, ...
      sprintf('nats/time unit (bmax = %d, w = %d)', r.bmax, r.entropy_window));
  if ~isnan(s.published_lyapunov)
    printf('  (published: %s;\n', s.published_note);
    printf('   the largest Lyapunov exponent is an upper bound on the Kolmogorov entropy)\n');
  end
  printf('\n  per dimension m:   %s\n', sprintf('%6d', r.dims));
  printf('  entropy K(m):      %s\n', sprintf('%6.3f', r.K));
  printf('  correlation integral slope, per dimension, in the scaling range:\n');
  if ~isnan(r.fit.first)
    slope = mean(r.fit.slopes(:, r.fit.first:r.fit.last - 1), 2);
    printf('  mean local slope:  %s\n', sprintf('%6.3f', slope));
  end
end

% --- Plots -----------------------------------------------------------------

% A figure that prints as a 900 x 600 image, its legend laid out for that
% size.
function fig = new_figure()
  fig = figure('visible', 'off', 'paperunits', 'inches', 'paperposition', [0 0 9 6]);
end

function save_plot(fig, folder, s, what)
  file = fullfile(folder, sprintf('%s-%s.png', s.name, what));
  print(fig, file, '-dpng', '-r100');
  close(fig);
  printf('  wrote %s\n', file);
end

function plots(s, r, folder)
  label = s.title;
  fig = new_figure();
  if ~isempty(s.trajectory)
    span = 1:min(2000, rows(s.trajectory));
    plot3(s.trajectory(span, 1), s.trajectory(span, 2), s.trajectory(span, 3), 'b-');
    xlabel('x'); ylabel('y'); zlabel('z');
    legend({sprintf('%s, first %d samples', s.call, numel(span))}, 'interpreter', 'none', ...
           'location', 'southoutside');
    title(sprintf('Trajectory: %s', label), 'interpreter', 'none');
  else
    d = r.delay; span = 1:min(2000, numel(s.x) - 2 * d);
    plot3(s.x(span), s.x(span + d), s.x(span + 2 * d), 'b-');
    xlabel('x(t)'); ylabel(sprintf('x(t + %d)', d)); zlabel(sprintf('x(t + %d)', 2 * d));
    legend({sprintf('delay reconstruction, tau = %d', d)}, 'location', 'southoutside');
    title(sprintf('Reconstructed trajectory: %s', label), 'interpreter', 'none');
  end
  grid on; view(20, 15);
  save_plot(fig, folder, s, 'trajectory');

  fig = new_figure();
  plot(r.lags, r.information, 'b.-', r.delay, r.information(r.delay + 1), 'ro', ...
       'markersize', 10, 'linewidth', 1.5);
  xlabel('lag (samples)'); ylabel('average mutual information (bits)');
  legend({sprintf('lag_information, %d bins', r.bins), ...
          sprintf('first minimum: lag %d', r.delay)}, 'interpreter', 'none');
  title(sprintf('Mutual information against lag: %s', label), 'interpreter', 'none');
  grid on;
  save_plot(fig, folder, s, 'mutual-information');

  fig = new_figure();
  t = 1:r.cc_largest;
  plot(t, r.Smean, 'b.-', t, r.dSmean, 'g.-', t, r.Scor, 'm.-', ...
       r.cc_delay, r.dSmean(r.cc_delay), 'ko', r.cc_window, r.Scor(r.cc_window), 'rs', ...
       'markersize', 10, 'linewidth', 1.2);
  hold on; plot(t([1 end]), [0 0], 'k:'); hold off;
  xlabel('t (samples)'); ylabel('C-C statistic');
  legend('mean statistic S', 'mean spread \DeltaS', 'corrected S_{cor}', ...
         sprintf('delay %d (first minimum of \\DeltaS)', r.cc_delay), ...
         sprintf('window %d (minimum of S_{cor})', r.cc_window));
  title(sprintf('C-C method (window_scan): %s', label), 'interpreter', 'none');
  grid on;
  save_plot(fig, folder, s, 'cc-method');

  fig = new_figure();
  colours = jet(numel(r.dims));
  hold on;
  names = cell(1, numel(r.dims));
  for j = 1:numel(r.dims)
    plot(log10(r.radii), log10(r.C(j, :)), '.-', 'color', colours(j, :));
    names{j} = sprintf('m = %d', r.dims(j));
  end
  if ~isnan(r.fit.first)
    band = log10(r.radii([r.fit.first r.fit.last]));
    yl = ylim();
    plot(band([1 1]), yl, 'k--', band([2 2]), yl, 'k--');
    names{end + 1} = sprintf('scaling range, D_2 = %.3f', r.fit.dimension);
  end
  hold off;
  xlabel('log_{10} r (normalised units)'); ylabel('log_{10} C(m, r)');
  ylim([floor(min(log10(r.C(r.C > 0)))) - 1.5, 0]);
  legend(names, 'location', 'southeast');
  title(sprintf('Correlation integrals (pair_count_grid, tau %d, w %d): %s', ...
                r.delay, r.theiler, label), 'interpreter', 'none');
  grid on;
  save_plot(fig, folder, s, 'correlation-integrals');

  fig = new_figure();
  plot(r.dims, r.K, 'bo-', 'linewidth', 1.2);
  names = {sprintf('divergence_entropy, tau %d, w %d', r.delay, r.entropy_window)};
  if ~isnan(s.published_lyapunov)
    hold on;
    plot(r.dims([1 end]), s.published_lyapunov([1 1]), 'r--');
    hold off;
    names{end + 1} = sprintf('largest Lyapunov exponent %.3g (upper bound)', ...
                             s.published_lyapunov);
  end
  xlabel('embedding dimension m'); ylabel('Kolmogorov entropy K (nats per time unit)');
  legend(names, 'interpreter', 'none');
  title(sprintf('Kolmogorov entropy against dimension: %s', label), 'interpreter', 'none');
  grid on;
  save_plot(fig, folder, s, 'entropy');
end

% --- Main ------------------------------------------------------------------

here = fileparts(mfilename('fullpath'));
root = fullfile(here, '..', '..');
% The plug-ins: dist/octave of this tree, or the folder PHASEKIT_DIST names.
plugins = getenv('PHASEKIT_DIST');
if isempty(plugins)
  plugins = fullfile(root, 'dist', 'octave');
end
addpath(plugins);
warning('off', 'Octave:gnuplot-graphics');
warning('off', 'Octave:missing-glyph');
graphics_toolkit('gnuplot');

args = argv();
if isempty(args)
  args = {''};
end
switch lower(args{1})
  case ''
    series = {known_system('lorenz'), known_system('rossler')};
  case {'lorenz', 'rossler'}
    series = {known_system(lower(args{1}))};
  otherwise
    fs = 1;
    if numel(args) > 1
      fs = str2double(args{2});
    end
    series = {file_series(args{1}, fs)};
end

folder = fullfile(pwd(), 'demo-output');
if ~exist(folder, 'dir')
  mkdir(folder);
end
for k = 1:numel(series)
  started = tic();
  s = series{k};
  r = analyse(s);
  report(s, r);
  plots(s, r, folder);
  printf('  (%.1f s)\n', toc(started));
end
exit(0);
