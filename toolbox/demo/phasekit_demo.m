function results = phasekit_demo(varargin)
% PHASEKIT_DEMO  The toolbox's analysis of a series, from curves to judged numbers.
%   PHASEKIT_DEMO() analyses the x-series of the Lorenz and the Rossler
%   system; PHASEKIT_DEMO('lorenz') or PHASEKIT_DEMO('rossler') one of them.
%   PHASEKIT_DEMO(FILE, FS) analyses your own series: a text file of one
%   numeric column with an optional header line, or a CSV file (comma,
%   semicolon or tab separated, with a header) whose column you name with
%   'Column'. FS is the sampling rate, samples per unit of time (default 1).
%   PHASEKIT_DEMO('validate') prints, for the five generators and a white
%   noise control, each estimate's mean and spread over five initial
%   conditions beside the published value.
%   R = PHASEKIT_DEMO(...) also returns the results, one struct per series.
%
%   Options (name, default)
%     'Output'  folder for the plots (PNG) and the numbers (CSV);
%               default fullfile(pwd, 'demo-output').
%     'Column'  the column of a CSV file: its header name or its number.
%     'Plots'   false to write only the CSV; default true.
%
%   For each series the demo chooses the delay (ESTIMATE_DELAY), the C-C
%   window (ESTIMATE_WINDOW), the embedding dimension (ESTIMATE_DIMENSION),
%   and estimates the correlation dimension (CORRELATION_DIMENSION), the
%   largest Lyapunov exponent (LYAPUNOV_EXPONENT) and the Kolmogorov
%   entropy (KOLMOGOROV_ENTROPY); it prints each with its spread and
%   verdict, and writes SERIES-results.csv and the plots into the folder.
%   From the shell: make demo, or make demo SERIES='data.txt 100'.
%
%   Example
%     phasekit_demo('lorenz', 'Output', tempdir)
%
%   See also CORRELATION_DIMENSION, LYAPUNOV_EXPONENT, KOLMOGOROV_ENTROPY.
here = fileparts(mfilename('fullpath'));
if exist('pair_count_grid', 'file') ~= 3
  plugins = getenv('PHASEKIT_DIST');
  if isempty(plugins)
    plugins = fullfile(here, '..', '..', 'dist', 'octave');
  end
  addpath(plugins);
end

what = '';
rest = varargin;
if ~isempty(rest) && ischar(rest{1}) && ~any(strcmpi(rest{1}, {'Output', 'Column', 'Plots'}))
  what = rest{1};
  rest = rest(2:end);
end
fs = 1;
if ~isempty(rest) && ~(ischar(rest{1}) && any(strcmpi(rest{1}, {'Output', 'Column', 'Plots'})))
  fs = rest{1};
  rest = rest(2:end);
end
opts = struct('Output', fullfile(pwd, 'demo-output'), 'Column', [], 'Plots', true);
for k = 1:2:numel(rest) - 1
  name = rest{k};
  names = fieldnames(opts);
  match = find(strcmpi(name, names), 1);
  if isempty(match)
    error('phasekit:phasekit_demo:unknownOption', ...
          'phasekit_demo: no option ''%s''; the options are Output, Column and Plots.', name);
  end
  opts.(names{match}) = rest{k + 1};
end
if mod(numel(rest), 2) ~= 0
  error('phasekit:phasekit_demo:badOption', 'phasekit_demo: options come as name-value pairs.');
end

switch lower(what)
  case ''
    series = {known_system('lorenz', 1), known_system('rossler', 1)};
  case {'lorenz', 'rossler'}
    series = {known_system(lower(what), 1)};
  case 'validate'
    results = validate();
    return
  otherwise
    series = {file_series(what, rate_of(fs), opts.Column)};
end

if ~exist(opts.Output, 'dir')
  mkdir(opts.Output);
