function wrong_calls()
% WRONG_CALLS  Wrong calls of every plug-in in a real host: the %!test and
%   %!error blocks below. Each wrong call must end in an error with its
%   phasekit:<plug-in>:<reason> identifier, the session must go on, and
%   after a plug-in's wrong calls its first case of the case table (named
%   by PHASEKIT_CASE_TABLE) must still give the committed bits. The call
%   forms come from the plug-in list (PHASEKIT_PLUGIN_LIST).
end

%!function args = with(args, k, value)
%!  args{k} = value;

%!function text = describe(value)
%!  if isnumeric(value) || islogical(value)
%!    text = mat2str(value);
%!  else
%!    text = ['a ' class(value)];
%!  end

%!function expect_error(name, args, reason, what)
%!  identifier = ['phasekit:' name ':' reason];
%!  returned = false;
%!  try
%!    feval(name, args{:});
%!    returned = true;
%!  catch err
%!    assert(strcmp(err.identifier, identifier), '%s %s: raised %s (%s)', name, what, ...
%!           err.identifier, err.message);
%!  end
%!  assert(~returned, '%s %s: returned instead of raising %s', name, what, identifier);

%!# Each argument k of KS, replaced by each of VALUES in turn, raises REASON;
%!# PHRASE(value) says what the argument was.
%!function expect_each_refused(name, good, ks, values, reason, phrase)
%!  for k = ks
%!    for j = 1:numel(values)
%!      expect_error(name, with(good, k, values{j}), reason, ...
%!                   sprintf('argument %d %s', k, phrase(values{j})));
%!    end
%!  end

%!# The fewest arguments a call form takes: those between its parentheses
%!# before the first "[", where the optional ones begin.
%!function n = fewest_arguments(form)
%!  inside = regexp(form, '\(([^()]*)\)$', 'tokens', 'once'){1};
%!  required = inside(1:find([inside '['] == '[', 1) - 1);
%!  n = numel(regexp(required, '[^\s,]+', 'match'));

%!function expect_same(name, args, reference, what)
%!  assert(same_bits(feval(name, args{:}), feval(name, reference{:})), ...
%!         '%s %s: not the bits of the reference call', name, what);

%!function expect_size(name, args, rows, columns, what)
%!  r = feval(name, args{:});
%!  assert(isequal(size(r), [rows columns]), '%s %s: size %s', name, what, mat2str(size(r)));

%!function x = logistic(n)
%!  x = zeros(n, 1);
%!  v = 0.3;
%!  for i = 1:n
%!    v = 3.9 * v * (1 - v);
%!    x(i) = v;
%!  end

%!# The checks every plug-in gets from its call form in the plug-in list
%!# (fewer arguments than it takes refused, the refusal showing the form)
%!# and from its description:
%!#   p.data     arguments whose data are read: any class but double refused
%!#   p.scalars  scalars, counts and lists of counts: non-numeric refused, and
%!#              every numeric class that holds the value reads as the double
%!#   p.elements arguments of which an element is read: empty refused
%!#   p.counts   integer arguments: NaN, infinities and values past 32 bits refused
%!#   p.domain   {argument, value, reason} of values outside the domain
%!function check_plugin(p)
%!  name = p.name;
%!  good = p.good;
%!  forms = plugin_list(getenv('PHASEKIT_PLUGIN_LIST'));
%!  form = forms(strcmp({forms.name}, name)).form;
%!  fewest = fewest_arguments(form);
%!  for k = 0:fewest - 1
%!    expect_error(name, good(1:k), 'notEnoughInputs', sprintf('with %d arguments', k));
%!  end
%!  try
%!    feval(name, good{1:fewest - 1});
%!  catch err
%!    assert(~isempty(strfind(err.message, form)), '%s: message "%s" does not show %s', ...
%!           name, err.message, form);
%!  end
%!  not_double = {{1, 2, 3}, struct('a', 1), @sin, 'abc', int32([1 2 3]), single([1 2 3]), ...
%!                sparse([1 2 3]), true(1, 3)};
%!  of_class = @(v) ['as ' class(v)];
%!  expect_each_refused(name, good, p.data, not_double, 'notDouble', of_class);
%!  not_numeric = {{1}, struct('a', 1), @sin, 'a', sparse(2)};
%!  expect_each_refused(name, good, p.scalars, not_numeric, 'notNumeric', of_class);
%!  expected = feval(name, good{:});
%!  for k = p.scalars
%!    for c = {'single', 'int8', 'uint8', 'int16', 'uint16', 'int32', 'uint32', 'int64', ...
%!             'uint64', 'logical'}
%!      v = feval(c{1}, good{k});
%!      if isequal(double(v), good{k})
%!        got = feval(name, with(good, k, v){:});
%!        assert(same_bits(got, expected), '%s argument %d as %s: not the result of the double', ...
%!               name, k, c{1});
%!      end
%!    end
%!  end
%!  empties = {[], zeros(1, 0), zeros(0, 1)};
%!  expect_each_refused(name, good, p.elements, empties, 'emptyInput', ...
%!                      @(v) ['as ' mat2str(size(v))]);
%!  not_integer = {NaN, Inf, -Inf, 2^31, -2^31 - 1, 1e300};
%!  expect_each_refused(name, good, p.counts, not_integer, 'notInteger', @(v) sprintf('= %g', v));
%!  for j = 1:numel(p.domain)
%!    d = p.domain{j};
%!    expect_error(name, with(good, d{1}, d{2}), d{3}, ...
%!                 sprintf('argument %d = %s', d{1}, describe(d{2})));
%!  end
%!  p.lengths(name, good);
%!  % After the wrong calls, the plug-in's first case of the table.
%!  table = plugin_table(getenv('PHASEKIT_CASE_TABLE'));
%!  first = find(strcmp({table.plugin}, name) & ...
%!               arrayfun(@(c) ~c.expected.raised, table), 1);
%!  assert(~isempty(first), '%s: no case with a result in the table', name);
%!  problem = check_table_case(table(first));
%!  assert(isempty(problem), '%s: %s: %s', name, table(first).label, problem);

