% Wrong calls of every plug-in in a real host. Each must end in an error
% with its phasekit:<plug-in>:<reason> identifier, the session must go on,
% and after a plug-in's wrong calls a correct call must still return the
% bits of the case file.
%   octave-cli -q -f tests/octave/wrong_calls.m PLUGIN_DIR CASE_FILE
1;

function count(ok, description)
  global passed failed
  if ok
    passed = passed + 1;
  else
    failed = failed + 1;
    printf('FAIL %s\n', description);
  end
end

function expect_error(name, args, reason, description)
  identifier = ['phasekit:' name ':' reason];
  try
    feval(name, args{:});
    count(false, sprintf('%s %s: returned instead of raising %s', name, description, identifier));
  catch err
    count(strcmp(err.identifier, identifier), ...
          sprintf('%s %s: raised %s (%s), expected %s', name, description, ...
                  err.identifier, err.message, identifier));
  end
end

function result = expect_value(name, args, description)
  result = [];
  try
    result = feval(name, args{:});
    count(true, '');
  catch err
    count(false, sprintf('%s %s: raised %s (%s)', name, description, err.identifier, err.message));
  end
end

function same = same_bits(a, b)
  same = isequal(size(a), size(b)) && isa(a, 'double') && isa(b, 'double') && ...
         isreal(a) && isreal(b) && isequal(num2hex(a(:)), num2hex(b(:)));
end

function expect_same(name, args, reference, description)
  r = expect_value(name, args, description);
  want = feval(name, reference{:});
  count(same_bits(r, want), sprintf('%s %s: not the bits of the reference call', name, description));
end

function expect_size(name, args, rows, columns, description)
  r = expect_value(name, args, description);
  count(isequal(size(r), [rows columns]), ...
        sprintf('%s %s: size %s, expected %dx%d', name, description, mat2str(size(r)), ...
                rows, columns));
end

function text = describe(value)
  if isnumeric(value) || islogical(value)
    text = mat2str(value);
  else
    text = ['a ' class(value)];
  end
end

function args = with(args, k, value)
  args{k} = value;
end

% The first call of the case file with a value for this plug-in, run here.
function expect_case(name, cases)
  for k = 1:numel(cases)
    c = cases{k};
    if ~strcmp(c.expect{1}, 'value') || isempty(regexp(c.call, ['\<' name '\>'], 'once'))
      continue;
    end
    shown = [c.call(1:min(end, 60)) '...'];
    try
      result = eval(c.call);
      want = c.expect(4:end);
      got = cellstr(num2hex(result(:)));
      count(isequal(size(result), [str2double(c.expect{2}) str2double(c.expect{3})]) && ...
            isequal(got(:), want(:)), sprintf('%s: %s does not give the case file bits', ...
                                             name, shown));
    catch err
      count(false, sprintf('%s: %s raised %s', name, shown, err.message));
    end
    return;
  end
  count(false, sprintf('%s: no value case in the case file', name));
end

% The checks every plug-in gets from its table:
%   p.data     arguments whose data are read: any class but double refused
%   p.scalars  scalars, counts and lists of counts: non-numeric refused, and
%              every numeric class that holds the value reads as the double
%   p.elements arguments of which an element is read: empty refused
%   p.counts   integer arguments: NaN, infinities and values past 32 bits refused
%   p.domain   {argument, value, reason} of values outside the domain
function check_plugin(p, cases)
  name = p.name;
  good = p.good;
  for k = 0:p.fewest - 1
    expect_error(name, good(1:k), 'notEnoughInputs', sprintf('with %d arguments', k));
  end
  try
    feval(name, good{1:p.fewest - 1});
  catch err
    count(~isempty(strfind(err.message, p.usage)), ...
          sprintf('%s: message "%s" does not show %s', name, err.message, p.usage));
  end
  not_double = {{1, 2, 3}, struct('a', 1), @sin, 'abc', int32([1 2 3]), single([1 2 3]), ...
                sparse([1 2 3]), true(1, 3)};
  for k = p.data
    for j = 1:numel(not_double)
      expect_error(name, with(good, k, not_double{j}), 'notDouble', ...
                   sprintf('argument %d as %s', k, class(not_double{j})));
    end
  end
  not_numeric = {{1}, struct('a', 1), @sin, 'a', sparse(2)};
  for k = p.scalars
    for j = 1:numel(not_numeric)
      expect_error(name, with(good, k, not_numeric{j}), 'notNumeric', ...
                   sprintf('argument %d as %s', k, class(not_numeric{j})));
    end
  end
  expected = feval(name, good{:});
  for k = p.scalars
    for c = {'single', 'int8', 'uint8', 'int16', 'uint16', 'int32', 'uint32', 'int64', ...
             'uint64', 'logical'}
      v = feval(c{1}, good{k});
      if isequal(double(v), good{k})
        got = feval(name, with(good, k, v){:});
        count(isequal(typecast(got(:), 'uint64'), typecast(expected(:), 'uint64')), ...
              sprintf('%s argument %d as %s: not the result of the double', name, k, c{1}));
      end
    end
  end
  empties = {[], zeros(1, 0), zeros(0, 1)};
  for k = p.elements
    for j = 1:numel(empties)
      expect_error(name, with(good, k, empties{j}), 'emptyInput', ...
                   sprintf('argument %d as %s', k, mat2str(size(empties{j}))));
    end
  end
  undecodable = [NaN, Inf, -Inf, 2^31, -2^31 - 1, 1e300];
  for k = p.counts
    for v = undecodable
      expect_error(name, with(good, k, v), 'notInteger', sprintf('argument %d = %g', k, v));
    end
  end
  for j = 1:numel(p.domain)
    d = p.domain{j};
    expect_error(name, with(good, d{1}, d{2}), d{3}, ...
                 sprintf('argument %d = %s', d{1}, describe(d{2})));
  end
  p.lengths(name, good);
  expect_case(name, cases);
