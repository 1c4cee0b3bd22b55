function problems = table_problems(table)
% TABLE_PROBLEMS  Runs every case of the case table (see PLUGIN_TABLE) with
%   the plug-ins on the path; PROBLEMS holds one line per case that does
%   not give its committed outcome, and is empty when all do.
  problems = {};
  for k = 1:numel(table)
    problem = check_table_case(table(k));
    if ~isempty(problem)
      problems{end + 1} = sprintf('%s (%s): %s', table(k).label, table(k).plugin, problem);
    end
  end
end
