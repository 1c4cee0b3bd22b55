% The Octave package: the tarball that `make octave-package` writes installs
% with `pkg install` into a scratch prefix, `pkg load phasekit` loads it,
% each call resolves to the installed plug-in with its help beside it, and
% every plug-in gives the committed bits of the case table.
%   octave-cli -q -f --no-history check_package.m ROOT VERSION SCRATCH
args = argv();
[root, version, scratch] = deal(args{1:3});
here = fileparts(mfilename('fullpath'));
addpath(here);
confirm_recursive_rmdir(false);
if exist(scratch, 'dir')
  rmdir(scratch, 's');
end
mkdir(scratch);

[status, output] = system(sprintf('sh "%s" "%s" "%s"', ...
    fullfile(root, 'toolbox', 'package', 'make_package.sh'), version, scratch));
tarball = fullfile(scratch, sprintf('phasekit-%s.tar.gz', version));
if status ~= 0 || ~exist(tarball, 'file')
  printf('make_package.sh failed:\n%s\n', output);
  exit(1);
end

% Install into the scratch prefix only, with package lists of its own.
prefix = fullfile(scratch, 'prefix');
mkdir(prefix);
pkg('prefix', fullfile(prefix, 'share'), fullfile(prefix, 'lib'));
pkg('local_list', fullfile(prefix, 'octave_packages'));
pkg('global_list', fullfile(prefix, 'octave_packages_global'));
pkg('install', '-nodeps', tarball);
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
end

% The estimators come with the package, their private helpers with them.
T = convection_flow([1 1 1], 0.01, 2000, 10, 28, 8/3);
if isempty(strfind(which('correlation_dimension'), prefix))
  failures{end + 1} = 'correlation_dimension is not installed with the package';
end
try
  correlation_dimension(T(1:5:end, 1));
  failures{end + 1} = 'the installed correlation_dimension takes 400 samples';
catch err
  if ~strcmp(err.identifier, 'phasekit:correlation_dimension:tooShort')
    failures{end + 1} = sprintf('the installed correlation_dimension: %s', err.message);
  end
end

failures = [failures, table_problems(table)];
pkg('unload', 'phasekit');

if isempty(failures)
  printf('phasekit %s installed, loaded and called\n', version);
  exit(0);
end
printf('%s\n', failures{:});
exit(1);