end
use_offscreen_graphics();
results = cell(size(series));
for k = 1:numel(series)
  started = tic;
  s = series{k};
  r = analyse(s);
  report(s, r);
  write_csv(s, r, opts.Output);
  if opts.Plots
    plots(s, r, opts.Output);
  end
  fprintf('  (%.1f s)\n', toc(started));
  results{k} = r;
end
end

% --- The series ------------------------------------------------------------

function fs = rate_of(fs)
if ischar(fs)
  fs = str2double(fs);
end
if ~(isnumeric(fs) && isscalar(fs) && isreal(fs)) || ~isfinite(fs) || fs <= 0
  error('phasekit:phasekit_demo:badRate', ...
        'phasekit_demo: the sampling rate must be one finite number above 0 (samples per unit of time), e.g. 100.');
end
fs = double(fs);
end

function s = known_system(name, start)
% The x-series of a known system sampled every 5th step after a transient,
% with the published invariants; START picks one of several initial states.
n = 20000;
stride = 5;
s.name = name;
s.published = struct('dimension', NaN, 'lyapunov', NaN, 'embedding', NaN);
switch name
  case 'lorenz'
    states = [1 1 1; -3 2 20; 5 -5 25; 0.5 3 10; -8 -8 27];
    h = 0.01; transient = 5000;
    T = convection_flow(states(start, :), h, transient + stride * n, 10, 28, 8/3);
    s.title = 'Lorenz system (sigma 10, rho 28, beta 8/3)';
    s.published = struct('dimension', 2.05, 'lyapunov', 0.906, 'embedding', 3);
  case 'rossler'
    states = [1 1 0; -2 1 0.5; 3 -1 0; 0 -4 0.2; 5 2 1];
    h = 0.05; transient = 4000;
    T = spiral_flow(states(start, :), h, transient + stride * n, 0.2, 0.2, 5.7);
    s.title = 'Rossler system (a 0.2, b 0.2, c 5.7)';
    s.published = struct('dimension', 2.01, 'lyapunov', 0.0714, 'embedding', 3);
  case 'chen'
    states = [-10 0 37; -3 2 20; 5 -5 25; 1 3 10; -8 -8 27];
    h = 0.002; stride = 10; transient = 20000;
    T = dual_convection_flow(states(start, :), h, transient + stride * n, 35, 3, 28);
    s.title = 'Chen system (a 35, b 3, c 28)';
    s.published = struct('dimension', 2.16, 'lyapunov', 2.027, 'embedding', 3);
  case 'double-well'
    states = [0.5 0 0; -0.5 0.1 0; 1 0 0; 0.2 -0.3 0; -1 0.5 0];
    h = 0.05; stride = 4; transient = 4000;
    T = double_well_flow(states(start, :), h, transient + stride * n, 0.25, 1, 0.3, 1);
    s.title = 'forced double-well Duffing oscillator (delta 0.25, gamma 0.3, omega 1)';
  case 'hard-spring'
    states = [1 0 0; -1 0.5 0; 2 0 0; 0.5 -1 0; -2 1 0];
    h = 0.05; stride = 4; transient = 4000;
    T = hard_spring_flow(states(start, :), h, transient + stride * n, 0.1, 1, 12, 1);
    s.title = 'forced hardening Duffing oscillator (delta 0.1, gamma 12, omega 1)';
  case 'noise'
    state = rand('state');
    rand('state', start);
    T = rand(n, 1);
    rand('state', state);
    h = 1; stride = 1; transient = 0;
    s.title = 'white noise (uniform)';
end
T = T(transient + 1:stride:end, :);
s.trajectory = T(1:n, :);
if size(T, 2) < 3
  s.trajectory = [];
end
s.x = T(1:n, 1);
s.dt = h * stride;
s.fs = 1 / s.dt;
s.source = sprintf('%s: RK4 step %g, every %d-th step, %d samples, dt = %g', name, h, stride, n, s.dt);
end

function s = file_series(path, fs, column)
if ~exist(path, 'file')
  error('phasekit:phasekit_demo:noFile', 'phasekit_demo: no file %s; expected a text file of numbers, one a line.', path);
