function results = phasekit_demo(varargin)
% PHASEKIT_DEMO  The toolbox's analysis of a series, from curves to judged numbers.
%   PHASEKIT_DEMO() analyses the x-series of the Lorenz and the Rossler
%   system; PHASEKIT_DEMO('lorenz') or PHASEKIT_DEMO('rossler') one of them.
%   PHASEKIT_DEMO(FILE, FS) analyses your own series: a file of delimited
%   text read by READ_SERIES (any columns, a header, decimal commas; the
%   column named with 'Column'), or a MAT-file (.mat, read with LOAD; the
%   variable named with 'Column'). FS is the sampling rate, samples per
%   unit of time (default 1).
%   PHASEKIT_DEMO('validate') prints, for the five generators and a white
%   noise control, each estimate's mean and spread over five initial
%   conditions beside the published value: the mean of the converged
%   estimates, and how many of the five converged ('judged').
%   R = PHASEKIT_DEMO(...) also returns the results, one struct per series.
%
%   Options (name, default)
%     'Output'  folder for the plots (PNG) and the numbers (CSV);
%               default fullfile(pwd, 'demo-output').
%     'Column'  the column of a file: its header name or its number (a
%               MAT-file: the variable's name).
%     'Missing' 'drop' to leave out lines whose value is missing (NaN,
%               null, an empty field); default 'refuse'.
%     'Plots'   false to write only the CSV; default true.
%
%   For each series the demo chooses the delay (ESTIMATE_DELAY), the C-C
%   window (ESTIMATE_WINDOW), the embedding dimension (ESTIMATE_DIMENSION),
%   and estimates the correlation dimension (CORRELATION_DIMENSION), the
%   largest Lyapunov exponent (LYAPUNOV_EXPONENT) and the Kolmogorov
%   entropy (KOLMOGOROV_ENTROPY); it prints each with its spread and
%   verdict, then one line that answers "chaos, or linear noise?"
%   (NONLINEARITY_TEST: the nonlinear prediction error at the delay found,
%   against 39 IAAFT surrogates, drawn as SERIES-nonlinearity.png), and
%   writes SERIES-results.csv (each estimate with the delay,
%   dimensions, Theiler window, range and thinning it used, its spread,
%   verdict and notes), SERIES-results.json (the same with the curves
%   behind each number) and the plots into the folder. Each stage prints
%   a line as it starts, completed with its time as it ends; a stage of
%   more than two seconds adds its percentage every three seconds.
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
  % At the end, so that a copy of this demo beside the plug-ins never
  % shadows the one running.
  addpath(plugins, '-end');
end

what = '';
rest = varargin;
if ~isempty(rest) && ischar(rest{1}) && ~any(strcmpi(rest{1}, {'Output', 'Column', 'Missing', 'Plots'}))
  what = rest{1};
  rest = rest(2:end);
end
fs = 1;
if ~isempty(rest) && ~(ischar(rest{1}) && any(strcmpi(rest{1}, {'Output', 'Column', 'Missing', 'Plots'})))
  fs = rest{1};
  rest = rest(2:end);
end
opts = struct('Output', fullfile(pwd, 'demo-output'), 'Column', [], 'Missing', 'refuse', 'Plots', true);
for k = 1:2:numel(rest) - 1
  name = rest{k};
  names = fieldnames(opts);
  match = find(strcmpi(name, names), 1);
  if isempty(match)
    error('phasekit:phasekit_demo:unknownOption', ...
          'phasekit_demo: no option ''%s''; the options are Output, Column, Missing and Plots.', name);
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
    series = {file_series(what, rate_of(fs), opts.Column, opts.Missing)};
end

if ~exist(opts.Output, 'dir')
  [made, why] = mkdir(opts.Output);
  if ~made
    error('phasekit:phasekit_demo:cannotWrite', ...
          'phasekit_demo: cannot make the folder %s (%s); choose another folder with ''Output''.', ...
          opts.Output, why);
  end
end
use_offscreen_graphics();
results = cell(size(series));
for k = 1:numel(series)
  started = tic;
  s = series{k};
  r = analyse(s);
  report(s, r);
  write_csv(s, r, opts.Output);
  write_json(s, r, opts.Output);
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

function s = file_series(path, fs, column, missing)
% The series of a file: delimited text through read_series (its refusals
% keep their phasekit:read_series identifiers), a MAT-file through load.
[~, base, extension] = fileparts(path);
dropped = [];
if strcmpi(extension, '.mat')
  x = mat_series(path, column);
else
  options = {};
  if ~isempty(column)
    options = {'Column', column};
  end
  if strcmpi(missing, 'drop')
    options = [options, {'Missing', 'drop'}];
  end
  [x, dropped] = read_series(path, options{:});
end
s.x = x;
s.name = regexprep(base, '[^A-Za-z0-9_-]', '_');
s.title = sprintf('series from %s', path);
s.trajectory = [];
s.fs = fs;
s.dt = 1 / fs;
s.source = sprintf('%s: %d samples, %g per unit of time', path, numel(s.x), fs);
if ~isempty(dropped)
  s.source = sprintf('%s; %d missing values dropped (first at line %d)', s.source, ...
                     numel(dropped), dropped(1));
end
s.published = struct('dimension', NaN, 'lyapunov', NaN, 'embedding', NaN);
end

function x = mat_series(path, column)
% Only a regular file is loaded (a FIFO would block load).
if exist('OCTAVE_VERSION', 'builtin')
  [info, failed] = stat(path);
  regular = ~failed && S_ISREG(info.mode);
else
  regular = isfile(path);
end
if ~regular
  error('phasekit:phasekit_demo:notRegularFile', ...
        'phasekit_demo: %s is not a regular file; only regular files are read.', path);
end
try
  S = load(path);
catch err
  error('phasekit:phasekit_demo:notReadable', 'phasekit_demo: %s is not a readable MAT-file (%s).', ...
        path, err.message);
end
names = fieldnames(S);
numeric = names(cellfun(@(n) isnumeric(S.(n)) && isreal(S.(n)) && ~isempty(S.(n)), names));
if ischar(column)
  if ~isfield(S, column)
    error('phasekit:phasekit_demo:noColumn', 'phasekit_demo: %s has no variable "%s"; its variables are %s.', ...
          path, column, strjoin(names', ', '));
  end
  name = column;
elseif numel(numeric) == 1
  name = numeric{1};
else
  error('phasekit:phasekit_demo:manyColumns', ...
        'phasekit_demo: %s holds %d numeric variables (%s); name the one to analyse with ''Column''.', ...
        path, numel(numeric), strjoin(numeric', ', '));
end
x = S.(name);
if ~(isnumeric(x) && isreal(x) && isvector(x))
  error('phasekit:phasekit_demo:notVector', 'phasekit_demo: variable %s of %s is not a real vector.', name, path);
end
x = double(x(:));
if ~all(isfinite(x))
  error('phasekit:phasekit_demo:missingValue', ...
        'phasekit_demo: element %d of variable %s of %s is not a finite number.', ...
        find(~isfinite(x), 1), name, path);
end
end

% --- The analysis ------------------------------------------------------------

function r = analyse(s, nonlinearity)
% Every estimate is tried once; one that refuses keeps its message, so the
% rest of the analysis still runs and the report says why a number is
% missing. Each stage prints its name as it starts and its time as it ends,
% the estimators' own stages on a line each, with the percentage of a long
% one as it goes ('Progress').
x = s.x;
r.errors = struct();
[r.delay, r.delay_info] = stage('delay (mutual information)', @(varargin) estimate_delay(x, varargin{:}));
tau = r.delay;
if isnan(tau)
  tau = 1;
end
% The delay found is passed on where an estimator would find it again (the
% C-C scan's range, the entropy's thinning step: their defaults from this
% delay); without one they keep their own rule and notes.
scan = {};
thinning = {};
largest = max(20, min(60, 10 * tau));
if ~isnan(r.delay) && min(numel(x), 5000) >= 4 * largest
  scan = {'MaxDelay', largest};
end
if ~isnan(r.delay)
  thinning = {'Delay', 2 * tau};
end
[r.window, r.window_info] = stage('C-C window', @(varargin) estimate_window(x, scan{:}, varargin{:}));
[r.dimension, r.dimension_info] = stage('embedding dimension', ...
    @(varargin) estimate_dimension(x, tau, varargin{:}));
[r.D2, r.D2_info] = stage('correlation dimension', ...
    @(varargin) correlation_dimension(x, 'Delay', tau, varargin{:}));
m = r.dimension;
if isnan(m)
  m = 5;
end
[r.lambda, r.lambda_info] = stage('largest Lyapunov exponent', ...
    @(varargin) lyapunov_exponent(x, s.fs, 'Delay', tau, 'Dimension', m, varargin{:}));
% K's bound is its own: the exponent at K's delay, checked only where it
% is the sum of the positive exponents, allowing for its error.
[r.K, r.K_info] = stage('Kolmogorov entropy', ...
    @(varargin) kolmogorov_entropy(x, s.fs, thinning{:}, varargin{:}));
% Chaos, or linear noise? The nonlinear prediction error at the delay
% found, against that of 39 IAAFT surrogates (not in the validation).
if nargin < 2 || nonlinearity
  r.nonlinearity_delay = tau;
  [~, r.nonlinearity] = stage('nonlinearity test', @() nonlinearity_test(x, 'Delay', tau));
end
end

function [value, info] = stage(name, estimate)
% An estimator that takes 'Progress' (ESTIMATE is @(varargin) ...) prints
% its own stages, each on a line that begins with the name of this one;
% another prints the name, then its time.
started = tic;
if nargin(estimate) == 0
  fprintf('  %-28s ...', name);
  show_now();
  [value, info] = attempt(estimate);
  fprintf(' %.1f s\n', toc(started));
else
  [value, info] = attempt(@() estimate('Progress', sprintf('  %-28s ', name)));
  if isfield(info, 'failed')
    fprintf('  %-28s not estimated (%.1f s)\n', name, toc(started));
  end
end
show_now();
end

function show_now()
% Octave buffers its output; MATLAB writes it at once.
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
end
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
  'C-C delay', field_or_nan(r.window_info, 'delay'), NaN, NaN, ...
      sprintf('samples (%g time units)', field_or_nan(r.window_info, 'delay') * dt), r.window_info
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
fprintf('\n  nonlinearity test: chaos or linear noise? %s\n', nonlinearity_answer(r.nonlinearity));
caveats = field_or_empty(r.nonlinearity, 'caveats');
for j = 1:numel(caveats)
  fprintf('      note: %s\n', caveats{j});
end
end

% --- The nonlinearity test ---------------------------------------------------

function v = field_or_empty(info, name)
v = {};
if isfield(info, name)
  v = info.(name);
end
end

% The one line that answers the question, with the ranks behind it.
function text = nonlinearity_answer(info)
if isfield(info, 'failed')
  text = sprintf('no answer: %s', info.notes{1});
  return
end
n = numel(info.surrogates);
text = sprintf(['%s (p = %.3g: the %s of the data is %.4g; of its %d IAAFT surrogates %d ' ...
                'give less, %d more)'], info.verdict, info.p, strrep(info.statistic, '_', ' '), ...
               info.data, n, sum(info.surrogates < info.data), sum(info.surrogates > info.data));
end

function text = nonlinearity_verdict(info)
if isfield(info, 'failed') || isnan(info.p)
  text = 'cannot judge';
elseif info.rejected
  text = 'rejected';
else
  text = 'not rejected';
end
end

function notes = nonlinearity_notes(info)
if isfield(info, 'failed')
  notes = info.notes;
else
  notes = [{nonlinearity_answer(info)}, reshape(info.caveats, 1, [])];
end
end

function p = nonlinearity_p(info)
p = NaN;
if ~isfield(info, 'failed')
  p = info.p;
end
end

function unit = nonlinearity_unit(info)
unit = 'p of the statistic against 39 IAAFT surrogates';
if ~isfield(info, 'failed')
  unit = sprintf('p of the %s against %d IAAFT surrogates', strrep(info.statistic, '_', ' '), ...
                 numel(info.surrogates));
end
end

function text = number(value, format)
if isnan(value)
  text = '-';
else
  text = sprintf(format, value);
end
end

function p = parameters(quantity, info)
% What an estimate used: delay, dimensions, Theiler window, range, thinning.
p = struct('delay', '', 'dimensions', '', 'theiler', '', 'range', '', 'thinning', '');
if isfield(info, 'failed')
  return
end
switch quantity
  case 'delay'
    if isfield(info, 'lags')
      p.range = sprintf('lags 0-%d', info.lags(end));
    end
  case {'C-C window', 'C-C delay'}
    if isfield(info, 'delays')
      p.range = sprintf('delays 1-%d', info.delays(end));
    end
  case 'embedding dimension'
    p.dimensions = span(info.dimensions);
    p.theiler = sprintf('%g', info.theiler);
  case 'correlation dimension D2'
    p.delay = sprintf('%g', info.delay);
    p.theiler = sprintf('%g', info.theiler);
    p.dimensions = span(info.dimensions);
    if ~isempty(info.range)
      p.range = sprintf('radii %.4g-%.4g', info.radii(info.range(1)), info.radii(info.range(2)));
    end
  case 'largest Lyapunov exponent'
    p.delay = sprintf('%g', info.delay);
    p.dimensions = sprintf('%g', info.dimension);
    p.theiler = sprintf('%g', info.theiler);
    if ~isempty(info.range)
      p.range = sprintf('time %.4g-%.4g', info.time(info.range(1)), info.time(info.range(2)));
    end
  case 'Kolmogorov entropy K'
    p.thinning = sprintf('%g', info.delay);
    p.theiler = sprintf('%g', info.theiler);
    p.dimensions = span(info.dimensions);
    p.range = ['dimensions ' span(info.top)];
end
end

function text = span(values)
if numel(values) > 2 && all(diff(values) == 1)
  text = sprintf('%g-%g', values(1), values(end));
else
  text = strtrim(sprintf('%g ', values));
end
end

function text = csv_text(text)
quote = char(34);
if any(ismember(text, [',' quote char(10)]))
  text = [quote strrep(text, quote, [quote quote]) quote];
end
end

function write_csv(s, r, folder)
file = fullfile(folder, sprintf('%s-results.csv', s.name));
fid = fopen(file, 'w');
if fid < 0
  error('phasekit:phasekit_demo:cannotWrite', 'phasekit_demo: cannot write %s; choose another folder with ''Output''.', file);
end
fprintf(fid, 'quantity,estimate,spread,published,verdict,unit,delay,dimensions,theiler,range,thinning,notes\n');
rows = table_rows(s, r);
for k = 1:size(rows, 1)
  p = parameters(rows{k, 1}, rows{k, 6});
  fprintf(fid, '%s,%.17g,%.17g,%.17g,%s,%s,%s,%s,%s,%s,%s,%s\n', rows{k, 1}, rows{k, 2}, rows{k, 3}, ...
          rows{k, 4}, verdict(rows{k, 6}, rows{k, 2}), rows{k, 5}, p.delay, p.dimensions, ...
          p.theiler, p.range, p.thinning, csv_text(strjoin(rows{k, 6}.notes, '; ')));
end
% The nonlinearity test: its p as the estimate, the rank test's verdict;
% prediction error with dimension 3 and Theiler window 10.
info = r.nonlinearity;
fprintf(fid, 'nonlinearity test,%.17g,NaN,NaN,%s,%s,%d,3,10,,,%s\n', nonlinearity_p(info), ...
        nonlinearity_verdict(info), nonlinearity_unit(info), r.nonlinearity_delay, ...
        csv_text(strjoin(nonlinearity_notes(info), '; ')));
fclose(fid);
fprintf('  wrote %s\n', file);
end

function write_json(s, r, folder)
% The CSV's rows and, for each, the curves behind its number.
file = fullfile(folder, sprintf('%s-results.json', s.name));
rows = table_rows(s, r);
results = cell(1, size(rows, 1));
for k = 1:size(rows, 1)
  info = rows{k, 6};
  row = struct('quantity', rows{k, 1}, 'estimate', rows{k, 2}, 'spread', rows{k, 3}, ...
               'published', rows{k, 4}, 'verdict', verdict(info, rows{k, 2}), 'unit', rows{k, 5});
  row.parameters = parameters(rows{k, 1}, info);
  row.notes = info.notes;
  row.curves = struct();
  for name = fieldnames(info)'
    v = info.(name{1});
    if isnumeric(v) && numel(v) > 1 && ~strcmp(name{1}, 'range')
      row.curves.(name{1}) = v;
    end
  end
  results{k} = row;
end
info = r.nonlinearity;
row = struct('quantity', 'nonlinearity test', 'estimate', nonlinearity_p(info), 'spread', NaN, ...
             'published', NaN, 'verdict', nonlinearity_verdict(info), 'unit', nonlinearity_unit(info));
row.parameters = struct('delay', sprintf('%d', r.nonlinearity_delay), 'dimensions', '3', ...
                        'theiler', '10', 'range', '', 'thinning', '');
row.notes = nonlinearity_notes(info);
row.curves = struct();
if ~isfield(info, 'failed')
  row.curves = struct('data', info.data, 'surrogates', info.surrogates);
end
results{end + 1} = row;
document = struct('series', struct('name', s.name, 'title', s.title, 'source', s.source, ...
                                   'samples', numel(s.x), 'fs', s.fs));
document.results = results;
fid = fopen(file, 'w');
if fid < 0
  error('phasekit:phasekit_demo:cannotWrite', 'phasekit_demo: cannot write %s; choose another folder with ''Output''.', file);
end
fprintf(fid, '%s\n', jsonencode(document));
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

% Octave sets gnuplot's encoding to UTF-8; in the C or POSIX locale gnuplot
% then cannot convert its degree sign to the locale's ASCII and warns on
% every figure ("iconv failed to convert degree sign"). While the demo
% draws, the character type its gnuplot inherits is UTF-8; nothing else.
function restore = utf8_for_gnuplot()
restore = [];
if exist('OCTAVE_VERSION', 'builtin') == 0 || ~strcmp(graphics_toolkit(), 'gnuplot')
  return
end
names = {'LC_ALL', 'LC_CTYPE', 'LANG'};
values = cellfun(@getenv, names, 'UniformOutput', false);
given = find(~cellfun(@isempty, values), 1);
if ~isempty(given) && ~any(strcmp(values{given}, {'C', 'POSIX'}))
  return
end
name = 'LC_CTYPE';
if isequal(given, 1)
  name = 'LC_ALL';  % it overrides LC_CTYPE
end
old = getenv(name);
setenv(name, 'C.UTF-8');
restore = onCleanup(@() restore_variable(name, old));
end

function restore_variable(name, value)
if isempty(value)
  unsetenv(name);
else
  setenv(name, value);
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
lines = paragraph_lines(why, 90);
for k = 1:numel(lines)
  text(0.05, 0.5 - 0.06 * k, lines{k}, 'interpreter', 'none');
end
end

% Words about the current axes below them, where no curve runs: the axes
% give up the room, and the words go a line at a time (the gnuplot
% toolkit takes no text of several lines) into an invisible frame over
% the whole figure.
function say_below(remarks)
lines = paragraph_lines(remarks, 120);
step = 0.03;
ax = gca();
position = get(ax, 'position');
room = step * numel(lines);
set(ax, 'position', [position(1), position(2) + room, position(3), position(4) - room]);
frame = axes('position', [0 0 1 1], 'visible', 'off');
for k = 1:numel(lines)
  text(0.02, 0.02 + step * (numel(lines) - k), lines{k}, 'parent', frame, ...
       'interpreter', 'none', 'fontsize', 9);
end
axes(ax);
end

% The lines of a list of paragraphs, each broken at WIDTH characters.
function lines = paragraph_lines(paragraphs, width)
lines = {};
for k = 1:numel(paragraphs)
  lines = [lines, wrapped(paragraphs{k}, width)];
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

% Every note of an estimate: which of them made it NaN differs.
function notes = why_not(info)
if isempty(info.notes)
  notes = {'no result'};
else
  notes = info.notes;
end
end

% A correlation sum is 1 - (2/P) F: where no pair is close (F = P/2) its
% rounding leaves 0 or 2^-53, while one close pair gives 2/P, above 2^-51
% wherever P < 2^52. Sums at or below it are counts of no pair.
function counted = some_pair(C)
counted = C > 2^-51;
end

function plots(s, r, folder)
delay = r.delay_info; window = r.window_info; dimension = r.dimension_info;
D2 = r.D2_info; lambda = r.lambda_info; K = r.K_info;
% Whether the details of each estimate hold the curves its panel draws.
reconstructible = ~isempty(s.trajectory) || (~isnan(r.delay) && numel(s.x) > 2 * r.delay + 2);
has_integrals = isfield(D2, 'C') && any(some_pair(D2.C(:)));
has_slopes = isfield(D2, 'slopes') && isfield(D2, 'C') && ...
    any(any(isfinite(D2.slopes) & some_pair(D2.C(:, 1:end - 1)) & some_pair(D2.C(:, 2:end))));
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
  'nonlinearity',          r.nonlinearity, ~isfield(r.nonlinearity, 'failed'), 'No nonlinearity test', @nonlinearity_panel
};
restore_locale = utf8_for_gnuplot();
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
tight_x(info.lags);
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
legend('mean statistic S', 'mean spread dS', 'corrected S_{cor}', sprintf('window %d', r.window), ...
       'location', 'northeastoutside');
tight_x(info.delays);
xlabel(lag_label(s.dt)); ylabel('C-C statistic');
title(sprintf('C-C method: window %d samples = %g time units, C-C delay %g (%s)', r.window, ...
              r.window * s.dt, info.delay, verdict(info, r.window)), 'interpreter', 'none');
grid on;
end

function false_neighbour_panel(~, r, info)
plot(info.dimensions, info.E1, 'bo-', info.dimensions, info.E2, 'gs-');
legend('E1', 'E2', 'location', 'southeast');
xlabel('embedding dimension d'); ylabel('E1(d), E2(d)');
title(sprintf('False neighbours: dimension %s (%s)', number(r.dimension, '%d'), verdict(info, r.dimension)), ...
      'interpreter', 'none');
grid on;
end

% The x axis from the first to the last abscissa (gnuplot rounds it out to
% a tick, far past the data of a short series).
function tight_x(values)
values = values(isfinite(values));
if ~isempty(values) && max(values) > min(values)
  xlim([min(values), max(values)]);
end
end

% One colour per embedding dimension (viridis), the same in both D2 panels.
function colours = m_colours(n)
anchors = [0.267 0.005 0.329; 0.230 0.322 0.546; 0.128 0.567 0.551; 0.369 0.789 0.383; 0.993 0.906 0.144];
colours = interp1(linspace(0, 1, 5), anchors, linspace(0, 1, max(n, 1)));
end

function correlation_integral_panel(~, r, info)
lr = log10(info.radii);
tight_x(lr);
colours = m_colours(numel(info.dimensions));
hold on;
drawn = [];
for j = 1:numel(info.dimensions)
  positive = some_pair(info.C(j, :));  % no pair has no logarithm: not drawn
  drawn(end + 1) = plot(lr(positive), log10(info.C(j, positive)), '.-', 'color', colours(j, :));
end
if ~isempty(info.range)
  yl = ylim();
  plot(lr(info.range([1 1])), yl, 'k--', lr(info.range([2 2])), yl, 'k--');
end
hold off;
legend(drawn, arrayfun(@(m) sprintf('m = %d', m), info.dimensions, 'uniformoutput', false), ...
       'location', 'southeast');
xlabel('log_{10} r (normalised units)'); ylabel('log_{10} C(m, r)');
title(sprintf('Correlation integrals, m = %d..%d: D2 = %s (%s)', info.dimensions(1), ...
              info.dimensions(end), number(r.D2, '%.3f'), verdict(info, r.D2)));
grid on;
end

function local_slope_panel(~, r, info)
lr = log10(info.radii);
middle = (lr(1:end - 1) + lr(2:end)) / 2;
colours = m_colours(numel(info.dimensions));
% A slope next to a zero count has no logarithm behind it: not drawn.
counted = some_pair(info.C(:, 1:end - 1)) & some_pair(info.C(:, 2:end));
slopes = info.slopes;
slopes(~counted) = NaN;
hold on;
for j = 1:numel(info.dimensions)
  plot(middle, slopes(j, :), '.-', 'color', colours(j, :));
end
% The axis holds the slopes over the scaling range and D2 (spikes of few
% pairs at small r run off it), or, without a range, the middle 90 % of
% the slopes.
if ~isempty(info.range)
  shown = info.slopes(:, info.range(1):info.range(2) - 1);
  shown = [shown(isfinite(shown)); r.D2 - info.spread; r.D2 + info.spread];
  low = min(shown);
  high = max(shown);
else
  shown = sort(slopes(isfinite(slopes)));
  low = shown(max(1, round(0.05 * numel(shown))));
  high = shown(max(1, round(0.95 * numel(shown))));
end
pad = max(0.3 * (high - low), 0.25);
limits = [low - pad, high + pad];
if ~isempty(info.range)
  plot(lr(info.range), [r.D2 r.D2], 'k-', 'linewidth', 2);
  plot(lr(info.range([1 1])), limits, 'k--', lr(info.range([2 2])), limits, 'k--');
  verdict_text = {sprintf('D2 = %.3f +- %.2f over the dashed range', r.D2, info.spread)};
else
  verdict_text = why_not(info);
end
hold off;
ylim(limits);
tight_x(middle);
m = info.dimensions;
xlabel('log_{10} r (normalised units)'); ylabel('local slope d log C / d log r');
title(sprintf('Local slopes, m = %d..%d: D2 = %s (%s)', m(1), m(end), number(r.D2, '%.3f'), ...
              verdict(info, r.D2)), 'interpreter', 'none');
grid on;
say_below(verdict_text);
% Last: the colour bar becomes the current axes.
colormap(colours);
caxis([m(1) - 0.5, m(end) + 0.5]);
bar = colorbar();
ylabel(bar, 'embedding dimension m');
end

function divergence_panel(s, r, info)
plot(info.time, info.divergence, 'b.-');
if ~isempty(info.range)
  % The fit lies on the curve: the dashed lines show where it runs.
  span = info.time(info.range);
  hold on;
  plot(span, info.fit(1) * span + info.fit(2), 'r-', 'linewidth', 3);
  yl = ylim();
  plot(span([1 1]), yl, 'k--', span([2 2]), yl, 'k--');
  hold off;
  legend('mean log divergence', 'straight-line fit over the dashed range', 'location', 'southeast');
end
tight_x(info.time);
xlabel(sprintf('time (%d steps of %g time units)', info.steps, s.dt));
ylabel('mean log divergence y (nats)');
title(sprintf('Divergence of neighbours: lambda = %s (%s)', number(r.lambda, '%.4g'), ...
              verdict(info, r.lambda)), 'interpreter', 'none');
grid on;
if isnan(r.lambda)
  say_below(why_not(info));
end
end

function entropy_panel(~, r, info)
plot(info.dimensions, info.per_dimension, 'bo-');
names = {'K(m)'};
hold on;
if isfinite(r.K)
  plot(info.top([1 end]), [r.K r.K], 'k-', 'linewidth', 3);
  names{end + 1} = sprintf('K = %.4g +- %.2g (top three)', r.K, info.spread);
end
if isfinite(info.bound)
  % Only where it is the sum of the positive exponents is it K's bound.
  plot(info.dimensions([1 end]), [info.bound info.bound], 'r--');
  if any(strcmp(info.note_codes, 'boundNotChecked'))
    how = 'not checked';
  else
    how = 'upper bound';
  end
  names{end + 1} = sprintf('largest exponent %.4g at K''s delay (%s)', info.bound, how);
end
hold off;
legend(names, 'location', 'northeastoutside');
xlabel('embedding dimension m'); ylabel('K (nats per time unit)');
title(sprintf('Kolmogorov entropy: K = %s (%s)', number(r.K, '%.4g'), verdict(info, r.K)), ...
      'interpreter', 'none');
grid on;
if isnan(r.K)
  say_below(why_not(info));
end
end

% The data's statistic against the histogram of the surrogates'.
function nonlinearity_panel(~, r, info)
values = info.surrogates;
[counts, centres] = hist(values, 12);
bar(centres, counts, 1, 'facecolor', [0.6 0.7 0.9]);
hold on;
top = max(counts) * 1.15;
plot([info.data info.data], [0 top], 'r-', 'linewidth', 3);
hold off;
% Both the data and every surrogate in view, however far apart.
low = min([values(:); info.data]);
high = max([values(:); info.data]);
pad = 0.05 * max(high - low, eps(high));
xlim([low - pad, high + pad]);
ylim([0 top * 1.25]);
legend(sprintf('%d IAAFT surrogates', numel(values)), sprintf('the data: %.4g', info.data), ...
       'location', 'northeast');
xlabel(sprintf('%s (delay %d, dimension 3, Theiler window 10)', ...
               strrep(info.statistic, '_', ' '), r.nonlinearity_delay), 'interpreter', 'none');
ylabel('surrogates');
if info.rejected
  answer = 'nonlinear structure detected at the 5 % level';
else
  answer = 'consistent with linear Gaussian noise';
end
title(sprintf('Chaos or linear noise? %s (p = %.3g)', answer, info.p), 'interpreter', 'none');
grid on;
end

% --- Validation ------------------------------------------------------------------

function results = validate()
systems = {'lorenz', 'rossler', 'chen', 'double-well', 'hard-spring', 'noise'};
quantities = {'dimension', 'D2', 'lambda', 'K'};
% The stages' progress lines come as each run goes; the table, at the end.
table = sprintf('\n%-12s %-10s %22s %10s %s\n', 'system', 'quantity', 'mean +- spread (5 runs)', 'published', 'judged');
results = struct();
for k = 1:numel(systems)
  values = NaN(5, numel(quantities));
  converged = false(5, numel(quantities));
  for start = 1:5
    s = known_system(systems{k}, start);
    fprintf('%s %d/5\n', systems{k}, start);
    r = analyse(s, false);
    values(start, :) = [r.dimension r.D2 r.lambda r.K];
    converged(start, :) = [r.dimension_info.converged r.D2_info.converged ...
                           r.lambda_info.converged r.K_info.converged];
  end
  published = [s.published.embedding s.published.dimension s.published.lyapunov NaN];
  for q = 1:numel(quantities)
    % Only converged estimates are judged: a number the estimator itself
    % does not vouch for must not enter the mean.
    judged = values(converged(:, q) & isfinite(values(:, q)), q);
    if isempty(judged)
      estimate = 'cannot judge';
    else
      estimate = sprintf('%.4g +- %.2g', mean(judged), std(judged));
    end
    table = [table sprintf('%-12s %-10s %22s %10s %d of 5\n', systems{k}, quantities{q}, ...
                           estimate, number(published(q), '%.4g'), numel(judged))];
  end
  results.(strrep(systems{k}, '-', '_')) = values;
end
fprintf('%s', table);
end
