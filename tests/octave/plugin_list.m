function list = plugin_list(file)
% PLUGIN_LIST  The plug-ins of mex/plugins.txt: a struct array with the
%   fields name and form (the call form, e.g. 'S = s_stat(m, x, r, t)').
  lines = strsplit(fileread(file), "\n");
  list = struct('name', {}, 'form', {});
  for k = 1:numel(lines)
    line = strtrim(lines{k});
    if isempty(line) || line(1) == '#'
      continue
    end
    [name, form] = strtok(line, ' ');
    list(end + 1) = struct('name', name, 'form', strtrim(form));
  end
end
