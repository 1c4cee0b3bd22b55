% Writes plugin_bits.txt: each call of the list below, run through the
% Octave plug-ins, with the bits of what it returns. The Python package must
% give the same bits (test_plugin_bits.py reads the file).
%   octave-cli --no-gui -q python/tests/plugin_bits.m dist/octave python/tests/plugin_bits.txt
args = argv();
addpath(args{1});
out = fopen(args{2}, 'w');

% The series of the calls; test_plugin_bits.py builds the same ones.
T = convection_flow([1 1 1], 0.01, 6000, 10, 28, 8/3);
lorenz = T(1001:5:end, 1);          % 1000 samples, dt = 0.05
stepped = floor(lorenz * 4) / 4;    % many equal distances
gappy = lorenz; gappy(101) = NaN;   % one missing sample

calls = {
  'convection_flow([1, 1, 1], 0.01, 40, 10, 28, 8/3)'
  'convection_flow([1, 1, 1], 0.01, 0, 10, 28, 8/3)'
  'dual_convection_flow([-10, 0, 37], 0.001, 40, 35, 3, 28)'
  'spiral_flow([1, 1, 0], 0.01, 40, 0.2, 0.2, 5.7)'
  'double_well_flow([0.1, 0, 0], 0.05, 40, 0.25, 1, 0.3, 1)'
  'hard_spring_flow([0, 0, 0], 0.05, 40, 0.1, 1, 5, 1.4)'
  's_stat(2, lorenz, 0.5, 3)'
  's_stat(5, lorenz, 2, 1)'
  's_stat(1, lorenz, 1, 4)'
  's_stat(3, stepped, 0.5, 7)'
  's_stat(2, gappy, 1, 2)'
  's_stat(3, lorenz, 1, 2000)'
  's_stat(2, lorenz, 0.5, 0)'
  'window_scan(lorenz, 12)'
  'window_scan(stepped, 5)'
  'window_scan(lorenz, 0)'
  'window_scan(lorenz, -1)'
  's_stat_lagged(3, lorenz, 1, 2, 3)'
  's_stat_lagged(2, stepped, 0.5, 0, 1)'
  's_stat_lagged(4, gappy, 2, 5, 2)'
  's_stat_lagged(2, lorenz, 1, -1, 1)'
  'lag_information(lorenz, 20, 16)'
  'lag_information(stepped, 6, 5)'
  'lag_information(gappy, 4, 8)'
  'lag_information(lorenz, -1, 8)'
  'lag_information(lorenz, 3, 1)'
  'lag_information(lorenz, 5, 46341)'
  'lag_information(lorenz, -2, 8)'
  'pair_count_grid(lorenz, 3, [1, 2, 5, 10], [0.01, 0.05, 0.1, 0.3], 10)'
  'pair_count_grid(stepped, 1, [2, 3], [0.0625, 0.125], 1)'
  'pair_count_grid(gappy, 2, [1, 4], [0.05, 0.2], 0)'
  'pair_count_grid(lorenz, 0, [0, -1, 3], [0.2], 0)'
  'pair_count_grid(lorenz, 3, [], [0.1], 1)'
  'pair_count_grid(lorenz, -1, [1], [0.1], 1)'
  'divergence_entropy(lorenz, 20, 1, [3, 5, 8], 150, 9)'
  'divergence_entropy(stepped, 20, 2, [2, 4], 100)'
  'divergence_entropy(lorenz, 20, 3, [3], 0)'
  'divergence_entropy(lorenz, 20, 0, [2], 10)'
  'divergence_entropy(lorenz, 20, 1, [0], 10)'
  'divergence_entropy(lorenz, 20, 4, [251], 10)'
  'divergence_entropy(lorenz, 20, 1, [2], -1)'
};

fprintf(out, '# Calls of the plug-ins and what they give, from plugin_bits.m:\n');
fprintf(out, '#   CALL | rows columns BITS...   (each result, column-major, as IEEE-754 hex)\n');
fprintf(out, '#   CALL | error IDENTIFIER HEX-OF-MESSAGE-BYTES\n');
for k = 1:numel(calls)
  call = calls{k};
  try
    if strncmp(call, 'window_scan', 11)
      results = cell(1, 3);
      [results{:}] = eval(call);
    else
      results = {eval(call)};
    end
    line = call;
    for j = 1:numel(results)
      r = results{j};
      line = [line sprintf(' | %d %d', rows(r), columns(r))];
      bits = num2hex(r(:));
      for i = 1:rows(bits)
        line = [line ' ' bits(i, :)];
      end
    end
  catch err
    identifier = err.identifier;
    if isempty(identifier), identifier = '-'; end
    line = sprintf('%s | error %s %s', call, identifier, sprintf('%02x', double(err.message)));
  end
  fprintf(out, '%s\n', line);
end
fclose(out);

