% Writes estimator_bits.txt: what the Octave estimators give on a few series,
% as IEEE-754 hex, for test_estimators.py to compare with the Python ones.
%   octave-cli --no-gui -q python/tests/estimator_bits.m PLUGINS OUT
% PLUGINS is the folder of the Octave plug-ins (dist/octave).
args = argv();
addpath(args{1});
out = fopen(args{2}, 'w');

% The series; test_estimators.py builds the same ones.
T = convection_flow([1 1 1], 0.01, 5000 + 5 * 20000, 10, 28, 8/3);
T = T(5001:5:end, :);
lorenz = T(1:20000, 1);
T = spiral_flow([1 1 0], 0.05, 4000 + 5 * 20000, 0.2, 0.2, 5.7);
T = T(4001:5:end, :);
rossler = T(1:20000, 1);
t = (0:4999)';
sine = sin(0.15 * t);
% Uniform noise from the minimal standard generator, exact in doubles.
noise = zeros(5000, 1);
s = 12345;
for k = 1:5000
  s = mod(16807 * s, 2147483647);
  noise(k) = s / 2147483647;
end
noisy_sine = sine + 0.4 * (noise - 0.5);

neighbours = exist('false_neighbour_scan', 'file') == 3 && exist('lyapunov_divergence', 'file') == 3;
% name | call | fields of INFO recorded beside the estimate
cases = {
  'delay lorenz',        'estimate_delay(lorenz)',                      {'converged'}
  'delay noisy_sine',    'estimate_delay(noisy_sine, ''MaxLag'', 20)',  {'converged'}
  'delay cc lorenz',     'estimate_delay(lorenz, ''Method'', ''cc'')',   {'converged'}
  'window lorenz',       'estimate_window(lorenz)',                     {'delay', 'zero_delay', 'dimension', 'converged'}
  'window rossler',      'estimate_window(rossler, ''MaxDelay'', 40)',  {'delay', 'zero_delay', 'dimension', 'converged'}
  'D2 lorenz',           'correlation_dimension(lorenz)',               {'spread', 'range', 'per_dimension', 'converged'}
  'D2 rossler',          'correlation_dimension(rossler)',              {'spread', 'range', 'per_dimension', 'converged'}
  'D2 sine',             'correlation_dimension(sine)',                 {'spread', 'range', 'per_dimension', 'converged'}
  'D2 noise',            'correlation_dimension(noise)',                {'spread', 'range', 'converged'}
  'D2 lorenz offset',    'correlation_dimension(lorenz(1:6000) + 1000, ''Delay'', 3, ''Dimensions'', 2:6, ''Top'', 2)', {'spread', 'range', 'per_dimension', 'converged'}
  'K lorenz',            'kolmogorov_entropy(lorenz, 20, ''Bound'', 0.906)', {'spread', 'per_dimension', 'reserve', 'mean_walk', 'converged'}
  'K lorenz low bound',  'kolmogorov_entropy(lorenz, 20, ''Bound'', 0.5)',   {'spread', 'converged'}
  'K rossler',           'kolmogorov_entropy(rossler, 4, ''Bound'', [], ''Dimensions'', 1:12)', {'spread', 'per_dimension', 'reserve', 'converged'}
  'K noise',             'kolmogorov_entropy(noise, 1, ''Bound'', [])', {'converged'}
  'D2 sine surrogates',  'correlation_dimension(sine, ''Surrogates'', 3, ''Seed'', 5)', {'surrogate_estimates', 'surrogate_p', 'differs'}
  'K noisy_sine surrogates', 'kolmogorov_entropy(noisy_sine, 1, ''Bound'', [], ''Surrogates'', 3)', {'surrogate_estimates', 'surrogate_p', 'differs'}
};
if neighbours
  cases = [cases; {
  'dimension lorenz',    'estimate_dimension(lorenz, 3)',               {'E1', 'E2', 'theiler', 'converged'}
  'dimension noise',     'estimate_dimension(noise, 1)',                {'converged'}
  'lambda lorenz',       'lyapunov_exponent(lorenz, 20)',               {'spread', 'range', 'fit', 'headroom', 'dimension', 'theiler', 'steps', 'divergence', 'count', 'converged'}
  'lambda rossler',      'lyapunov_exponent(rossler, 4)',               {'spread', 'range', 'fit', 'headroom', 'dimension', 'converged'}
  'lambda noise',        'lyapunov_exponent(noise, 1, ''Dimension'', 5)', {'headroom', 'converged'}
  'K lorenz own bound',  'kolmogorov_entropy(lorenz, 20)',              {'bound', 'converged'}
  'dimension noisy_sine surrogates', 'estimate_dimension(noisy_sine, 10, ''Surrogates'', 3)', {'surrogate_estimates', 'surrogate_p', 'differs'}
  }];
end

fprintf(out, '# What the Octave estimators give, from estimator_bits.m:\n');
fprintf(out, '#   NAME | FIELD BITS...   (the estimate, then each field, as IEEE-754 hex)\n');
for k = 1:size(cases, 1)
  [value, info] = eval(cases{k, 2});
  fprintf(out, '%s | estimate %s\n', cases{k, 1}, num2hex(value));
  fields = cases{k, 3};
  for f = 1:numel(fields)
    v = double(info.(fields{f}));
    fprintf(out, '%s | %s', cases{k, 1}, fields{f});
    fprintf(out, ' %s', cellstr(num2hex(v(:)))'{:});
    fprintf(out, '\n');
  end
  fprintf(out, '%s | notes %d\n', cases{k, 1}, numel(info.notes));
end
fclose(out);
