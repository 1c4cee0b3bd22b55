% The estimators: what they refuse and how they say it, and the numbers
% they reach on the demo's own series, on noise and on sines.
%   octave-cli -q -f --no-history check_estimators.m PLUGINS ROOT SCRATCH
args = argv();
addpath(args{1});
root = args{2};
scratch = args{3};
addpath(fullfile(root, 'toolbox', 'demo'));
failures = {};
skipped = {};
warning('off', 'Octave:gnuplot-graphics');
neighbours = exist('false_neighbour_scan', 'file') == 3 && exist('lyapunov_divergence', 'file') == 3;
if ~neighbours
  skipped{end + 1} = ['estimate_dimension, lyapunov_exponent and the entropy bound: the plug-ins ' ...
                      'false_neighbour_scan and lyapunov_divergence are not in ' args{1}];
end

function failures = expect(failures, condition, what)
  if ~condition
    failures{end + 1} = what;
  end
end

function failures = refuses(failures, call, id, fragment)
  try
    call();
    failures{end + 1} = sprintf('%s: no error, expected %s', func2str(call), id);
  catch err
    if ~strcmp(err.identifier, id) || isempty(strfind(err.message, fragment))
      failures{end + 1} = sprintf('%s: [%s] "%s", expected [%s] containing "%s"', func2str(call), ...
                                  err.identifier, err.message, id, fragment);
    end
  end
end

T = convection_flow([1 1 1], 0.01, 5000 + 5 * 20000, 10, 28, 8/3);
T = T(5001:5:end, :);
lorenz = T(1:20000, 1);
T = spiral_flow([1 1 0], 0.05, 4000 + 5 * 20000, 0.2, 0.2, 5.7);
T = T(4001:5:end, :);
rossler = T(1:20000, 1);
hole = lorenz(1:3000);
hole(1234) = NaN;

% --- Refusals: each names the estimator and the reason, and says what to do.
cases = {
  @() estimate_delay(lorenz(1:10)),                        'phasekit:estimate_delay:tooShort', 'at least 20'
  @() estimate_delay(lorenz(1:400), 'MaxLag', 150),        'phasekit:estimate_delay:tooShort', 'at least 600'
  @() estimate_delay(hole),                                'phasekit:estimate_delay:notFinite', 'sample 1234'
  @() estimate_delay(reshape(lorenz(1:400), 20, 20)),      'phasekit:estimate_delay:notVector', '20x20'
  @() estimate_delay({1, 2}),                              'phasekit:estimate_delay:notNumeric', 'double(x)'
  @() estimate_delay(lorenz, 'Lags', 5),                   'phasekit:estimate_delay:unknownOption', 'MaxLag'
  @() estimate_delay(lorenz, 'MaxLag'),                    'phasekit:estimate_delay:badOption', 'pairs'
  @() correlation_dimension(zeros(5000, 1) + 2),          'phasekit:correlation_dimension:constant', 'constant'
  @() kolmogorov_entropy(ones(1, 5000), 1),                'phasekit:kolmogorov_entropy:constant', 'constant'
  @() estimate_window(lorenz(1:10)),                       'phasekit:estimate_window:tooShort', 'at least 20'
  @() estimate_window([lorenz(1:3000); Inf]),              'phasekit:estimate_window:notFinite', 'sample 3001'
  @() correlation_dimension(lorenz(1:500), 'Delay', 30),   'phasekit:correlation_dimension:tooShort', 'at least 640'
  @() correlation_dimension(hole),                         'phasekit:correlation_dimension:notFinite', 'sample 1234'
  @() correlation_dimension(lorenz, 'Dimensions', [3 2]),  'phasekit:correlation_dimension:badOption', 'ascending'
  @() kolmogorov_entropy(lorenz(1:9), 20),                 'phasekit:kolmogorov_entropy:tooShort', 'at least 20'
  @() kolmogorov_entropy(lorenz(1:2000), 0),               'phasekit:kolmogorov_entropy:badRate', 'above 0'
  @() kolmogorov_entropy(lorenz(1:2000), -100),            'phasekit:kolmogorov_entropy:badRate', 'above 0'
  @() kolmogorov_entropy(lorenz(1:2000), 'abc'),           'phasekit:kolmogorov_entropy:badRate', 'above 0'
  @() kolmogorov_entropy(lorenz(1:2000), NaN),             'phasekit:kolmogorov_entropy:badRate', 'above 0'
  @() kolmogorov_entropy(lorenz(1:2000)),                  'phasekit:kolmogorov_entropy:notEnoughInputs', 'kolmogorov_entropy(x, fs'
  @() kolmogorov_entropy(lorenz(1:500), 20, 'Delay', 6),   'phasekit:kolmogorov_entropy:tooShort', 'are needed'
  @() kolmogorov_entropy(lorenz, 20, 'Radius', -1),        'phasekit:kolmogorov_entropy:badOption', 'above 0'
  @() lyapunov_exponent(lorenz, 20, 'MinHeadroom', 0.5),   'phasekit:lyapunov_exponent:badOption', 'above 1'
  @() lyapunov_exponent(lorenz(1:2000), Inf),              'phasekit:lyapunov_exponent:badRate', 'above 0'
  @() estimate_dimension(lorenz(1:2000)),                  'phasekit:estimate_dimension:notEnoughInputs', 'estimate_dimension(x, tau'
  @() estimate_dimension(lorenz(1:2000), 0.5),             'phasekit:estimate_dimension:badDelay', 'whole'
  @() estimate_dimension(lorenz(1:50), 3),                 'phasekit:estimate_dimension:tooShort', 'are needed'
};
for k = 1:size(cases, 1)
  failures = refuses(failures, cases{k, :});
