% The help of every call of the plug-in list (mex/plugins.txt): `help NAME`
% and `lookfor` find the help file beside the plug-in, its H1 line, the
% call form of the list, sections and example are there, and the example
% runs.
%   octave-cli -q -f --no-history check_help.m PLUGINS ROOT [OTHER_FLAVOURS...]
args = argv();
plugins = args{1};
root = args{2};
addpath(plugins);
addpath(fileparts(mfilename('fullpath')));
addpath(fullfile(root, 'tests', 'octave'));
list = plugin_list(fullfile(root, 'mex', 'plugins.txt'));
names = {list.name};
failures = {};
warning('off', 'Octave:gnuplot-graphics');

function run_example(code)
  figure('visible', 'off');
  evalc(code);
  close all;
end

function failures = expect(failures, condition, name, what)
  if ~condition
    failures{end + 1} = sprintf('%s: %s', name, what);
  end
end

for k = 1:numel(names)
  name = names{k};
  NAME = upper(name);
  failures = expect(failures, strcmp(which(name), fullfile(plugins, [name '.mex'])), ...
                    name, 'the call does not resolve to the plug-in');
  text = get_help_text(name);
  lines = strsplit(text, "\n");
  h1 = strtrim(lines{1});
  failures = expect(failures, ~isempty(regexp(h1, ['^' NAME '  [A-Z].*\.$'], 'once')), ...
                    name, sprintf('H1 line "%s" is not "%s  Summary."', h1, NAME));
  sections = {'Arguments', 'Result', 'Domain and errors', 'Example', 'See also'};
  if exist(fullfile(root, 'toolbox', 'estimators', [name '.m']), 'file')
    sections = {'Options', 'The rule', 'INFO fields', 'Errors', 'Example', 'See also'};
  end
  for section = sections
    failures = expect(failures, ~isempty(strfind(text, section{1})), name, ...
                      sprintf('no "%s" section', section{1}));
  end
  failures = expect(failures, ~isempty(strfind(text, ['phasekit:' name ':'])), name, ...
                    'the error identifiers are not named');

  % The call form of the list, in capitals; an optional trailing argument
  % "[, w]" appears as a second form with the argument.
  form = upper(list(k).form);
  optional = regexp(form, '^(.*) \[, (\w+)\]\)$', 'tokens', 'once');
  if isempty(optional)
    forms = {form};
  else
    forms = {[optional{1} ')'], [optional{1} ', ' optional{2} ')']};
  end
  for f = forms
    failures = expect(failures, ~isempty(strfind(text, f{1})), name, ...
                      sprintf('the help does not show the call form %s', f{1}));
  end

  % lookfor lists the call with its H1 line.
  [found, summaries] = lookfor(name);
  at = find(strcmp(found, name), 1);
  failures = expect(failures, ~isempty(at), name, 'lookfor does not find it');

  % The example runs.
  example = regexp(text, 'Example\n(.*?)\n\s*\n\s*See also', 'tokens', 'once');
  failures = expect(failures, ~isempty(example), name, 'no example found');
  if ~isempty(example)
    try
      run_example(example{1});
    catch err
      failures{end + 1} = sprintf('%s: the example fails: %s', name, err.message);
    end
  end
end

% The same help files beside the plug-ins of the other flavours.
for f = 3:numel(args)
  if isempty(args{f})
    continue
  end
  for k = 1:numel(names)
    copy = fullfile(args{f}, [names{k} '.m']);
    original = fullfile(root, 'toolbox', 'help', [names{k} '.m']);
    if ~exist(original, 'file')  % the estimators keep their help in toolbox/estimators
      original = fullfile(root, 'toolbox', 'estimators', [names{k} '.m']);
    end
    failures = expect(failures, exist(copy, 'file') && strcmp(fileread(copy), ...
                      fileread(original)), names{k}, ['no current help file in ' args{f}]);
  end
end

if isempty(failures)
  printf('help of %d calls checked\n', numel(names));
  exit(0);
end
printf('%s\n', failures{:});
exit(1);
