% build_toolbox.m, run in Octave (whose mex takes the same sources, include
% folders and flags), builds every plug-in of the list into a scratch folder
% with its help file, and they give the committed bits of the case table,
% as the plug-ins of the CMake build do.
%   octave-cli -q -f --no-history check_build_script.m ROOT SCRATCH
args = argv();
[root, scratch] = deal(args{1:2});
here = fileparts(mfilename('fullpath'));
addpath(here);
addpath(fullfile(root, 'toolbox'));
confirm_recursive_rmdir(false);
if exist(scratch, 'dir')
  rmdir(scratch, 's');
end

folder = build_toolbox(scratch);
failures = {};
addpath(fullfile(root, 'tests', 'octave'));
list = plugin_list(fullfile(root, 'mex', 'plugins.txt'));
names = {list.name};
table = plugin_table(fullfile(root, 'tests', 'cases', 'cases.txt'));
for k = 1:numel(names)
  for extension = {'.mex', '.m'}
    if ~exist(fullfile(folder, [names{k} extension{1}]), 'file')
      failures{end + 1} = sprintf('%s%s was not built', names{k}, extension{1});
    end
  end
end

addpath(folder);
for k = 1:numel(names)
  if ~strcmp(which(names{k}), fullfile(folder, [names{k} '.mex']))
    failures{end + 1} = sprintf('%s does not resolve to the scratch build', names{k});
  end
end
failures = [failures, table_problems(table)];
if isempty(strfind(get_help_text('window_scan'), 'WINDOW_SCAN(X, T)'))
  failures{end + 1} = 'no help beside the scratch build';
end

if isempty(failures)
  printf('build_toolbox built %d plug-ins that give the bits of the case table\n', numel(names));
  exit(0);
end
printf('%s\n', failures{:});
exit(1);
