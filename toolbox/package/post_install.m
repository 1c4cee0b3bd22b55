function post_install(desc)
% Puts each help file (NAME.m, comments only) beside its plug-in.
%
% pkg installs the help files of inst/ into the package folder and the
% plug-ins into the architecture-dependent folder; Octave reads the help of
% a plug-in from a NAME.m in the plug-in's own folder, and in any other
% folder NAME.m would be an empty script competing with the plug-in.
  found = dir(fullfile(desc.archprefix, '*', 'convection_flow.mex'));
  if isempty(found)
    found = dir(fullfile(desc.dir, '*', 'convection_flow.mex'));
  end
  if isempty(found)
    error('phasekit: the installed plug-ins were not found');
  end
  plugins = found(1).folder;
  help_files = dir(fullfile(desc.dir, '*.m'));
  for k = 1:numel(help_files)
    [~, name] = fileparts(help_files(k).name);
    if exist(fullfile(plugins, [name '.mex']), 'file')
      movefile(fullfile(desc.dir, help_files(k).name), plugins);
    end
  end
end