end
text = fileread(path);
lines = regexp(text, '\r\n|\n|\r', 'split');
lines = lines(~cellfun(@isempty, regexp(lines, '\S', 'once')));
if isempty(lines)
  error('phasekit:phasekit_demo:emptyFile', 'phasekit_demo: %s is empty; expected numbers, one a line.', path);
end
header = {};
if any(isletter(regexprep(lines{1}, '(?i)(nan|inf|[0-9.][eE][-+]?[0-9])', '')))
  header = lines(1);
  lines = lines(2:end);
end
if isempty(lines)
  error('phasekit:phasekit_demo:emptyFile', 'phasekit_demo: %s has a header line and no numbers.', path);
end
sample = [header lines(1:min(end, 20))];
if any(~cellfun(@isempty, strfind(sample, ';')))
  delimiter = ';';
elseif any(~cellfun(@isempty, strfind(sample, sprintf('\t'))))
  delimiter = sprintf('\t');
elseif any(~cellfun(@isempty, strfind(sample, ',')))
  delimiter = ',';
else
  delimiter = '';
end
if strcmp(delimiter, ';') && any(~cellfun(@isempty, regexp(lines(1:min(end, 20)), '\d,\d', 'once')))
  error('phasekit:phasekit_demo:decimalComma', ...
        'phasekit_demo: %s writes numbers with decimal commas (e.g. 1,5); write decimal points (1.5).', path);
end
if strcmp(delimiter, ',') && isempty(header) && ...
    all(~cellfun(@isempty, regexp(lines(1:min(end, 20)), '^\s*-?\d+,\d+\s*$', 'once')))
  error('phasekit:phasekit_demo:decimalComma', ...
        ['phasekit_demo: %s looks like numbers with decimal commas (e.g. 1,5); write decimal ' ...
         'points (1.5), or give a CSV a header line and name its column.'], path);
end
rows = cell(numel(lines), 1);
for k = 1:numel(lines)
  if isempty(delimiter)
    fields = regexp(strtrim(lines{k}), '\s+', 'split');
  else
    fields = strtrim(regexp(lines{k}, delimiter, 'split'));
  end
  rows{k} = str2double(fields);
  bad = find(isnan(rows{k}) & cellfun(@isempty, regexpi(fields, '^[-+]?nan$', 'once')), 1);
  if ~isempty(bad)
    error('phasekit:phasekit_demo:notNumber', ...
          'phasekit_demo: line %d of %s holds "%s", not a number; expected numbers only below an optional header.', ...
          k + numel(header), path, fields{bad});
  end
end
widths = cellfun(@numel, rows);
if any(widths ~= widths(1))
  error('phasekit:phasekit_demo:ragged', ...
        'phasekit_demo: the lines of %s hold different numbers of values (line %d has %d, line %d has %d).', ...
        path, 1 + numel(header), widths(1), find(widths ~= widths(1), 1) + numel(header), ...
        widths(find(widths ~= widths(1), 1)));
end
names = {};
if ~isempty(header)
  if isempty(delimiter)
    names = regexp(strtrim(header{1}), '\s+', 'split');
  else
    names = strtrim(regexp(header{1}, delimiter, 'split'));
  end
end
if widths(1) > 1 && isempty(column)
  if isempty(names)
    listing = sprintf('1..%d', widths(1));
  else
    listing = strjoin(names, ', ');
  end
  error('phasekit:phasekit_demo:manyColumns', ...
        'phasekit_demo: %s has %d columns (%s); name the one to analyse, e.g. phasekit_demo(''%s'', fs, ''Column'', 2).', ...
        path, widths(1), listing, path);
end
pick = 1;
if ~isempty(column)
  if ischar(column)
    pick = find(strcmp(column, names), 1);
    if isempty(pick)
      error('phasekit:phasekit_demo:noColumn', 'phasekit_demo: %s has no column "%s"; its columns are %s.', ...
            path, column, strjoin(names, ', '));
    end
  else
    pick = column;
    if ~(isnumeric(pick) && isscalar(pick) && pick >= 1 && pick <= widths(1) && pick == round(pick))
      error('phasekit:phasekit_demo:noColumn', 'phasekit_demo: %s has columns 1..%d.', path, widths(1));
    end
  end
