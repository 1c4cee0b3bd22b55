function problem = check_table_case(c)
% CHECK_TABLE_CASE  Calls one case of the case table (see PLUGIN_TABLE) in
%   this session; PROBLEM is empty when the plug-in gives the committed
%   outcome bit for bit (or the identifier and message bytes, of a refusal
%   for memory those the table holds), otherwise
%   it says what differs.
  problem = '';
  want = c.expected;
  slots = max(c.nlhs, 1);
  got = cell(1, slots);
  if ~isempty(c.files)
    % The call reads its files in a folder of their own.
    previous = pwd();
    folder = tempname();
    mkdir(folder);
    for k = 1:numel(c.files)
      fid = fopen(fullfile(folder, c.files{k}{1}), 'w');
      fwrite(fid, double(c.files{k}{2}), 'uint8');
      fclose(fid);
    end
    cd(folder);
    unwind_protect
      c.files = {};
      problem = check_table_case(c);
    unwind_protect_cleanup
      cd(previous);
      confirm_recursive_rmdir(false, 'local');
      rmdir(folder, 's');
    end_unwind_protect
    return
  end
  try
    if c.nlhs == 0
      feval(c.plugin, c.args{:});
      got{1} = ans;
    else
      [got{1:slots}] = feval(c.plugin, c.args{:});
    end
  catch err
    if ~want.raised
      problem = sprintf('raised %s: %s', err.identifier, err.message);
    elseif ~strcmp(err.identifier, want.identifier)
      problem = sprintf('raised %s (%s), expected %s', err.identifier, err.message, ...
                        want.identifier);
    else
      % Octave shows a plug-in's error as "NAME: " and the message
      % without its final line feed.
      message = want.message;
      if ~isempty(message) && message(end) == "\n"
        message = message(1:end - 1);
      end
      message = [c.plugin ': ' message];
      shown = err.message;
      % A refusal for memory ends with the memory available at the time;
      % the table holds the words before it (tests/cases/README.md).
      if numel(want.identifier) > 12 && strcmp(want.identifier(end-11:end), ':outOfMemory')
        shown = shown(1:min(end, numel(message)));
      end
      if ~isequal(double(shown), double(message))
        problem = sprintf('message bytes %s, expected %s', mat2str(double(err.message)), ...
                          mat2str(double(message)));
      end
    end
    return
  end
  if want.raised
    problem = sprintf('returned instead of raising %s', want.identifier);
    return
  end
  for k = 1:slots
    a = got{k};
    b = want.results{k};
    if isstruct(b)
      problem = struct_problem(a, b);
      if ~isempty(problem)
        problem = sprintf('result %d: %s', k, problem);
        return
      end
      continue
    end
    if ~same_bits(a, b) || issparse(a)
      problem = sprintf('result %d: %s %s, expected double %s', k, class(a), ...
                        mat2str(size(a)), mat2str(size(b)));
      if isequal(size(a), size(b)) && isa(a, 'double') && isreal(a)
        at = find(typecast(a(:), 'uint64') ~= typecast(b(:), 'uint64'), 1);
        problem = sprintf('result %d element %d is %s, expected %s', k, at, ...
                          num2hex(a(at)), num2hex(b(at)));
      end
    end
    if ~isempty(problem)
      return
    end
  end
end

function problem = struct_problem(a, b)
% Empty when the struct A holds B's fields in B's order, each of its class
% with B's bits (double), truth (logical) or bytes (char, cell of char).
  problem = '';
  if ~isstruct(a) || ~isscalar(a)
    problem = sprintf('a %s %s, expected a struct', class(a), mat2str(size(a)));
    return
  end
  if ~isequal(fieldnames(a), fieldnames(b))
    problem = sprintf('fields %s, expected %s', strjoin(fieldnames(a).', ' '), ...
                      strjoin(fieldnames(b).', ' '));
    return
  end
  names = fieldnames(b);
  for k = 1:numel(names)
    x = a.(names{k});
    y = b.(names{k});
    if islogical(y)
      same = islogical(x) && isscalar(x) && x == y;
    elseif ischar(y)
      same = ischar(x) && isequal(double(x(:)), double(y(:)));
    elseif iscell(y)
      same = iscell(x) && numel(x) == numel(y) && (isempty(y) || isequal(size(x), [1 numel(y)])) && ...
             all(cellfun(@(p, q) ischar(p) && isequal(double(p(:)), double(q(:))), x(:), y(:)));
    else
      same = same_bits(x, y) && ~issparse(x);
    end
    if ~same
      problem = sprintf('field %s is a %s %s, not the expected %s %s', names{k}, class(x), ...
                        mat2str(size(x)), class(y), mat2str(size(y)));
      return
    end
  end
end
