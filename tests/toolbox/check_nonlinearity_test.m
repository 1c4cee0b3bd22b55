% check_nonlinearity_test.m PLUGINS: nonlinearity_test over the Octave
% plug-ins: its verdict on a chaotic and a linear series, the texts byte
% for byte, its statistics those of the plug-ins, and its refusals.
args = argv();
addpath(args{1});
problems = {};
function problems = expect(problems, ok, what)
  if ~ok
    problems{end + 1} = what;
  end
end
T = convection_flow([1 1 1], 0.01, 15000, 10, 28, 8/3);
x = T(5001:5:end, 1);
before = x;
[p, info] = nonlinearity_test(x, 'Seed', 3);
problems = expect(problems, isequal(x, before), 'x was modified');
problems = expect(problems, info.rejected && p == 0.05, 'Lorenz is not rejected');
problems = expect(problems, strcmp(info.verdict, 'nonlinear structure detected at the 5 % level'), ...
                  ['verdict on Lorenz: ' info.verdict]);
S = surrogates(x, 39, 'iaaft', 3);
problems = expect(problems, isequal(info.surrogates(7), prediction_error(S(:, 7), 1, 3, 10)), ...
                  'the statistic of surrogate 7 is not the plug-in''s');
problems = expect(problems, isequal(info.data, prediction_error(x, 1, 3, 10)), ...
                  'the statistic of the data is not the plug-in''s');
% 'Progress': a line per stage, the surrogates' from the plug-in, and the
% same result.
shown = evalc('[p_shown, info_shown] = nonlinearity_test(x, ''Seed'', 3, ''Progress'', true);');
problems = expect(problems, isequal(info_shown, info) && p_shown == p, 'Progress changed the result');
lines = strsplit(shown, char(10));
stages = {'prediction_error of the data', 'iaaft surrogates 1-39 of 2000 samples', ...
          'prediction_error of 39 surrogates'};
problems = expect(problems, numel(lines) == 4 && isempty(lines{4}), ['lines shown: ' shown]);
for k = 1:min(3, numel(lines))
  problems = expect(problems, ~isempty(regexp(lines{k}, ['^nonlinearity_test: ' stages{k} ...
                    ' \.\.\.( [0-9]+%)* [0-9]+\.[0-9] s$'], 'once')), ['line shown: ' lines{k}]);
end
shown = evalc('nonlinearity_test(x, ''Seed'', 3, ''Progress'', ''  NL | '');');
problems = expect(problems, strncmp(shown, '  NL | prediction_error of the data ...', 39) ...
                  && ~isempty(strfind(shown, [char(10) '  NL | iaaft surrogates 1-39'])), ...
                  ['lines with a text: ' shown]);
problems = expect(problems, isempty(evalc('nonlinearity_test(x, ''Seed'', 3, ''Progress'', 0);')), ...
                  'Progress false shows something');
y = sin(0.2 * (1:2000)') + 0.5 * cos(0.05 * (1:2000)');
[p, info] = nonlinearity_test(y + 0.3 * surrogates(y, 1, 'phase', 4), 'Statistic', ...
                              'time_reversal_asymmetry', 'Surrogates', 59);
problems = expect(problems, ~info.rejected && numel(info.surrogates) == 59, 'linear series rejected');
problems = expect(problems, strcmp(info.verdict, ['consistent with a linear Gaussian process, ' ...
                  'possibly measured through a static monotone function']), ['verdict: ' info.verdict]);
[p, info] = nonlinearity_test((1:300)' + sin(1:300)', 'Statistic', 'correlation_sum_at', 'Radius', 2);
problems = expect(problems, numel(info.caveats) == 2 && strncmp(info.caveats{1}, 'end mismatch', 12) ...
                  && strncmp(info.caveats{2}, 'non-stationarity', 16), 'caveats of a ramp');
refusals = {{{'Surrogates', 19}, 'tooFewSurrogates'}, {{'Statistic', 'entropy'}, 'unknownStatistic'}, ...
            {{'Statistic', 'correlation_sum_at'}, 'noRadius'}, {{'Lags', 3}, 'unknownOption'}, ...
            {{'Kind', 'fourier'}, 'unknownKind'}, {{'Seed', -1}, 'badSeed'}, ...
            {{'Progress', [1 1]}, 'badOption'}, {{'Progress', repmat('x', 1, 64)}, 'badOption'}};
for k = 1:numel(refusals)
  try
    nonlinearity_test(x, refusals{k}{1}{:});
    problems{end + 1} = ['no refusal: ' refusals{k}{2}];
  catch err
    problems = expect(problems, ~isempty(strfind(err.identifier, [':' refusals{k}{2}])), ...
                      ['refused as ' err.identifier ', not ' refusals{k}{2}]);
  end
end
try
  nonlinearity_test(ones(100, 1));
  problems{end + 1} = 'a constant series is not refused';
catch err
  problems = expect(problems, strcmp(err.identifier, 'phasekit:prediction_error:constant'), err.identifier);
end
if ~isempty(problems)
  fprintf('%s\n', problems{:});
  exit(1);
end
disp('nonlinearity_test: verdicts, statistics and refusals as promised');