end
values = cat(1, rows{:});
s.x = values(:, pick);
[~, base] = fileparts(path);
s.name = regexprep(base, '[^A-Za-z0-9_-]', '_');
s.title = sprintf('series from %s', path);
s.trajectory = [];
s.fs = fs;
s.dt = 1 / fs;
s.source = sprintf('%s: %d samples, %g per unit of time', path, numel(s.x), fs);
s.published = struct('dimension', NaN, 'lyapunov', NaN, 'embedding', NaN);
end

% --- The analysis ------------------------------------------------------------

function r = analyse(s)
% Every estimate is tried; one that refuses keeps its message, so the rest
% of the analysis still runs and the report says why a number is missing.
x = s.x;
r.errors = struct();
[r.delay, r.delay_info] = attempt(@() estimate_delay(x));
tau = r.delay;
if isnan(tau)
  tau = 1;
end
[r.window, r.window_info] = attempt(@() estimate_window(x));
[r.dimension, r.dimension_info] = attempt(@() estimate_dimension(x, tau));
[r.D2, r.D2_info] = attempt(@() correlation_dimension(x, 'Delay', tau));
m = r.dimension;
if isnan(m)
  m = 5;
end
[r.lambda, r.lambda_info] = attempt(@() lyapunov_exponent(x, s.fs, 'Delay', tau, 'Dimension', m));
% K's bound is its own: the exponent at K's delay, checked only where it
% is the sum of the positive exponents, allowing for its error.
[r.K, r.K_info] = attempt(@() kolmogorov_entropy(x, s.fs));
end

function [value, info] = attempt(estimate)
try
  [value, info] = estimate();
catch err
  value = NaN;
  info = struct('converged', false, 'notes', {{err.message}}, 'failed', true);
end
end

% --- Report --------------------------------------------------------------------

function rows = table_rows(s, r)
dt = s.dt;
rows = {
  'delay', r.delay, NaN, NaN, sprintf('samples (%g time units)', r.delay * dt), r.delay_info
  'C-C window', r.window, NaN, NaN, sprintf('samples (%g time units)', r.window * dt), r.window_info
  'embedding dimension', r.dimension, NaN, s.published.embedding, '', r.dimension_info
  'correlation dimension D2', r.D2, field_or_nan(r.D2_info, 'spread'), s.published.dimension, '', r.D2_info
  'largest Lyapunov exponent', r.lambda, field_or_nan(r.lambda_info, 'spread'), s.published.lyapunov, ...
      'nats per time unit', r.lambda_info
  'Kolmogorov entropy K', r.K, field_or_nan(r.K_info, 'spread'), NaN, 'nats per time unit', r.K_info
};
end

function v = field_or_nan(info, name)
v = NaN;
if isfield(info, name)
  v = info.(name);
end
end

function text = verdict(info, value)
if isnan(value)
  text = 'cannot judge';
elseif info.converged
  text = 'converged';
else
  text = 'not converged';
end
end

function report(s, r)
fprintf('\n%s\n  %s\n\n', s.title, s.source);
fprintf('  %-28s %10s %9s %10s  %-14s %s\n', 'quantity', 'estimate', 'spread', 'published', 'verdict', 'unit');
fprintf('  %s\n', repmat('-', 1, 96));
rows = table_rows(s, r);
for k = 1:size(rows, 1)
  fprintf('  %-28s %10s %9s %10s  %-14s %s\n', rows{k, 1}, number(rows{k, 2}, '%.4g'), ...
          number(rows{k, 3}, '%.2g'), number(rows{k, 4}, '%.4g'), verdict(rows{k, 6}, rows{k, 2}), rows{k, 5});
  notes = rows{k, 6}.notes;
  for j = 1:numel(notes)
    fprintf('      note: %s\n', notes{j});
  end