end
if ~neighbours
  failures = refuses(failures, @() estimate_dimension(lorenz, 3), ...
                     'phasekit:estimate_dimension:missingPlugin', 'addpath');
  failures = refuses(failures, @() lyapunov_exponent(lorenz, 20), ...
                     'phasekit:lyapunov_exponent:missingPlugin', 'addpath');
end

% --- Short series end at once, with a refusal or a verdict, never a hang
% or a confident number.
for n = [5 10 20 100 300]
  x = lorenz(1:n);
  calls = {@() estimate_delay(x), @() correlation_dimension(x), @() kolmogorov_entropy(x, 20)};
  for c = 1:numel(calls)
    try
      [value, info] = calls{c}();
      failures = expect(failures, isnan(value) || ~info.converged, ...
                        sprintf('%s on %d samples: a converged %g', func2str(calls{c}), n, value));
    catch err
      failures = expect(failures, ~isempty(regexp(err.identifier, ':tooShort$', 'once')), ...
                        sprintf('%s on %d samples: %s', func2str(calls{c}), n, err.message));
    end
  end
end

% --- Series of 100 to 1000 samples: estimated, not converged, with a note.
for n = [100 300 1000]
  x = lorenz(1:n);
  calls = {@() correlation_dimension(x), @() kolmogorov_entropy(x, 20), @() lyapunov_exponent(x, 20)};
  for c = 1:numel(calls)
    [value, info] = calls{c}();
    failures = expect(failures, ~info.converged && ~isempty(info.notes) && ...
                      numel(info.notes) == numel(info.note_codes), ...
                      sprintf('%s on %d samples: converged, or no note', func2str(calls{c}), n));
  end
end
% Any positive rate: the entropy scales with it, never truncated.
K1 = kolmogorov_entropy(lorenz, 1, 'Bound', []);
K15 = kolmogorov_entropy(lorenz, 1.5, 'Bound', []);
K05 = kolmogorov_entropy(lorenz, 0.5, 'Bound', []);
failures = expect(failures, abs(K15 / K1 - 1.5) < 1e-12 && abs(K05 / K1 - 0.5) < 1e-12, ...
                  sprintf('kolmogorov_entropy: rates 0.5, 1, 1.5 give %g, %g, %g', K05, K1, K15));