end

function x = logistic(n)
  x = zeros(n, 1);
  v = 0.3;
  for i = 1:n
    v = 3.9 * v * (1 - v);
    x(i) = v;
  end
end

% --- Length rules and edge values that are not errors ------------------------

function generator_lengths(name, good)
  expect_size(name, with(good, 3, -0.5), 0, 3, 'N = -0.5');
  expect_same(name, with(good, 1, good{1}.'), good, 'x0 as a column');
  expect_same(name, with(good, 1, complex(good{1}, [5 -2 7])), good, 'complex x0');
  expect_same(name, with(good, 2, complex(good{2}, 1)), good, 'complex h');
end

function s_stat_lengths(name, good)
  k = find(cellfun(@(a) numel(a) > 1, good), 1);  % the series
  reference = with(good, k, []);
  expect_same(name, with(good, k, zeros(1, 0)), reference, 'series 1x0');
  expect_same(name, with(good, k, zeros(0, 1)), reference, 'series 0x1');
  expect_same(name, with(good, k, zeros(0, 5)), reference, 'series 0x5');
  expect_same(name, with(good, 1, int32(good{1})), good, 'dimension as int32');
  expect_same(name, with(good, k, complex(good{k}, 1)), good, 'complex series');
end

function window_scan_lengths(name, good)
  reference = with(good, 1, []);
  expect_same(name, with(good, 1, zeros(1, 0)), reference, 'series 1x0');
  expect_same(name, with(good, 1, zeros(0, 1)), reference, 'series 0x1');
  expect_size(name, with(good, 2, 0), 0, 1, 'T = 0');
  expect_same(name, with(good, 2, single(good{2})), good, 'T as single');
end

function lag_information_lengths(name, good)
  reference = with(good, 1, []);
  expect_same(name, with(good, 1, zeros(1, 0)), reference, 'series 1x0');
  expect_same(name, with(good, 1, zeros(0, 1)), reference, 'series 0x1');
  expect_size(name, with(good, 2, -1), 0, 1, 'L = -1');
  expect_size(name, with(good, 2, -1.5), 0, 1, 'L = -1.5');
end

function pair_count_grid_lengths(name, good)
  expect_same(name, with(good, 1, zeros(1, 0)), with(good, 1, []), 'series 1x0');
  expect_size(name, with(good, 4, zeros(1, 0)), numel(good{3}), 0, 'radii 1x0');
  expect_size(name, with(good, 3, zeros(0, 1)), 0, numel(good{4}), 'dims 0x1');
  expect_same(name, with(good, 1, good{1}.'), good, 'series as a row');
end

function divergence_entropy_lengths(name, good)
  % An empty series has no sample, so even dimension 1 lies past it.
  expect_error(name, with(with(good, 1, zeros(1, 0)), 4, 1), 'outOfRange', 'series 1x0, dims 1');
  expect_error(name, with(with(good, 1, zeros(0, 1)), 4, 1), 'outOfRange', 'series 0x1, dims 1');
  expect_size(name, with(good, 4, zeros(1, 0)), 1, 0, 'dims 1x0');
  expect_size(name, with(good, 4, zeros(0, 1)), 1, 0, 'dims 0x1');
  expect_same(name, [good, {1}], good, 'w = 1 given');
  % The reserve error keeps its own message and leaves the session working.
  try
    divergence_entropy(1.5 * ones(50, 1), 10, 1, 2, 3);
    count(false, 'divergence_entropy: the reserve error was not raised');
  catch err
    count(isempty(err.identifier), 'divergence_entropy: the reserve error has an identifier');
  end
end

function neighbour_lengths(name, good)
  % Rows and columns read alike; an empty series has no point and so no
  % neighbour; counts of any numeric class are truncated like doubles.
  expect_same(name, with(good, 1, good{1}.'), good, 'series as a row');
  expect_same(name, with(good, 1, complex(good{1}, 1)), good, 'complex series');
  expect_same(name, with(good, 2, int32(good{2})), good, 'tau as int32');
  expect_same(name, with(good, 3, good{3} + 0.9), good, 'dimension 0.9 above');
  r = expect_value(name, with(good, 1, zeros(0, 1)), 'empty series');
  count(all(isnan(r)), sprintf('%s: an empty series gives numbers', name));
  expect_error(name, with(good, 1, [1 2; 3 4]), 'notVector', 'a 2x2 series');
  expect_error(name, with(good, 1, ones(2, 2, 2)), 'notVector', 'a 2x2x2 series');
  bad = good{1};
  bad(7) = NaN;
  try
    feval(name, bad, good{2:end});
    count(false, sprintf('%s: a NaN sample was accepted', name));
  catch err
    count(strcmp(err.identifier, ['phasekit:' name ':notFinite']) && ...
          ~isempty(strfind(err.message, 'element 7')), ...
          sprintf('%s: NaN at 7 raised %s (%s)', name, err.identifier, err.message));
  end
  expect_error(name, with(good, 1, [1 2 -Inf]), 'notFinite', 'a series with -Inf');
end

% --- The plug-ins --------------------------------------------------------------

args = argv();
addpath(args{1});
fid = fopen(args{2}, 'r');
cases = {};
while true
  call = fgetl(fid);
  if ~ischar(call), break; end
  cases{end + 1} = struct('call', call, 'expect', {strsplit(strtrim(fgetl(fid)), ' ')});
end
fclose(fid);

global passed failed
passed = 0;
failed = 0;

generators = {'convection_flow', 3, [10 28 8/3]; 'dual_convection_flow', 3, [35 3 28]; ...
              'spiral_flow', 3, [0.2 0.2 5.7]; 'double_well_flow', 4, [0.25 1 0.3 1.2]; ...
              'hard_spring_flow', 4, [0.1 1 5 1.4]};
parameter_names = {'sigma, rho, beta', 'a, b, c', 'a, b, c', 'delta, alpha, gamma, omega', ...
                   'delta, alpha, gamma, omega'};
for g = 1:rows(generators)
  n = 3 + generators{g, 2};
  p = struct();
  p.name = generators{g, 1};
  p.usage = sprintf('T = %s(x0, h, N, %s)', p.name, parameter_names{g});
  p.good = [{[1 1 1], 0.01, 10}, num2cell(generators{g, 3})];
  p.fewest = n;
  p.data = 1;
  p.scalars = 2:n;
  p.elements = 2:n;
  p.counts = 3;
  p.domain = {{3, -1, 'outOfRange'}, {3, -2^31, 'outOfRange'}, {1, [1 1], 'tooFewElements'}, ...
              {1, [], 'tooFewElements'}, {1, zeros(1, 0), 'tooFewElements'}, ...
              {1, zeros(3, 0), 'tooFewElements'}};
  p.lengths = @generator_lengths;
  check_plugin(p, cases);
end

x = logistic(300);
p = struct('name', 's_stat', 'usage', 'S = s_stat(m, x, r, t)', 'fewest', 4);
p.good = {2, x, 0.2, 3};
p.data = 2;
p.scalars = [1 3 4];
p.elements = [1 3 4];
p.counts = [1 4];
p.domain = {{4, 0, 'outOfRange'}, {4, -1, 'outOfRange'}, {4, 0.5, 'outOfRange'}};
p.lengths = @s_stat_lengths;
check_plugin(p, cases);

p = struct('name', 's_stat_lagged', 'usage', 'S = s_stat_lagged(m, x, r, tau, t)', 'fewest', 5);
p.good = {2, x, 0.2, 2, 3};
p.data = 2;
p.scalars = [1 3 4 5];
p.elements = [1 3 4 5];
p.counts = [1 4 5];
p.domain = {{4, -1, 'outOfRange'}, {5, 0, 'outOfRange'}, {5, -3, 'outOfRange'}};
p.lengths = @s_stat_lengths;
check_plugin(p, cases);

p = struct('name', 'window_scan', 'usage', '[Smean, dSmean, Scor] = window_scan(x, T)', ...
           'fewest', 2);
p.good = {logistic(120), 6};
p.data = 1;
p.scalars = 2;
p.elements = 2;
p.counts = 2;
p.domain = {{2, -1, 'outOfRange'}, {2, -2^31, 'outOfRange'}};
p.lengths = @window_scan_lengths;
check_plugin(p, cases);

p = struct('name', 'lag_information', 'usage', 'I = lag_information(x, L, B)', 'fewest', 3);
p.good = {logistic(500), 12, 16};
p.data = 1;
p.scalars = [2 3];
p.elements = [2 3];
p.counts = [2 3];
p.domain = {{2, -2, 'outOfRange'}, {2, 2^31 - 1, 'outOfRange'}, {3, 0, 'outOfRange'}, ...
            {3, -1, 'outOfRange'}, {3, 0.5, 'outOfRange'}, {3, 46341, 'outOfRange'}, ...
            {3, 1e5, 'outOfRange'}};
p.lengths = @lag_information_lengths;
check_plugin(p, cases);

p = struct('name', 'pair_count_grid', 'usage', 'C = pair_count_grid(x, tau, dims, radii, w)', ...
           'fewest', 5);
p.good = {logistic(200), 2, [1 2 3], [0.05 0.1], 5};
p.data = [1 4];
p.scalars = [2 3 5];
p.elements = [2 5];
p.counts = [2 5];
p.domain = {{2, -1, 'outOfRange'}, {5, -1, 'outOfRange'}, {3, [1 NaN], 'notInteger'}, ...
            {3, [Inf 1], 'notInteger'}, {3, [2 1e10], 'notInteger'}};
p.lengths = @pair_count_grid_lengths;
check_plugin(p, cases);

p = struct('name', 'divergence_entropy', ...
           'usage', 'K = divergence_entropy(x, fs, tau, dims, bmax [, w])', 'fewest', 5);
p.good = {logistic(400), 10, 1, 2, 60};
p.data = 1;
p.scalars = [2 3 4 5];
p.elements = [2 3 5];
p.counts = [2 3 5];
p.domain = {{3, 0, 'outOfRange'}, {3, -1, 'outOfRange'}, {4, 0, 'outOfRange'}, ...
            {4, -1, 'outOfRange'}, {4, [2 401], 'outOfRange'}, {4, [2 NaN], 'notInteger'}, ...
            {5, -1, 'outOfRange'}, {6, -1, 'outOfRange'}, {6, NaN, 'notInteger'}, ...
            {6, {1}, 'notNumeric'}, {6, [], 'emptyInput'}};
p.lengths = @divergence_entropy_lengths;
check_plugin(p, cases);

p = struct('name', 'false_neighbour_scan', ...
           'usage', '[E1, E2] = false_neighbour_scan(x, tau, mmax, w)', 'fewest', 4);
p.good = {logistic(300), 2, 5, 10};
p.data = 1;
p.scalars = [2 3 4];
p.elements = [2 3 4];
p.counts = [2 3 4];
p.domain = {{2, 0, 'outOfRange'}, {2, -1, 'outOfRange'}, {3, 0.5, 'outOfRange'}, ...
            {3, -2^31, 'outOfRange'}, {4, 0, 'outOfRange'}};
p.lengths = @neighbour_lengths;
check_plugin(p, cases);

p = struct('name', 'lyapunov_divergence', ...
           'usage', '[y, count] = lyapunov_divergence(x, tau, m, w, K)', 'fewest', 5);
p.good = {logistic(300), 1, 3, 10, 15};
p.data = 1;
p.scalars = [2 3 4 5];
p.elements = [2 3 4 5];
p.counts = [2 3 4 5];
p.domain = {{2, 0, 'outOfRange'}, {3, 0, 'outOfRange'}, {4, 0.99, 'outOfRange'}, ...
            {5, -1, 'outOfRange'}, {5, 2^31 - 1, 'outOfRange'}};
p.lengths = @neighbour_lengths;
check_plugin(p, cases);

printf('%d passed, %d failed\n', passed, failed);
exit(failed > 0);