end
end

function text = number(value, format)
if isnan(value)
  text = '-';
else
  text = sprintf(format, value);
end
end

function write_csv(s, r, folder)
file = fullfile(folder, sprintf('%s-results.csv', s.name));
fid = fopen(file, 'w');
if fid < 0
  error('phasekit:phasekit_demo:cannotWrite', 'phasekit_demo: cannot write %s; choose another folder with ''Output''.', file);
end
fprintf(fid, 'quantity,estimate,spread,published,verdict,unit\n');
rows = table_rows(s, r);
for k = 1:size(rows, 1)
  fprintf(fid, '%s,%.17g,%.17g,%.17g,%s,%s\n', rows{k, 1}, rows{k, 2}, rows{k, 3}, rows{k, 4}, ...
          verdict(rows{k, 6}, rows{k, 2}), rows{k, 5});
end
fclose(fid);
fprintf('  wrote %s\n', file);
end

% --- Plots ---------------------------------------------------------------------

function use_offscreen_graphics()
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'Octave:missing-glyph');
  if isempty(getenv('DISPLAY')) && any(strcmp(available_graphics_toolkits(), 'gnuplot'))
    feval('graphics_toolkit', 'gnuplot');
  end
end
end

function fig = new_figure()
fig = figure('visible', 'off', 'paperunits', 'inches', 'paperposition', [0 0 9 6]);
end

function save_plot(fig, folder, s, what)
file = fullfile(folder, sprintf('%s-%s.png', s.name, what));
print(fig, file, '-dpng', '-r100');
close(fig);
fprintf('  wrote %s\n', file);
end

% A panel that cannot be drawn says why, in its own frame.
function cannot_draw(fig, heading, why)
set(0, 'currentfigure', fig);
axis off;
text(0.05, 0.6, heading, 'fontweight', 'bold', 'interpreter', 'none');
lines = wrapped(why, 90);
for k = 1:numel(lines)
  text(0.05, 0.5 - 0.06 * k, lines{k}, 'interpreter', 'none');
end
end

% TEXT broken at spaces into lines of at most WIDTH characters.
function lines = wrapped(text, width)
words = regexp(text, '\s+', 'split');
lines = {''};
for k = 1:numel(words)
  if isempty(lines{end})
    lines{end} = words{k};
  elseif numel(lines{end}) + 1 + numel(words{k}) <= width
    lines{end} = [lines{end} ' ' words{k}];
  else
    lines{end + 1} = words{k};
  end
end
end

function label = lag_label(dt)
label = sprintf('lag in samples (1 sample = %g time units)', dt);
end

function text = why_not(info)
if isempty(info.notes)
  text = 'no result';
else
  text = info.notes{1};
end
end

function plots(s, r, folder)
delay = r.delay_info; window = r.window_info; dimension = r.dimension_info;
D2 = r.D2_info; lambda = r.lambda_info; K = r.K_info;
% Whether the details of each estimate hold the curves its panel draws.
reconstructible = ~isempty(s.trajectory) || (~isnan(r.delay) && numel(s.x) > 2 * r.delay + 2);
has_integrals = isfield(D2, 'C') && any(D2.C(:) > 0);
has_slopes = isfield(D2, 'slopes') && any(isfinite(D2.slopes(:)));
has_divergence = isfield(lambda, 'divergence') && any(isfinite(lambda.divergence));
has_entropy = isfield(K, 'per_dimension') && any(isfinite(K.per_dimension));
% One row a panel, one figure each: its file name, the details it shows,
% whether it can be drawn, the heading of the frame that says why not, and
% the function that draws it.
panels = {
  'trajectory',            delay,     reconstructible,               'No reconstruction',         @trajectory_panel
  'mutual-information',    delay,     isfield(delay, 'information'), 'No mutual information',     @mutual_information_panel
  'cc-method',             window,    isfield(window, 'Scor'),       'No C-C curves',             @cc_panel
  'false-neighbours',      dimension, isfield(dimension, 'E1'),      'No false-neighbour curves', @false_neighbour_panel
  'correlation-integrals', D2,        has_integrals,                 'No correlation integrals',  @correlation_integral_panel
  'local-slopes',          D2,        has_slopes,                    'No local slopes',           @local_slope_panel
  'divergence',            lambda,    has_divergence,                'No divergence curve',       @divergence_panel
  'entropy',               K,         has_entropy,                   'No entropy curve',          @entropy_panel
};
for k = 1:size(panels, 1)
  [what, info, drawable, heading, draw] = panels{k, :};
  fig = new_figure();
  if drawable
    draw(s, r, info);
  else
    cannot_draw(fig, heading, why_not(info));
  end
  save_plot(fig, folder, s, what);
