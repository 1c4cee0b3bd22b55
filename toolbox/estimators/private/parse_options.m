function opts = parse_options(caller, defaults, args)
% PARSE_OPTIONS  Name-value pairs over a struct of defaults.
%   OPTS = PARSE_OPTIONS(CALLER, DEFAULTS, ARGS) sets every field of
%   DEFAULTS named in ARGS (names compared without regard to case); a field
%   left empty in DEFAULTS means "chosen from the data". Errors:
%   phasekit:CALLER:badOption (odd count, a name that is not text) and
%   phasekit:CALLER:unknownOption.
opts = defaults;
names = fieldnames(defaults);
if mod(numel(args), 2) ~= 0
  error(['phasekit:' caller ':badOption'], ...
        '%s: options come as name-value pairs; %d arguments were passed after the required ones.', ...
        caller, numel(args));
end
for k = 1:2:numel(args)
  name = args{k};
  if ~ischar(name)
    error(['phasekit:' caller ':badOption'], ...
          '%s: option names are text, e.g. ''%s''; argument %d is a %s.', caller, names{1}, k, class(name));
  end
  match = find(strcmpi(name, names), 1);
  if isempty(match)
    error(['phasekit:' caller ':unknownOption'], ...
          '%s: no option ''%s''; the options are %s.', caller, name, strjoin(names', ', '));
  end
  opts.(names{match}) = args{k + 1};
end
end
