function [p, info] = nonlinearity_test(x, varargin)
% NONLINEARITY_TEST  Surrogate-data test of nonlinear determinism.
%   P = NONLINEARITY_TEST(X) tests the null hypothesis that X is a linear
%   Gaussian process, possibly measured through a static monotone function
%   (Theiler et al. 1992; Schreiber & Schmitz 1996, 2000): it makes 39
%   IAAFT surrogates of X (SURROGATES), computes a discriminating
%   statistic of X and of each, and ranks the data's among them
%   (SURROGATE_RANK_TEST): P is the two-sided rank p-value.
%   [P, INFO] = NONLINEARITY_TEST(X, NAME, VALUE, ...) takes options and
%   returns the verdict, the statistics and the caveats.
%
%   Options (name, default)
%     'Statistic'   'prediction_error' (default), 'time_reversal_asymmetry'
%                   or 'correlation_sum_at'.
%     'Surrogates'  number of surrogates, at least 39; default 39.
%     'Seed'        seed of the surrogates (SURROGATES); default 0.
%     'Kind'        kind of surrogate: 'iaaft' (default), 'aaft', 'phase'
%                   or 'shuffle' (see SURROGATES for each null).
%     'Delay'       delay of the statistic, in samples; default 1.
%     'Dimension'   embedding dimension (prediction_error,
%                   correlation_sum_at); default 3.
%     'Window'      Theiler window (prediction_error, correlation_sum_at);
%                   default 10.
%     'Radius'      radius of correlation_sum_at, in the units of X; no
%                   default (required with that statistic).
%     'Progress'    true shows the work in the command window, a line per
%                   stage (the data's statistic, the surrogates, their
%                   statistics) with its time, and on a stage of more than
%                   two seconds its percentage every three seconds:
%                     nonlinearity_test: iaaft surrogates 1-39 of 100000 samples ... 12% 28% 9.6 s
%                   A text (at most 63 characters) in place of true
%                   begins each line; default false. The result is the
%                   same either way.
%
%   The rule
%     Two-sided at 5 %: INFO.rejected is true when the data's statistic is
%     the smallest or the largest of the 1 + 39 (with more surrogates: when
%     2 (min(a, b) + 1) / (n + 1) <= 0.05, a and b the surrogates at most
%     and at least the data's); ties count against rejection.
%
%   INFO fields
%     p, rejected    as above
%     verdict        "nonlinear structure detected at the 5 % level" or
%                    "consistent with a linear Gaussian process, possibly
%                    measured through a static monotone function" (or no
%                    verdict when the statistic is NaN)
%     statistic      the statistic's name; data, surrogates: its value on X
%                    and on each surrogate (n-by-1)
%     kind, seed, iterations   the surrogates made (iterations 1-by-n)
%     caveats        cell array: end mismatch and non-stationarity of X
%                    when found (each weakens the verdict)
%
%   Errors
%     phasekit:nonlinearity_test:REASON, REASON being unknownOption,
%     badOption (also a 'Progress' that is not true, false or a text),
%     unknownStatistic, tooFewSurrogates, noRadius; the
%     plug-ins' own refusals (constant, tooShort, notFinite, ...) keep
%     their identifiers.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 25000, 10, 28, 8/3);
%     [p, info] = nonlinearity_test(T(5001:5:end, 1)); info.verdict
%
%   See also SURROGATES, SURROGATE_RANK_TEST, PREDICTION_ERROR,
%   TIME_REVERSAL_ASYMMETRY, CORRELATION_SUM_AT.
opts = struct('Statistic', 'prediction_error', 'Surrogates', 39, 'Seed', 0, ...
              'Kind', 'iaaft', 'Delay', 1, 'Dimension', 3, 'Window', 10, 'Radius', [], ...
              'Progress', false);
names = fieldnames(opts);
if mod(numel(varargin), 2) ~= 0
  error('phasekit:nonlinearity_test:badOption', ...
        'nonlinearity_test: options come in NAME, VALUE pairs.');
