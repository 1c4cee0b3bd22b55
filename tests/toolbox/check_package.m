% The Octave package: the tarball of the release archives (the one that
% make dist and make octave-package write), copied into an empty scratch
% folder, installs with `pkg install` into a scratch prefix (its Depends
% checked), `pkg load phasekit` loads it, `pkg describe`, `help phasekit`
% and `lookfor` find the calls, each call resolves to the installed plug-in
% with its help beside it, and every plug-in gives the committed bits of
% the case table.
%   octave-cli -q -f --no-history check_package.m TARBALL VERSION ROOT SCRATCH
args = argv();
[archive, version, root, scratch] = deal(args{1:4});
here = fileparts(mfilename('fullpath'));
addpath(here);
confirm_recursive_rmdir(false);
if exist(scratch, 'dir')
  rmdir(scratch, 's');
end
mkdir(scratch);
tarball = fullfile(scratch, sprintf('phasekit-%s.tar.gz', version));
if ~exist(archive, 'file') || ~copyfile(archive, tarball)
  printf('no package archive %s\n', archive);
  exit(1);
end

% Install into the scratch prefix only, with package lists of its own.
prefix = fullfile(scratch, 'prefix');
mkdir(prefix);
pkg('prefix', fullfile(prefix, 'share'), fullfile(prefix, 'lib'));
pkg('local_list', fullfile(prefix, 'octave_packages'));
pkg('global_list', fullfile(prefix, 'octave_packages_global'));
pkg('install', tarball);
pkg('load', 'phasekit');
[~, info] = pkg('list', 'phasekit');
failures = {};
if isempty(info) || ~strcmp(info{1}.version, version) || ~info{1}.loaded
  failures{end + 1} = 'phasekit is not listed as installed and loaded';
end

addpath(fullfile(root, 'tests', 'octave'));
list = plugin_list(fullfile(root, 'mex', 'plugins.txt'));
names = {list.name};
table = plugin_table(fullfile(root, 'tests', 'cases', 'cases.txt'));

% The package's description, its index of calls and the field's own words.
try
  description = evalc('pkg describe -verbose phasekit');
catch err
  description = '';
  failures{end + 1} = sprintf('pkg describe -verbose phasekit fails: %s', err.message);
end
index = evalc('help phasekit');
for k = 1:numel(names)
  if isempty(strfind(description, names{k}))
    failures{end + 1} = sprintf('pkg describe -verbose does not list %s', names{k});
  end
  if isempty(regexp(index, ['\n\s*' names{k} '\s+- '], 'once'))
    failures{end + 1} = sprintf('help phasekit does not list %s', names{k});
  end
end
words = {'correlation dimension', {'pair_count_grid', 'correlation_dimension'}
         'lyapunov',              {'lyapunov_divergence', 'lyapunov_exponent'}
         'mutual information',    {'lag_information', 'estimate_delay'}
         'embedding',             {'lag_information', 's_stat', 'window_scan', 's_stat_lagged', ...
                                   'false_neighbour_scan', 'estimate_delay', 'estimate_window', ...
                                   'estimate_dimension'}
         'kolmogorov entropy',    {'divergence_entropy', 'kolmogorov_entropy'}
         'lorenz',                {'convection_flow'}
         'duffing',               {'double_well_flow', 'hard_spring_flow'}};
for k = 1:rows(words)
  found = lookfor(words{k, 1});
  missing = setdiff(words{k, 2}, found);
  if ~isempty(missing)
    failures{end + 1} = sprintf('lookfor ''%s'' does not find %s', words{k, 1}, ...
                                strjoin(missing, ', '));
  end
end

for k = 1:numel(names)
  resolved = which(names{k});
  if isempty(strfind(resolved, prefix)) || isempty(regexp(resolved, '\.mex$', 'once'))
    failures{end + 1} = sprintf('%s resolves to "%s", not the installed plug-in', ...
                                names{k}, resolved);
  end
  text = get_help_text(names{k});
  if isempty(regexp(text, ['^\s*' upper(names{k}) '  '], 'once'))
    failures{end + 1} = sprintf('%s: no help', names{k});
  end
  % lookfor searches the first sentence, cut to 80 characters in a
  % package's doc-cache: it must be the whole H1 line and nothing more.
  h1 = strtrim(strtok(text, "\n"));
  first = strtrim(get_first_help_sentence(names{k}, 80));
  if ~strcmp(first, h1)
    failures{end + 1} = sprintf('%s: the first sentence is not the H1 line but "%s"', ...
                                names{k}, first);
  end
end

% The estimators come with the package: on 400 samples a short-series note.
T = convection_flow([1 1 1], 0.01, 2000, 10, 28, 8/3);
if isempty(strfind(which('correlation_dimension'), prefix))
  failures{end + 1} = 'correlation_dimension is not installed with the package';
end
try
  [D2, info] = correlation_dimension(T(1:5:end, 1));
  if info.converged || ~any(strcmp(info.note_codes, 'shortSeries'))
    failures{end + 1} = 'the installed correlation_dimension judges 400 samples as enough';
  end
catch err
  failures{end + 1} = sprintf('the installed correlation_dimension: %s', err.message);
end

failures = [failures, table_problems(table)];
pkg('unload', 'phasekit');

if isempty(failures)
  printf('phasekit %s installed, loaded and called\n', version);
  exit(0);
end
printf('%s\n', failures{:});
exit(1);