end
end

% The measured trajectory where there is one, else the delay reconstruction.
function trajectory_panel(s, r, ~)
if ~isempty(s.trajectory)
  span = 1:min(2000, size(s.trajectory, 1));
  plot3(s.trajectory(span, 1), s.trajectory(span, 2), s.trajectory(span, 3), 'b-');
  xlabel('x'); ylabel('y'); zlabel('z');
  title(sprintf('Trajectory: %s', s.title), 'interpreter', 'none');
else
  d = r.delay;
  span = 1:min(2000, numel(s.x) - 2 * d);
  plot3(s.x(span), s.x(span + d), s.x(span + 2 * d), 'b-');
  xlabel('x(t)'); ylabel(sprintf('x(t + %d)', d)); zlabel(sprintf('x(t + %d)', 2 * d));
  title(sprintf('Delay reconstruction, tau = %d samples (%g time units)', d, d * s.dt), ...
        'interpreter', 'none');
end
grid on; view(20, 15);
end

function mutual_information_panel(s, r, info)
plot(info.lags, info.information, 'b.-');
if ~isnan(r.delay)
  hold on; plot(r.delay, info.information(r.delay + 1), 'ro', 'markersize', 10); hold off;
end
xlabel(lag_label(s.dt)); ylabel('average mutual information (bits)');
title(sprintf('Mutual information: delay %g samples = %g time units (%s)', r.delay, r.delay * s.dt, ...
              verdict(info, r.delay)), 'interpreter', 'none');
grid on;
end

function cc_panel(s, r, info)
plot(info.delays, info.Smean, 'b.-', info.delays, info.dSmean, 'g.-', info.delays, info.Scor, 'm.-');
hold on;
plot(r.window, info.Scor(r.window), 'rs', 'markersize', 10);
hold off;
legend('mean statistic S', 'mean spread dS', 'corrected S_{cor}', sprintf('window %d', r.window));
xlabel(lag_label(s.dt)); ylabel('C-C statistic');
title(sprintf('C-C method: window %d samples = %g time units, delay %g (%s)', r.window, ...
              r.window * s.dt, info.delay, verdict(info, r.window)), 'interpreter', 'none');
grid on;
end

function false_neighbour_panel(~, r, info)
plot(info.dimensions, info.E1, 'bo-', info.dimensions, info.E2, 'gs-');
legend('E1', 'E2', 'location', 'southeast');
xlabel('embedding dimension d'); ylabel('E1(d), E2(d)');
title(sprintf('False neighbours: dimension %g (%s)', r.dimension, verdict(info, r.dimension)), ...
      'interpreter', 'none');
grid on;
end

function correlation_integral_panel(~, r, info)
lr = log10(info.radii);
hold on;
for j = 1:numel(info.dimensions)
  positive = info.C(j, :) > 0;
  plot(lr(positive), log10(info.C(j, positive)), '.-');
end
if ~isempty(info.range)
  yl = ylim();
  plot(lr(info.range([1 1])), yl, 'k--', lr(info.range([2 2])), yl, 'k--');
end
hold off;
legend(arrayfun(@(m) sprintf('m = %d', m), info.dimensions, 'uniformoutput', false), ...
       'location', 'southeast');