% --- Rows and columns, integer and single data read alike.
x = round(1000 * lorenz(1:3000));
[tau_column, info_column] = estimate_delay(x);
failures = expect(failures, isequal(estimate_delay(x'), tau_column) && ...
                  isequal(estimate_delay(int32(x)), tau_column) && ...
                  isequal(estimate_delay(single(x)), tau_column) && info_column.converged, ...
                  'estimate_delay: a row, int32 or single series gives another delay than the column');
failures = expect(failures, tau_column == 3, sprintf('estimate_delay: Lorenz delay %g, expected 3', tau_column));
failures = expect(failures, isequal(estimate_delay(x, 'MaxLag', [], 'Bins', []), tau_column), ...
                  'estimate_delay: an option passed as [] is not its default');
[tau_cc, info_cc] = estimate_delay(x, 'Method', 'cc', 'MaxLag', 30);
[window, info_window] = estimate_window(x, 'MaxDelay', 30);
failures = expect(failures, tau_cc == info_window.delay && isequal(info_cc.Scor, info_window.Scor) && ...
                  numel(info_cc.Scor) == 30 && window >= tau_cc, ...
                  sprintf('estimate_delay, C-C method: delay %g against estimate_window''s %g', ...
                          tau_cc, info_window.delay));
failures = refuses(failures, @() estimate_delay(x(1:100), 'Method', 'cc', 'MaxLag', 30), ...
                   'phasekit:estimate_delay:tooShort', 'estimate_delay: the series has 100');

% --- Correlation dimension: targets on the demo's series and the controls.
[D2, info] = correlation_dimension(lorenz);
failures = expect(failures, abs(D2 - 2.05) <= 0.05 && info.converged, ...
                  sprintf('Lorenz D2 %.4f (spread %.3f), expected within 0.05 of 2.05', D2, info.spread));
[D2_offset, info] = correlation_dimension(lorenz + 1000);
failures = expect(failures, abs(D2_offset - D2) <= 0.02, ...
                  sprintf('Lorenz + 1000: D2 %.4f against %.4f: the mean is not removed', D2_offset, D2));
[D2, info] = correlation_dimension(rossler);
% The correlation dimension lies below the Kaplan-Yorke dimension (2.01) of
% this non-uniform attractor; 0.15 is what the plateau of 20,000 samples gives.
failures = expect(failures, abs(D2 - 2.0) <= 0.15 && info.converged, ...
                  sprintf('Rossler D2 %.4f (spread %.3f), expected near 2.0', D2, info.spread));
state = randn('state');
randn('state', 7);
noise = randn(5000, 1);
t = (0:4999)';
noisy_sine = sin(0.15 * t) + 0.1 * randn(5000, 1);
randn('state', state);
% Either test of the plateau alone keeps noise from one: the slopes grow
% with m (Tolerance) and are not flat in r within Deviation.
controls = {'white noise', noise, {}; 'noisy sine', noisy_sine, {}
            'white noise, only the agreement in m', noise, {'Deviation', 10}
            'white noise, only the flatness in r', noise, {'Tolerance', 10}};
for k = 1:size(controls, 1)
  [D2, info] = correlation_dimension(controls{k, 2}, controls{k, 3}{:});
  failures = expect(failures, isnan(D2) && ~info.converged && ~isempty(info.notes) && ...
                    ~isempty(strfind(info.notes{1}, 'no plateau')), ...
                    sprintf('%s: D2 %g, expected NaN with a "no plateau" note', controls{k, 1}, D2));
end
[D2, info] = correlation_dimension(sin(0.15 * t));
failures = expect(failures, abs(D2 - 1) <= 0.05 && info.converged, ...
                  sprintf('clean sine: D2 %.4f, expected within 0.05 of 1', D2));

% --- Entropy: the reserve grows by itself; on noise it cannot judge.
[K, info] = kolmogorov_entropy(lorenz, 20, 'Bound', 0.906);
failures = expect(failures, K <= 0.906 + info.spread && K > 0.5 && info.reserve >= 32, ...
                  sprintf('Lorenz K %.4f (spread %.3f) above the published 0.906', K, info.spread));
[K, info] = kolmogorov_entropy(lorenz, 20, 'Bound', 0.5);
failures = expect(failures, ~info.converged && ~isempty(strfind(strjoin(info.notes, ' '), 'exceeds')), ...
                  'Lorenz K above a bound of 0.5 carries no note');
K = kolmogorov_entropy(noise, 1, 'Bound', []);
failures = expect(failures, isnan(K), sprintf('white noise: K %g, expected NaN', K));

% --- Nearest-neighbour estimators, when their plug-ins are there.
if neighbours
  [m, info] = estimate_dimension(lorenz, 3);
  failures = expect(failures, m == 3 && info.converged, sprintf('Lorenz embedding dimension %g', m));
  [m, info] = estimate_dimension(rossler, 5);
  failures = expect(failures, m == 3 && info.converged, sprintf('Rossler embedding dimension %g', m));
  [m, info] = estimate_dimension(noise, 1);
  failures = expect(failures, isnan(m) && ~isempty(strfind(info.notes{1}, 'random')), ...
                    sprintf('white noise: embedding dimension %g, expected NaN, "looks random"', m));
  [lambda, info] = lyapunov_exponent(lorenz, 20);
  failures = expect(failures, abs(lambda - 0.906) <= 0.0906 && info.converged, ...
                    sprintf('Lorenz lambda %.4f, expected within 10%% of 0.906', lambda));
  [K, info] = kolmogorov_entropy(lorenz, 20);
  failures = expect(failures, isfinite(info.bound) && ...
                    info.bound == lyapunov_exponent(lorenz, 20, 'Delay', info.delay), ...
                    'kolmogorov_entropy: the default bound is not lyapunov_exponent''s at its delay');
  [lambda, info] = lyapunov_exponent(rossler, 4);
  failures = expect(failures, abs(lambda - 0.0714) <= 0.2 * 0.0714 && info.converged, ...
                    sprintf('Rossler lambda %.4f, expected within 20%% of 0.0714', lambda));
  [lambda, info] = lyapunov_exponent(lorenz(1:400), 20);
  failures = expect(failures, isnan(lambda) && ~isempty(strfind(info.notes{end}, 'no linear range')), ...
                    sprintf('Lorenz, 400 samples: lambda %g, expected NaN: too short a rise', lambda));
  lambda = lyapunov_exponent(noise, 1, 'Dimension', 5);
  failures = expect(failures, isnan(lambda), sprintf('white noise: lambda %g, expected NaN', lambda));
end

% --- Help like the plug-ins': H1 line, the sections, an example that runs.
estimators = {'estimate_delay', 'estimate_window', 'estimate_dimension', 'correlation_dimension', ...
              'kolmogorov_entropy', 'lyapunov_exponent'};
contents = fileread(fullfile(root, 'toolbox', 'help', 'phasekit.m'));
for k = 1:numel(estimators)
  name = estimators{k};
  text = get_help_text(name);
  failures = expect(failures, ~isempty(regexp(text, ['^\s*' upper(name) '  [A-Z][^\n]*\.\n'], 'once')), ...
                    sprintf('%s: no H1 line "%s  Summary."', name, upper(name)));
  for section = {'Options', 'The rule', 'INFO fields', 'Errors', 'Example', 'See also', ...
                 ['phasekit:' name ':']}
    failures = expect(failures, ~isempty(strfind(text, section{1})), sprintf('%s: no "%s" in its help', ...
                                                                           name, section{1}));
  end
  failures = expect(failures, ~isempty(strfind(contents, name)), sprintf('%s: not in the index phasekit.m', name));
  example = regexp(text, 'Example\n(.*?)\n\s*\n', 'tokens', 'once');
  needs_neighbours = any(strcmp(name, {'estimate_dimension', 'lyapunov_exponent'}));
  if ~isempty(example) && (neighbours || ~needs_neighbours)
    try
      figure('visible', 'off');
      evalc(example{1});
      close all;
    catch err
      failures{end + 1} = sprintf('%s: its example fails: %s', name, err.message);
    end
  end
end

% --- The demo's files: each file read to its samples, or refused in one
% line with its identifier (the reader's rules are read_series's).
if ~exist(scratch, 'dir')
  mkdir(scratch);
end
function path = write_file(folder, name, text)
  path = fullfile(folder, name);
  fid = fopen(path, 'w');
  fwrite(fid, text);
  fclose(fid);
end
column = sprintf('%.6f\n', lorenz(1:3000));
npy = [char([147 'NUMPY' 1 0]) 'v' char(0) '{}'];
files = {
  % name, bytes, options, outcome: samples read, or [identifier, fragment]
  'index.csv',     sprintf('Date,Close\n1990-01-04,353.4\n1990-01-05,352.2\n'), {'Column', 'Close'}, 2
  'commas.txt',    sprintf('1,5\n2,25\n-3,125\n'), {}, 3
  'Messung_ä_温度.csv', sprintf('t;U\n0;0,5\n1;-1,25\n'), {'Column', 'U'}, 2
  'semicolon.csv', sprintf('t;x\n0;1,5\n1;2,5\n'), {'Column', 'x'}, 2
  'gaps.csv',      sprintf('x\n1\nnull\n\n2\n3\n'), {'Missing', 'drop'}, 3
  'gaps.csv',      sprintf('x\n1\nNaN\n2\n'), {}, {'phasekit:read_series:missingValue', 'line 3, column 1 ("x")'}
  'empty.txt',     '', {}, {'phasekit:read_series:emptyFile', 'holds no numbers (it is empty)'}
  'header.txt',    sprintf('Date,Close\n'), {}, {'phasekit:read_series:headerOnly', 'a header line and no numbers'}
  'x.npy',         npy, {}, {'phasekit:read_series:notText', 'x.npy is a .npy file'}
  'binary.dat',    npy, {}, {'phasekit:read_series:notText', 'binary.dat is not text: line 1, column 7 holds the byte 0x01'}
  'utf16.txt',     char([255 254 '1' 0 10 0]), {}, {'phasekit:read_series:notText', 'UTF-16'}
  'long.txt',      repmat('1', 1, 10 * 2^20), {}, {'phasekit:read_series:longLine', 'is 10485760 bytes long'}
  'escape.txt',    sprintf('x\n1.5\n\033]0;t\a\n'), {}, {'phasekit:read_series:notText', 'holds the byte 0x1B'}
  'two.txt',       sprintf('0 1.5\n1 2.5\n2 3.5\n'), {}, {'phasekit:read_series:manyColumns', 'has 2 columns (1..2)'}
  'ragged.csv',    sprintf('t,x\n0,1\n1\n'), {'Column', 'x'}, {'phasekit:read_series:shortLine', 'line 3'}
};
for k = 1:size(files, 1)
  path = write_file(scratch, files{k, 1}, files{k, 2});
  call = @() phasekit_demo(path, 20, 'Output', scratch, 'Plots', false, files{k, 3}{:});
  if iscell(files{k, 4})
    failures = refuses(failures, call, files{k, 4}{:});
  else
    shown = evalc('call();');
    failures = expect(failures, ~isempty(strfind(shown, sprintf(': %d samples', files{k, 4}))), ...
                      sprintf('%s: not %d samples read', files{k, 1}, files{k, 4}));
  end
end
x = lorenz(1:400);
save('-v7', fullfile(scratch, 'x.mat'), 'x');
evalc('r = phasekit_demo(fullfile(scratch, ''x.mat''), 20, ''Output'', scratch, ''Plots'', false);');
failures = expect(failures, isequal(r{1}.delay_info.lags(1), 0), 'x.mat is not analysed');
failures = refuses(failures, @() phasekit_demo(fullfile(scratch, 'absent.txt'), 20), ...
                   'phasekit:read_series:noFile', 'absent.txt');
failures = refuses(failures, @() phasekit_demo(scratch, 20), ...
                   'phasekit:read_series:notRegularFile', 'is a directory');
fifo = fullfile(scratch, 'pipe');
system(sprintf('rm -f %s; mkfifo %s', fifo, fifo));
failures = refuses(failures, @() phasekit_demo(fifo, 20), ...
                   'phasekit:read_series:notRegularFile', 'is a FIFO (named pipe)');
failures = refuses(failures, @() phasekit_demo('/dev/zero', 20), ...
                   'phasekit:read_series:notRegularFile', 'is a character device');
% A regular file that cannot be read, by root too (the kernel's view of
% memory), and, where the tests do not run as root, one without permission.
failures = refuses(failures, @() phasekit_demo('/proc/self/mem', 20), ...
                   'phasekit:read_series:cannotRead', 'cannot read /proc/self/mem');
[~, user] = system('id -u');
if str2double(user) ~= 0
  locked = write_file(scratch, 'locked.txt', sprintf('1\n2\n'));
  system(sprintf('chmod 000 %s', locked));
  failures = refuses(failures, @() phasekit_demo(locked, 20), ...
                     'phasekit:read_series:cannotRead', 'Permission denied');
  delete(locked);
end
% An output folder that cannot be made (its parent is a file).
values = write_file(scratch, 'three.txt', sprintf('1\n2\n3\n'));
failures = refuses(failures, @() phasekit_demo(values, 20, 'Output', fullfile(values, 'out'), 'Plots', false), ...
                   'phasekit:phasekit_demo:cannotWrite', 'choose another folder with ''Output''');
path = write_file(scratch, 'values.txt', ['x' sprintf('\n') column]);
for rate = {'abc', 0, -100}
  failures = refuses(failures, @() phasekit_demo(path, rate{1}, 'Output', scratch), ...
                     'phasekit:phasekit_demo:badRate', 'above 0');
end
values = [(0:2999)' / 20, lorenz(1:3000)];
path = write_file(scratch, 'table.csv', ['time,x' sprintf('\n') sprintf('%.6f,%.6f\n', values')]);
failures = refuses(failures, @() phasekit_demo(path, 20, 'Output', scratch), ...
                   'phasekit:read_series:manyColumns', '"time", "x"');
out = fullfile(scratch, 'named');
evalc('r = phasekit_demo(path, ''20'', ''Column'', ''x'', ''Output'', out, ''Plots'', false);');
failures = expect(failures, abs(r{1}.delay - 3) <= 1 && exist(fullfile(out, 'table-results.csv'), 'file') ...
                  && exist(fullfile(out, 'table-results.json'), 'file'), ...
                  'the named CSV column gives no delay or no CSV and JSON of results');
path = write_file(scratch, 'gap.txt', [column sprintf('NaN\n') column]);
failures = refuses(failures, @() phasekit_demo(path, 20, 'Output', out, 'Plots', false), ...
                   'phasekit:read_series:missingValue', 'line 3001');
shown = evalc('r = phasekit_demo(path, 20, ''Output'', out, ''Plots'', false, ''Missing'', ''drop'');');
failures = expect(failures, ~isempty(strfind(shown, '6000 samples, 20 per unit of time; 1 missing values dropped (first at line 3001)')), ...
                  'a dropped NaN sample is not reported by its line');

for k = 1:numel(skipped)
  printf('SKIPPED: %s\n', skipped{k});
end
if isempty(failures)
  printf('estimators: every check passed\n');
else
  printf('FAIL: %s\n', failures{:});
  exit(1);
end