%!# Length rules and edge values that are not errors.
%!function generator_lengths(name, good)
%!  expect_size(name, with(good, 3, -0.5), 0, 3, 'N = -0.5');
%!  expect_same(name, with(good, 1, good{1}.'), good, 'x0 as a column');
%!  expect_same(name, with(good, 1, complex(good{1}, [5 -2 7])), good, 'complex x0');
%!  expect_same(name, with(good, 2, complex(good{2}, 1)), good, 'complex h');

%!function s_stat_lengths(name, good)
%!  k = find(cellfun(@(a) numel(a) > 1, good), 1);  # the series
%!  reference = with(good, k, []);
%!  expect_same(name, with(good, k, zeros(1, 0)), reference, 'series 1x0');
%!  expect_same(name, with(good, k, zeros(0, 1)), reference, 'series 0x1');
%!  expect_same(name, with(good, k, zeros(0, 5)), reference, 'series 0x5');
%!  expect_same(name, with(good, 1, int32(good{1})), good, 'dimension as int32');
%!  expect_same(name, with(good, k, complex(good{k}, 1)), good, 'complex series');

%!function window_scan_lengths(name, good)
%!  reference = with(good, 1, []);
%!  expect_same(name, with(good, 1, zeros(1, 0)), reference, 'series 1x0');
%!  expect_same(name, with(good, 1, zeros(0, 1)), reference, 'series 0x1');
%!  expect_size(name, with(good, 2, 0), 0, 1, 'T = 0');
%!  expect_same(name, with(good, 2, single(good{2})), good, 'T as single');

%!function lag_information_lengths(name, good)
%!  reference = with(good, 1, []);
%!  expect_same(name, with(good, 1, zeros(1, 0)), reference, 'series 1x0');
%!  expect_same(name, with(good, 1, zeros(0, 1)), reference, 'series 0x1');
%!  expect_size(name, with(good, 2, -1), 0, 1, 'L = -1');
%!  expect_size(name, with(good, 2, -1.5), 0, 1, 'L = -1.5');

%!function pair_count_grid_lengths(name, good)
%!  expect_same(name, with(good, 1, zeros(1, 0)), with(good, 1, []), 'series 1x0');
%!  expect_size(name, with(good, 4, zeros(1, 0)), numel(good{3}), 0, 'radii 1x0');
%!  expect_size(name, with(good, 3, zeros(0, 1)), 0, numel(good{4}), 'dims 0x1');
%!  expect_same(name, with(good, 1, good{1}.'), good, 'series as a row');

%!function divergence_entropy_lengths(name, good)
%!  # An empty series has no sample, so even dimension 1 lies past it.
%!  expect_error(name, with(with(good, 1, zeros(1, 0)), 4, 1), 'outOfRange', 'series 1x0, dims 1');
%!  expect_error(name, with(with(good, 1, zeros(0, 1)), 4, 1), 'outOfRange', 'series 0x1, dims 1');
%!  expect_size(name, with(good, 4, zeros(1, 0)), 1, 0, 'dims 1x0');
%!  expect_size(name, with(good, 4, zeros(0, 1)), 1, 0, 'dims 0x1');
%!  expect_same(name, [good, {1}], good, 'w = 1 given');

%!function neighbour_lengths(name, good)
%!  # Rows and columns read alike; an empty series has no point and so no
%!  # neighbour; the first sample that is not finite is named.
%!  expect_same(name, with(good, 1, good{1}.'), good, 'series as a row');
%!  expect_same(name, with(good, 1, complex(good{1}, 1)), good, 'complex series');
%!  expect_same(name, with(good, 3, good{3} + 0.9), good, 'dimension 0.9 above');
%!  r = feval(name, with(good, 1, zeros(0, 1)){:});
%!  assert(all(isnan(r)), '%s: an empty series gives numbers', name);
%!  expect_error(name, with(good, 1, [1 2; 3 4]), 'notVector', 'a 2x2 series');
%!  expect_error(name, with(good, 1, ones(2, 2, 2)), 'notVector', 'a 2x2x2 series');
%!  expect_error(name, with(good, 1, [1 2 -Inf]), 'notFinite', 'a series with -Inf');
%!  bad = good{1};
%!  bad(7) = NaN;
%!  try
%!    feval(name, bad, good{2:end});
%!    error('%s: a NaN sample was accepted', name);
%!  catch err
%!    assert(strcmp(err.identifier, ['phasekit:' name ':notFinite']) && ...
%!           ~isempty(strfind(err.message, 'element 7')), '%s: NaN at 7 raised %s (%s)', ...
%!           name, err.identifier, err.message);
%!  end

%!function p = generator(name, parameters)
%!  n = 3 + numel(parameters);
%!  p = struct('name', name, 'data', 1, 'scalars', 2:n, 'elements', 2:n, 'counts', 3);
%!  p.good = [{[1 1 1], 0.01, 10}, num2cell(parameters)];
%!  p.domain = {{3, -1, 'outOfRange'}, {3, -2^31, 'outOfRange'}, {1, [1 1], 'tooFewElements'}, ...
%!              {1, [], 'tooFewElements'}, {1, zeros(1, 0), 'tooFewElements'}, ...
%!              {1, zeros(3, 0), 'tooFewElements'}};
%!  p.lengths = @generator_lengths;

%!test check_plugin(generator('convection_flow', [10 28 8/3]));
%!test check_plugin(generator('dual_convection_flow', [35 3 28]));
%!test check_plugin(generator('spiral_flow', [0.2 0.2 5.7]));
%!test check_plugin(generator('double_well_flow', [0.25 1 0.3 1.2]));
%!test check_plugin(generator('hard_spring_flow', [0.1 1 5 1.4]));

%!test
%! p = struct('name', 's_stat', 'data', 2, 'scalars', [1 3 4], ...
%!            'elements', [1 3 4], 'counts', [1 4]);
%! p.good = {2, logistic(300), 0.2, 3};
%! p.domain = {{4, 0, 'outOfRange'}, {4, -1, 'outOfRange'}, {4, 0.5, 'outOfRange'}};
%! p.lengths = @s_stat_lengths;
%! check_plugin(p);

%!test
%! p = struct('name', 's_stat_lagged', 'data', 2, 'scalars', [1 3 4 5], ...
%!            'elements', [1 3 4 5], 'counts', [1 4 5]);
%! p.good = {2, logistic(300), 0.2, 2, 3};
%! p.domain = {{4, -1, 'outOfRange'}, {5, 0, 'outOfRange'}, {5, -3, 'outOfRange'}};
%! p.lengths = @s_stat_lengths;
%! check_plugin(p);

%!test
%! p = struct('name', 'window_scan', 'data', 1, 'scalars', 2, 'elements', 2, 'counts', 2);
%! p.good = {logistic(120), 6};
%! p.domain = {{2, -1, 'outOfRange'}, {2, -2^31, 'outOfRange'}};
%! p.lengths = @window_scan_lengths;
%! check_plugin(p);

%!test
%! p = struct('name', 'lag_information', 'data', 1, 'scalars', [2 3], ...
%!            'elements', [2 3], 'counts', [2 3]);
%! p.good = {logistic(500), 12, 16};
%! p.domain = {{2, -2, 'outOfRange'}, {2, 2^31 - 1, 'outOfRange'}, {3, 0, 'outOfRange'}, ...
%!             {3, -1, 'outOfRange'}, {3, 0.5, 'outOfRange'}, {3, 46341, 'outOfRange'}, ...
%!             {3, 1e5, 'outOfRange'}};
%! p.lengths = @lag_information_lengths;
%! check_plugin(p);

%!test
%! p = struct('name', 'pair_count_grid', 'data', [1 4], 'scalars', [2 3 5], ...
%!            'elements', [2 5], 'counts', [2 5]);
%! p.good = {logistic(200), 2, [1 2 3], [0.05 0.1], 5};
%! p.domain = {{2, -1, 'outOfRange'}, {5, -1, 'outOfRange'}, {3, [1 NaN], 'notInteger'}, ...
%!             {3, [Inf 1], 'notInteger'}, {3, [2 1e10], 'notInteger'}};
%! p.lengths = @pair_count_grid_lengths;
%! check_plugin(p);

%!test
%! p = struct('name', 'divergence_entropy', 'data', 1, ...
%!            'scalars', [2 3 4 5], 'elements', [2 3 5], 'counts', [2 3 5]);
%! p.good = {logistic(400), 10, 1, 2, 60};
%! p.domain = {{3, 0, 'outOfRange'}, {3, -1, 'outOfRange'}, {4, 0, 'outOfRange'}, ...
%!             {4, -1, 'outOfRange'}, {4, [2 401], 'outOfRange'}, {4, [2 NaN], 'notInteger'}, ...
%!             {5, -1, 'outOfRange'}, {6, -1, 'outOfRange'}, {6, NaN, 'notInteger'}, ...
%!             {6, {1}, 'notNumeric'}, {6, [], 'emptyInput'}};
%! p.lengths = @divergence_entropy_lengths;
%! check_plugin(p);

%!test
%! p = struct('name', 'false_neighbour_scan', 'data', 1, 'scalars', [2 3 4], ...
%!            'elements', [2 3 4], 'counts', [2 3 4]);
%! p.good = {logistic(300), 2, 5, 10};
%! p.domain = {{2, 0, 'outOfRange'}, {2, -1, 'outOfRange'}, {3, 0.5, 'outOfRange'}, ...
%!             {3, -2^31, 'outOfRange'}, {4, 0, 'outOfRange'}};
%! p.lengths = @neighbour_lengths;
%! check_plugin(p);

%!test
%! p = struct('name', 'lyapunov_divergence', 'data', 1, 'scalars', [2 3 4 5], ...
%!            'elements', [2 3 4 5], 'counts', [2 3 4 5]);
%! p.good = {logistic(300), 1, 3, 10, 15};
%! p.domain = {{2, 0, 'outOfRange'}, {3, 0, 'outOfRange'}, {4, 0.99, 'outOfRange'}, ...
%!             {5, -1, 'outOfRange'}, {5, 2^31 - 1, 'outOfRange'}};
%! p.lengths = @neighbour_lengths;
%! check_plugin(p);

%!# The reserve error keeps its own message, without identifier, and leaves
%!# the session working.
%!test
%! try
%!   divergence_entropy(1.5 * ones(50, 1), 10, 1, 2, 3);
%! catch err
%!   assert(isempty(err.identifier));
%! end
%! assert(size(divergence_entropy(logistic(400), 10, 1, 2, 60)), [1 1]);

%!# A few refusals as Octave's own error blocks, by identifier.
%!error id=phasekit:convection_flow:notEnoughInputs convection_flow([1 1 1], 0.01, 10)
%!error id=phasekit:s_stat:outOfRange s_stat(2, (0:9).', 2, 0)
%!error id=phasekit:lag_information:outOfRange lag_information(rand(40, 1), 3, 0)
%!error id=phasekit:pair_count_grid:notDouble pair_count_grid(single(1:10), 1, 1, 0.1, 1)
%!error id=phasekit:pair_count_grid:notDouble pair_count_grid(1:10, 1, 1, single(0.1), 1)
