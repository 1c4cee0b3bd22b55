function require_plugin(name, caller)
% REQUIRE_PLUGIN  Refuse with phasekit:CALLER:missingPlugin when the
%   plug-in NAME is not on the path.
if exist(name, 'file') ~= 3
  error(['phasekit:' caller ':missingPlugin'], ...
        '%s needs the plug-in %s, which is not on the path; add the folder of the phasekit plug-ins with addpath.', ...
        caller, name);
end
end
