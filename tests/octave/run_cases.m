% Runs the plug-in calls of a case file in this Octave session and checks
% every result bit for bit (or the error it must raise).
%   octave-cli -q -f tests/octave/run_cases.m PLUGIN_DIR CASE_FILE
args = argv();
addpath(args{1});
fid = fopen(args{2}, 'r');
passed = 0;
failed = 0;
while true
  call = fgetl(fid);
  if ~ischar(call), break; end
  expect = strsplit(strtrim(fgetl(fid)), ' ');
  problem = '';
  try
    result = eval(call);
    if ~strcmp(expect{1}, 'value')
      problem = sprintf('returned instead of raising %s', expect{2});
    else
      rows = str2double(expect{2});
      columns = str2double(expect{3});
      want = expect(4:end);
      if ~isequal(size(result), [rows columns])
        problem = sprintf('size %s, expected %dx%d', mat2str(size(result)), rows, columns);
      elseif ~isa(result, 'double') || ~isreal(result)
        problem = 'result is not a real double array';
      else
        got = cellstr(num2hex(result(:)));
        bad = find(~strcmp(got(:), want(:)), 1);
        if ~isempty(bad)
          problem = sprintf('element %d is %s (%.17g), expected %s (%.17g)', bad, ...
                            got{bad}, result(bad), want{bad}, hex2num(want{bad}));
        end
      end
    end
  catch err
    if ~strcmp(expect{1}, 'error')
      problem = sprintf('raised %s: %s', err.identifier, err.message);
    elseif ~strcmp(err.identifier, strrep(expect{2}, '-', ''))
      problem = sprintf('raised %s (%s), expected %s', err.identifier, err.message, expect{2});
    elseif numel(expect) > 2
      bytes = cellfun(@str2double, expect(3:end));
      message = double(err.message);
      if ~isequal(message, bytes)
        problem = sprintf('message bytes %s, expected %s', ...
                          mat2str(message), mat2str(bytes));
      end
    end
  end
  if isempty(problem)
    passed = passed + 1;
  else
    failed = failed + 1;
    printf('FAIL %s: %s\n', call, problem);
  end
end
fclose(fid);
printf('%d passed, %d failed\n', passed, failed);
exit(failed > 0);