xlabel('log_{10} r (normalised units)'); ylabel('log_{10} C(m, r)');
title(sprintf('Correlation integrals, m = %d..%d: D2 = %.3f (%s)', info.dimensions(1), ...
              info.dimensions(end), r.D2, verdict(info, r.D2)));
grid on;
end

function local_slope_panel(~, r, info)
lr = log10(info.radii);
middle = (lr(1:end - 1) + lr(2:end)) / 2;
hold on;
for j = 1:numel(info.dimensions)
  plot(middle, info.slopes(j, :), '.-');
end
if ~isempty(info.range)
  plot(lr(info.range), [r.D2 r.D2], 'k-', 'linewidth', 2);
  plot(lr(info.range([1 1])), [0 max(info.dimensions)], 'k--', lr(info.range([2 2])), ...
       [0 max(info.dimensions)], 'k--');
  verdict_text = sprintf('D2 = %.3f +- %.2f over the dashed range', r.D2, info.spread);
else
  verdict_text = why_not(info);
end
hold off;
ylim([0 max(info.dimensions) + 1]);
xlabel('log_{10} r (normalised units)'); ylabel('local slope d log C / d log r');
title('Local slopes, one curve per m', 'interpreter', 'none');
text(lr(1), max(info.dimensions) + 0.5, verdict_text, 'interpreter', 'none');
grid on;
end

function divergence_panel(s, r, info)
plot(info.time, info.divergence, 'b.-');
if ~isempty(info.range)
  span = info.time(info.range);
  hold on; plot(span, info.fit(1) * span + info.fit(2), 'r-', 'linewidth', 2); hold off;
end
xlabel(sprintf('time (%d steps of %g time units)', info.steps, s.dt));
ylabel('mean log divergence y (nats)');
title(sprintf('Divergence of neighbours: lambda = %.4g (%s)', r.lambda, verdict(info, r.lambda)), ...
      'interpreter', 'none');
grid on;
end

function entropy_panel(~, r, info)
plot(info.dimensions, info.per_dimension, 'bo-');
names = {'K(m)'};
hold on;
if isfinite(r.K)
  plot(info.top([1 end]), [r.K r.K], 'k-', 'linewidth', 3);
  names{end + 1} = sprintf('K = %.4g +- %.2g, mean of the top three', r.K, info.spread);
end
if isfinite(info.bound)
  plot(info.dimensions([1 end]), [info.bound info.bound], 'r--');
  names{end + 1} = sprintf('largest Lyapunov exponent %.4g (upper bound)', info.bound);
end
hold off;
legend(names);
xlabel('embedding dimension m'); ylabel('K (nats per time unit)');
title(sprintf('Kolmogorov entropy: K = %.4g (%s)', r.K, verdict(info, r.K)), 'interpreter', 'none');
grid on;
end

% --- Validation ------------------------------------------------------------------

function results = validate()
systems = {'lorenz', 'rossler', 'chen', 'double-well', 'hard-spring', 'noise'};
quantities = {'dimension', 'D2', 'lambda', 'K'};
fprintf('\n%-12s %-10s %22s %10s %s\n', 'system', 'quantity', 'mean +- spread (5 runs)', 'published', 'judged');
results = struct();
for k = 1:numel(systems)
  values = NaN(5, numel(quantities));
  for start = 1:5
    s = known_system(systems{k}, start);
    r = analyse(s);
    values(start, :) = [r.dimension r.D2 r.lambda r.K];
  end
  published = [s.published.embedding s.published.dimension s.published.lyapunov NaN];
  for q = 1:numel(quantities)
    judged = values(isfinite(values(:, q)), q);
    if isempty(judged)
      estimate = 'cannot judge';
    else
      estimate = sprintf('%.4g +- %.2g', mean(judged), std(judged));
    end
    fprintf('%-12s %-10s %22s %10s %d of 5\n', systems{k}, quantities{q}, estimate, ...
            number(published(q), '%.4g'), numel(judged));
  end
  results.(strrep(systems{k}, '-', '_')) = values;
end
end
