% Each estimator's time against the time of the plug-in calls it makes, on
% the same series, in one Octave session (best of three), as
% python/bench/bench_estimators.py does in Python:
%   octave-cli -q -f --no-history bench/bench_estimators.m PLUGINS [N [NAME ...]]
% PLUGINS is the folder of the Octave plug-ins (dist/octave, built by
% `make demo` or `cmake --build build --target octave_plugins`); N the
% length of the Lorenz x series (every fifth step of dt 0.01), default
% 20000; NAME the estimators to time (default all six). A ratio near 1 means the rules cost nothing beside the calls; the
% goal is at most 2. A long series is cut where the estimator cuts it (the
% false neighbours of its first samples, note cutSeries); a correlation
% dimension of many delay vectors counts the pairs of runs of reference
% vectors, which no plug-in does: that row is left out (the Python bench
% times the package's own routine for them).
args = argv();
addpath(args{1});
n = 20000;
if numel(args) > 1
  n = str2double(args{2});
end
chosen = args(3:end);
wanted = @(name) isempty(chosen) || any(strcmp(chosen, name));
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

function grid_calls(x, found, information)
  information();
  pair_count_grid(x - mean(x), found.delay, found.dimensions, found.radii, found.theiler);
end

% The samples an estimator read: its cutSeries note's "first K", else all.
function n = cut_length(found, n)
  for k = 1:numel(found.note_codes)
    if strcmp(found.note_codes{k}, 'cutSeries')
      n = str2double(regexp(found.notes{k}, 'first (\d+)', 'tokens', 'once'){1});
    end
  end
end

% The calls of the dimension estimator at a delay, as it made them for
% `found` (and as the exponent's default dimension makes them).
function neighbour_calls(x, delay, found)
  head = x(1:cut_length(found, numel(x)));
  false_neighbour_scan(head, delay, numel(found.dimensions), found.theiler);
end

function window_calls(x, found, information)
  information();
  window_scan(x(1:found.length), numel(found.delays));
end

function exponent_calls(x, found, dimension)
  neighbour_calls(x, found.delay, dimension);
  lyapunov_divergence(x, found.delay, found.dimension, found.theiler, found.steps);
end

function lyapunov_calls(x, found, dimension, information)
  information();
  exponent_calls(x, found, dimension);
end

% The reserves the entropy estimator tries, 32 doubled until the walks end
% inside the data (found.reserve), each a call of the plug-in.
function entropy_calls(x, fs, found, own, own_dimension, information)
  information();
  reserve = 32;
  while true
    try
      head = x(1:min(numel(x), cut_length(found, numel(x)) * found.delay));
      divergence_entropy(head, fs, found.delay, found.dimensions, reserve, found.theiler);
      break;
    catch
      if reserve >= found.reserve
        break;
      end
      reserve = 2 * reserve;
    end
  end
  exponent_calls(x, own, own_dimension);
end

[tau, delay] = estimate_delay(x);
largest = numel(delay.lags) - 1;
information = @() lag_information(x, largest, delay.bins);
rows = cell(0, 3);
if wanted('estimate_delay')
  rows(end + 1, :) = {'estimate_delay', @() estimate_delay(x), information};
end
if wanted('estimate_window')
  [~, window] = estimate_window(x);
  rows(end + 1, :) = {'estimate_window', @() estimate_window(x), ...
                      @() window_calls(x, window, information)};
end
if wanted('estimate_dimension')
  [~, dim] = estimate_dimension(x, tau);
  rows(end + 1, :) = {'estimate_dimension', @() estimate_dimension(x, tau), ...
                      @() neighbour_calls(x, tau, dim)};
end
if wanted('correlation_dimension')
  [~, d2] = correlation_dimension(x);
  if d2.references >= n - (d2.dimensions(end) - 1) * d2.delay
    rows(end + 1, :) = {'correlation_dimension', @() correlation_dimension(x), ...
                        @() grid_calls(x, d2, information)};
  end
end
if wanted('lyapunov_exponent')
  [~, lam] = lyapunov_exponent(x, fs);
  [~, lam_dim] = estimate_dimension(x, lam.delay);
  rows(end + 1, :) = {'lyapunov_exponent', @() lyapunov_exponent(x, fs), ...
                      @() lyapunov_calls(x, lam, lam_dim, information)};
end
if wanted('kolmogorov_entropy')
  [~, K] = kolmogorov_entropy(x, fs);
  [~, own] = lyapunov_exponent(x, fs, 'Delay', K.delay);
  [~, own_dim] = estimate_dimension(x, own.delay);
  rows(end + 1, :) = {'kolmogorov_entropy', @() kolmogorov_entropy(x, fs), ...
                      @() entropy_calls(x, fs, K, own, own_dim, information)};
end
printf('Lorenz x, %d samples: estimator / its plug-in calls (best of 3)\n', n);
worst = 0;
for k = 1:size(rows, 1)
  a = best_of(rows{k, 2});
  b = best_of(rows{k, 3});
  worst = max(worst, a / b);
  printf('  %-22s %9.1f ms  %9.1f ms  ratio %5.2f\n', rows{k, 1}, 1e3 * a, 1e3 * b, a / b);
end
printf('  largest ratio %.2f\n', worst);
