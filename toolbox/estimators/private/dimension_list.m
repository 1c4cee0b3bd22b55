function dims = dimension_list(dims, caller, least, example)
% DIMENSION_LIST  An option that lists embedding dimensions: at least LEAST
%   whole numbers of at least 1, ascending, as a double row; else a refusal
%   phasekit:CALLER:badOption.
if ~isnumeric(dims) || numel(dims) < least || any(~isfinite(dims(:))) || any(dims(:) < 1) ...
    || any(dims(:) ~= round(dims(:))) || any(diff(dims(:)) <= 0)
  error(['phasekit:' caller ':badOption'], ...
        '%s: ''Dimensions'' must be at least %d whole numbers of at least 1, ascending, e.g. %s.', ...
        caller, least, example);
end
dims = double(dims(:)');
end
