% One call per series across worker processes (parcellfun of Octave's
% parallel package) gives, series by series, the bits of the serial loop:
% every analysis call, results of several outputs, and refusals caught with
% their identifiers.
%   octave-cli -q -f --no-history check_many_series.m PLUGINS
args = argv();
addpath(args{1});
here = fileparts(mfilename('fullpath'));
addpath(here);
addpath(fullfile(fileparts(here), 'octave'));  % same_bits
pkg load parallel

% Series of different lengths from three flows and several starts.
series = {};
for k = 1:4
  T = convection_flow([1 1 k], 0.01, 2000 + 300 * k, 10, 28, 8/3);
  series{end + 1} = T(1001:2:end, 1);
  T = spiral_flow([k 0 0], 0.05, 1800 + 200 * k, 0.2, 0.2, 5.7);
  series{end + 1} = T(801:end, 2);
end
T = dual_convection_flow([-1 0 1], 0.005, 3000, 35, 3, 28);
series{end + 1} = T(:, 3);

calls = {
  'lag_information',    @(x) lag_information(x, 30, 40), 1
  's_stat',             @(x) s_stat(3, x, 0.5 * std(x, 1), 4), 1
  'window_scan',        @(x) window_scan(x(1:400), 12), 3
  's_stat_lagged',      @(x) s_stat_lagged(3, x, 0.5 * std(x, 1), 2, 3), 1
  'pair_count_grid',    @(x) pair_count_grid(x, 4, 1:4, 2 .^ (-6:-2), 10), 1
  'divergence_entropy', @(x) divergence_entropy(x, 20, 1, 2:4, floor(numel(x) / 3), 5), 1
};

% A refused call leaves its identifier as the first result, in the loop
% and in the workers alike (call_or_identifier).
function same = same_result(a, b)
  if ischar(a) || ischar(b)
    same = ischar(a) && ischar(b) && strcmp(a, b);
  else
    same = same_bits(a, b);
  end
end

failures = {};
refused = 0;
workers = 3;
for c = 1:rows(calls)
  [name, f, outputs] = calls{c, :};
  serial = cell(outputs, numel(series));
  guarded = @(x) call_or_identifier(f, x);
  for k = 1:numel(series)
    [serial{:, k}] = guarded(series{k});
    refused = refused + ischar(serial{1, k});
  end
  parallel = cell(1, outputs);  % parallel{o}{k}: output o of series k
  [parallel{:}] = parcellfun(workers, guarded, series, 'UniformOutput', false, ...
                             'VerboseLevel', 0);
  for k = 1:numel(series)
    for o = 1:outputs
      if ~same_result(parallel{o}{k}, serial{o, k})
        failures{end + 1} = sprintf('%s, series %d, output %d: not the serial result', ...
                                    name, k, o);
      end
    end
  end
end
% The entropy of the Rossler series needs a longer reserve than a third:
% those calls are refused, so that refusals are compared too.
if refused == 0
  failures{end + 1} = 'no call was refused: the refusals went unchecked';
end

if isempty(failures)
  printf('%d series, %d calls (%d refused): parcellfun over %d workers gives the serial results\n', ...
         numel(series), rows(calls), refused, workers);
else
  printf('%s\n', failures{:});
  exit(1);
end
