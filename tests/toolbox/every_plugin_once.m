function results = every_plugin_once()
% Calls each of the plug-ins once, on small inputs, and returns the
% results by name: one call that exercises its main path.
  lorenz = convection_flow([1 1 1], 0.01, 1200, 10, 28, 8/3);
  x = lorenz(201:2:end, 1);
  results.convection_flow = lorenz;
  results.dual_convection_flow = dual_convection_flow([-10 0 37], 0.002, 500, 35, 3, 28);
  results.spiral_flow = spiral_flow([1 1 0], 0.05, 500, 0.2, 0.2, 5.7);
  results.double_well_flow = double_well_flow([0.5 0 0], 0.01, 500, 0.25, 1, 0.3, 1);
  results.hard_spring_flow = hard_spring_flow([1 0 0], 0.01, 500, 0.1, 1, 12, 1);
  sigma = std(x, 1);
  results.s_stat = s_stat(3, x, sigma, 4);
  [Smean, dSmean, Scor] = window_scan(x(1:200), 6);
  results.window_scan = [Smean, dSmean, Scor];
  results.s_stat_lagged = s_stat_lagged(3, x, sigma, 4, 2);
  results.lag_information = lag_information(x, 20, 16);
  results.pair_count_grid = pair_count_grid(x, 4, 1:4, [0.02 0.05 0.1 0.2], 10);
  results.divergence_entropy = divergence_entropy(x, 50, 4, 2:4, 40, 5);
  [E1, E2] = false_neighbour_scan(x, 4, 5, 10);
  results.false_neighbour_scan = [E1, E2];
  [y, count] = lyapunov_divergence(x, 4, 3, 10, 20);
  results.lyapunov_divergence = [y, count];
end