end
for k = 1:2:numel(varargin)
  match = find(strcmpi(varargin{k}, names));
  if ~ischar(varargin{k}) || isempty(match)
    error('phasekit:nonlinearity_test:unknownOption', ...
          'nonlinearity_test: unknown option; the options are %s.', strjoin(names', ', '));
  end
  opts.(names{match}) = varargin{k + 1};
end
statistics = {'prediction_error', 'time_reversal_asymmetry', 'correlation_sum_at'};
if ~ischar(opts.Statistic) || ~any(strcmpi(opts.Statistic, statistics))
  error('phasekit:nonlinearity_test:unknownStatistic', ...
        'nonlinearity_test: ''Statistic'' is ''%s''.', strjoin(statistics, ''', ''')); 
end
statistic = lower(opts.Statistic);
n = opts.Surrogates;
if ~isnumeric(n) || ~isscalar(n) || n ~= fix(n) || n < 39
  error('phasekit:nonlinearity_test:tooFewSurrogates', ...
        'nonlinearity_test: ''Surrogates'' must be a whole number of at least 39 (the fewest with which a two-sided test at 5 %% can reject).');
end
if strcmp(statistic, 'correlation_sum_at') && isempty(opts.Radius)
  error('phasekit:nonlinearity_test:noRadius', ...
        'nonlinearity_test: the statistic correlation_sum_at needs ''Radius'' (in the units of x).');
end
lead = '';
if ischar(opts.Progress) && (isrow(opts.Progress) || isempty(opts.Progress)) ...
   && numel(opts.Progress) <= 63
  lead = opts.Progress;
elseif (isnumeric(opts.Progress) || islogical(opts.Progress)) && isscalar(opts.Progress) ...
       && ~isnan(opts.Progress)
  if opts.Progress
    lead = 'nonlinearity_test: ';
  end
else
  error('phasekit:nonlinearity_test:badOption', ...
        'nonlinearity_test: ''Progress'' is true, false or the text its lines begin with.');
end
shown = ~isempty(lead) || ischar(opts.Progress);
switch statistic
  case 'prediction_error'
    measure = @(s) prediction_error(s, opts.Delay, opts.Dimension, opts.Window);
  case 'time_reversal_asymmetry'
    measure = @(s) time_reversal_asymmetry(s, opts.Delay);
  otherwise
    measure = @(s) correlation_sum_at(s, opts.Delay, opts.Dimension, opts.Radius, opts.Window);
end
% The data's statistic first: a refusal of its arguments comes before the
% surrogates' work.
started = begin_line(shown, lead, sprintf('%s of the data', statistic));
data = measure(x);
end_line(shown, started);
if shown
  [S, iterations] = surrogates(x, n, opts.Kind, opts.Seed, 'Progress', lead);
else
  [S, iterations] = surrogates(x, n, opts.Kind, opts.Seed);
end
% The surrogates' statistics are one call each: their stage shows the
% share done as the plug-ins' stages do (a percentage after two seconds,
% then at most every three, when it has grown).
started = begin_line(shown, lead, sprintf('%s of %d surrogates', statistic, n));
last_shown = 0;
last_percent = -1;
values = zeros(n, 1);
for k = 1:n
  values(k) = measure(S(:, k));
  seconds = toc(started);
  percent = floor(100 * k / n);
  if shown && seconds >= 2 && (last_percent < 0 || seconds - last_shown >= 3) ...
     && percent > last_percent
    fprintf(' %d%%', percent);
    show_now();
    last_shown = seconds;
    last_percent = percent;
  end
end
end_line(shown, started);
[p, rejected, verdict, caveats] = surrogate_rank_test(x, data, values);
caveat_lines = {};
if ~isempty(caveats)
  caveat_lines = strsplit(char(caveats), char(10));
end
info = struct('p', p, 'rejected', rejected == 1, 'verdict', char(verdict), ...
              'statistic', statistic, 'data', data, 'surrogates', values, ...
              'kind', lower(opts.Kind), 'seed', opts.Seed, 'iterations', iterations);
info.caveats = caveat_lines;
end

function started = begin_line(shown, lead, text)
started = tic;
if shown
  fprintf('%s%s ...', lead, text);
  show_now();
end
end

function end_line(shown, started)
if shown
  fprintf(' %.1f s\n', toc(started));
  show_now();
end
end

function show_now()
% Octave buffers its output; MATLAB shows it when drawn.
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
else
  drawnow;
end
end
