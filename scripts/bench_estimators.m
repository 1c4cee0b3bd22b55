% Each estimator's time against the time of the plug-in calls it makes, on
% the same series, in one Octave session (best of three):
%   octave-cli -q -f --no-history scripts/bench_estimators.m PLUGINS [N]
% PLUGINS is the folder of the Octave plug-ins (dist/octave); N the length
% of the Lorenz x series (every fifth step of dt 0.01), default 20000.
args = argv();
addpath(args{1});
n = 20000;
if numel(args) > 1
  n = str2double(args{2});
end
T = convection_flow([1 1 1], 0.01, 5000 + 5 * n, 10, 28, 8/3);
x = T(5001:5:5000 + 5 * n, 1);
fs = 20;

function t = best_of(call)
  t = Inf;
  for k = 1:3
    start = tic;
    call();
    t = min(t, toc(start));
  end
end

[tau, delay] = estimate_delay(x);
largest = numel(delay.lags) - 1;
information = @() lag_information(x, largest, delay.bins);
[~, d2] = correlation_dimension(x);
[~, lam] = lyapunov_exponent(x, fs);
[~, dim] = estimate_dimension(x, tau);
function grid_calls(x, found, information)
  information();
  pair_count_grid(x - mean(x), found.delay, found.dimensions, found.radii, found.theiler);
end
function exponent_calls(x, found, information)
  information();
  false_neighbour_scan(x, found.delay, 10, max(1, found.theiler));
  lyapunov_divergence(x, found.delay, found.dimension, found.theiler, found.steps);
end
rows = {
  'estimate_delay', @() estimate_delay(x), information
  'estimate_dimension', @() estimate_dimension(x, tau), ...
      @() false_neighbour_scan(x, tau, numel(dim.dimensions), dim.theiler)
  'correlation_dimension', @() correlation_dimension(x), ...
      @() grid_calls(x, d2, information)
  'lyapunov_exponent', @() lyapunov_exponent(x, fs), @() exponent_calls(x, lam, information)
};
printf('Lorenz x, %d samples: estimator / its plug-in calls (best of 3)\n', n);
worst = 0;
for k = 1:size(rows, 1)
  a = best_of(rows{k, 2});
  b = best_of(rows{k, 3});
  worst = max(worst, a / b);
  printf('  %-22s %9.1f ms  %9.1f ms  ratio %5.2f\n', rows{k, 1}, 1e3 * a, 1e3 * b, a / b);
end
printf('  largest ratio %.2f\n', worst);
