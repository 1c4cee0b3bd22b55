% Every .m file that ships keeps to the language MATLAB and Octave share:
% no Octave-only comments, operators, keywords, strings or calls. The
% checker first proves itself on a table of snippets, then reads the files.
%   octave-cli -q -f --no-history check_matlab_syntax.m ROOT
args = argv();
root = args{1};

% The code of a line with its strings blanked and its comment removed;
% BAD is set when a '#' comment or a double-quoted string is found.
function [code, bad] = code_of(line)
  code = line;
  bad = '';
  in_string = false;
  k = 1;
  while k <= numel(line)
    c = line(k);
    if in_string
      if c == "'"
        if k < numel(line) && line(k + 1) == "'"
          code(k:k + 1) = ' ';
          k += 2;
          continue
        end
        in_string = false;
      else
        code(k) = ' ';
      end
    elseif c == '%'
      code = code(1:k - 1);
      return
    elseif c == '#'
      bad = 'a # comment';
      code = code(1:k - 1);
      return
    elseif c == '"'
      bad = 'a double-quoted string';
      return
    elseif c == "'"
      before = strtrim(code(1:k - 1));
      % After a value the quote is a transpose, elsewhere it opens a string.
      if isempty(before) || isempty(regexp(before(end), '[A-Za-z0-9_)\]}.'']', 'once'))
        in_string = true;
      end
    end
    k += 1;
  end
end

function what = octave_only(line)
  [code, what] = code_of(line);
  if ~isempty(what)
    return
  end
  code = regexprep(code, '@\([^)]*\)', '@ ');
  rules = {'!=|!', '! or != (MATLAB: ~ and ~=)'
           '\+\+|--|[-+*/^]=', 'an increment or assignment operator (++, +=, ...)'
           '\*\*', 'the ** power operator'
           '\<(endif|endfor|endwhile|endfunction|endswitch|end_try_catch|endparfor)\>', 'an end keyword of Octave'
           '\<(unwind_protect|unwind_protect_cleanup|end_unwind_protect|do|until)\>', 'an Octave-only block'
           '\<(printf|puts|fputs|fdisp|argv|program_name|program_invocation_name)\>', 'an Octave-only call'
           '[)\]][({]', 'indexing the result of a call or expression'
           '\\\s*$', 'a backslash line continuation'};
  for r = 1:size(rules, 1)
    if ~isempty(regexp(code, rules{r, 1}, 'once'))
      what = rules{r, 2};
      return
    end
  end
end

failures = {};
shared = {'x = a'' * b;', 'fprintf(''%d # \n'', n);  % a comment with # and !', ...
          's = ''it''''s "quoted"'';', 'f = @(x) (x + 1);', 'if a ~= b, y = ~c; end', ...
          'y = x.^2 - 1;', 'c{k}(2) = 3;', 'm = [f(x) (y)];', 'v = [a'' b''];', 'z = s.f(1);'};
octave = {'x = 1; # note', 'if a != b', 'y = !x;', 'k++;', 'k += 1;', 'endif', 'endfunction', ...
          's = "text";', 'printf(''%d\n'', 3);', 'args = argv();', 'unwind_protect', ...
          'n = numel(x)(1);', 'v = sum(x){1};', 'y = 2 ** 3;', 'x = [1 2 \'};
for k = 1:numel(shared)
  if ~isempty(octave_only(shared{k}))
    failures{end + 1} = sprintf('checker: flags the shared line <%s> (%s)', shared{k}, octave_only(shared{k}));
  end
end
for k = 1:numel(octave)
  if isempty(octave_only(octave{k}))
    failures{end + 1} = sprintf('checker: misses the Octave-only line <%s>', octave{k});
  end
end

% What ships: the help files, the estimators, the demo and the MATLAB
% build script. post_install.m runs only inside Octave's pkg.
files = [glob(fullfile(root, 'toolbox', 'help', '*.m')); ...
         glob(fullfile(root, 'toolbox', 'estimators', '*.m')); ...
         glob(fullfile(root, 'toolbox', 'demo', '*.m')); ...
         {fullfile(root, 'toolbox', 'build_toolbox.m')}];
for f = 1:numel(files)
  lines = strsplit(fileread(files{f}), "\n");
  for k = 1:numel(lines)
    what = octave_only(lines{k});
    if ~isempty(what)
      failures{end + 1} = sprintf('%s:%d: %s: %s', files{f}, k, what, strtrim(lines{k}));
    end
  end
end
if numel(files) < 20
  failures{end + 1} = sprintf('only %d shipped .m files found under %s', numel(files), root);
end

if isempty(failures)
  printf('%d shipped .m files keep to the language MATLAB and Octave share\n', numel(files));
else
  printf('FAIL: %s\n', failures{:});
  exit(1);
end
