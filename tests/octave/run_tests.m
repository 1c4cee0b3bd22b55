% Runs the %!test blocks of each named file with Octave's test function and
% fails when any block fails (or a file has none).
%   octave-cli -q -f tests/octave/run_tests.m PLUGIN_DIR NAME...
args = argv();
addpath(args{1});
addpath(fileparts(mfilename('fullpath')));
failed = 0;
for k = 2:numel(args)
  [passed, total] = test(args{k}, 'quiet', stdout);
  printf('%s: %d of %d test blocks passed\n', args{k}, passed, total);
  failed = failed + (total == 0 || passed < total);
end
exit(failed > 0);
