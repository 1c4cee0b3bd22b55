function table = plugin_table(file)
% PLUGIN_TABLE  The case table of tests/cases (format: its README.md).
%   TABLE = PLUGIN_TABLE(FILE) reads FILE into a struct array with the
%   fields label, plugin, nlhs, args (a cell of the arguments, built as
%   this host builds them), files (a cell of {name, bytes}: the files the
%   call reads, in a folder of their own) and expected (struct: raised,
%   identifier, message, results, a cell of the arrays, structs or [] for
%   an empty slot).
%   The %!test blocks below run every case in this session; the plug-ins
%   must be on the path and PHASEKIT_CASE_TABLE name the table.
  text = fileread(file);
  lines = strsplit(text, "\n");
  table = struct('label', {}, 'plugin', {}, 'nlhs', {}, 'args', {}, 'files', {}, ...
                 'expected', {});
  for k = 1:numel(lines)
    line = lines{k};
    if isempty(line) || line(1) == '#'
      continue
    end
    [word, rest] = strtok(line, ' ');
    rest = strtrim(rest);
    switch word
      case 'case'
        c = struct('label', rest, 'plugin', '', 'nlhs', 1, 'args', {{}}, 'files', {{}}, ...
                   'expected', outcome());
      case 'file'
        parts = strsplit(rest, ' ');
        c.files{end + 1} = {parts{1}, bytes_of(parts{2})};
      case 'call'
        parts = strsplit(rest, ' ');
        c.plugin = parts{1};
        c.nlhs = str2double(parts{2});
      case 'arg'
        c.args{end + 1} = argument(strsplit(rest, ' '));
      case 'win64'
        % The outcome with the own cos, pow and log: not this host's.
      case 'end'
        table(end + 1) = c;
      otherwise
        c.expected = expectation(c.expected, word, rest);
    end
  end
end

function o = outcome()
  o = struct('raised', false, 'identifier', '', 'message', '', 'results', {{}});
end

function values = decode(tokens)
% 16 hex digits per double; BITS*COUNT for a run of equal values.
  values = zeros(0, 1);
  if isempty(tokens) || (numel(tokens) == 1 && isempty(tokens{1}))
    return
  end
  counts = ones(numel(tokens), 1);
  runs = find(cellfun(@numel, tokens) > 16);
  for k = runs(:).'
    counts(k) = str2double(tokens{k}(18:end));
    tokens{k} = tokens{k}(1:16);
  end
  bits = hex2num(tokens(:));
  values = repelem(bits, counts);
end

function a = argument(parts)
  kind = parts{1};
  rows = str2double(parts{2});
  columns = str2double(parts{3});
  values = decode(parts(4:end));
  n = rows * columns;
  shaped = reshape(values(1:n), rows, columns);
  switch kind
    case 'double'
      a = shaped;
    case 'complex'
      a = complex(shaped, reshape(values(n + 1:end), rows, columns));
    case {'sparse', 'single', 'int32', 'logical', 'char'}
      a = feval(kind, shaped);  % each class's own conversion
    case 'cell'
      a = num2cell(shaped);
    case 'struct'
      a = struct('value', num2cell(shaped));
    case 'function_handle'
      a = @sin;
    otherwise
      error('plugin_table:kind', 'unknown argument kind %s', kind);
  end
end

function o = expectation(o, word, rest)
  parts = strsplit(rest, ' ');
  switch word
    case 'error'
      o.raised = true;
      o.identifier = strrep(parts{1}, '-', '');
      o.message = bytes_of(parts{2});
    case 'none'
      o.results{end + 1} = [];
    case 'value'
      rows = str2double(parts{1});
      columns = str2double(parts{2});
      o.results{end + 1} = reshape(decode(parts(3:end)), rows, columns);
    case 'struct'
      % Its fields follow, in order, one line each.
      o.results{end + 1} = struct();
    case 'field'
      s = o.results{end};
      switch parts{2}
        case 'value'
          rows = str2double(parts{3});
          columns = str2double(parts{4});
          s.(parts{1}) = reshape(decode(parts(5:end)), rows, columns);
        case 'logical'
          s.(parts{1}) = strcmp(parts{3}, '1');
        case 'text'
          s.(parts{1}) = bytes_of(parts{3});
        case 'texts'
          s.(parts{1}) = cellfun(@bytes_of, parts(4:end), 'UniformOutput', false);
      end
      o.results{end} = s;
  end
end

function text = bytes_of(hex)
% Hex pairs as a char row of those bytes; '-' for none.
  if strcmp(hex, '-')
    text = '';
  else
    text = char(hex2dec(reshape(hex, 2, []).').');
  end
end

%!shared table
%! table = plugin_table(getenv('PHASEKIT_CASE_TABLE'));

%!test
%! assert(numel(table) > 0);
%! for pass = 1:2
%!   problems = table_problems(table);
%!   assert(isempty(problems), 'pass %d:\n%s', pass, strjoin(problems, "\n"));
%! end

