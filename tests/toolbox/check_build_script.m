% build_toolbox.m, run in Octave (whose mex takes the same sources, include
% folders and flags), builds all the plug-ins into a scratch folder with
% their help files, and they give the same bits as the plug-ins of the
% CMake build.
%   octave-cli -q -f --no-history check_build_script.m ROOT REFERENCE SCRATCH
args = argv();
[root, reference, scratch] = deal(args{1:3});
here = fileparts(mfilename('fullpath'));
addpath(here);
addpath(fullfile(root, 'toolbox'));
confirm_recursive_rmdir(false);
if exist(scratch, 'dir')
  rmdir(scratch, 's');
end

folder = build_toolbox(scratch);
failures = {};
names = fieldnames(every_plugin_once_names());
for k = 1:numel(names)
  for extension = {'.mex', '.m'}
    if ~exist(fullfile(folder, [names{k} extension{1}]), 'file')
      failures{end + 1} = sprintf('%s%s was not built', names{k}, extension{1});
    end
  end
end

addpath(reference);
expected = every_plugin_once();
rmpath(reference);
clear('-f');
addpath(folder);
for k = 1:numel(names)
  if ~strcmp(which(names{k}), fullfile(folder, [names{k} '.mex']))
    failures{end + 1} = sprintf('%s does not resolve to the scratch build', names{k});
  end
end
got = every_plugin_once();
for k = 1:numel(names)
  if ~same_bits(got.(names{k}), expected.(names{k}))
    failures{end + 1} = sprintf('%s: other bits than the CMake build', names{k});
  end
end
if isempty(strfind(get_help_text('window_scan'), 'WINDOW_SCAN(X, T)'))
  failures{end + 1} = 'no help beside the scratch build';
end

if isempty(failures)
  printf('build_toolbox built %d plug-ins that match the CMake build\n', numel(names));
  exit(0);
end
printf('%s\n', failures{:});
exit(1);
