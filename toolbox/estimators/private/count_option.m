function value = count_option(value, caller, name, least)
% COUNT_OPTION  An option that is a whole number of at least LEAST, or a
%   refusal phasekit:CALLER:badOption.
if ~(isnumeric(value) && isscalar(value) && isreal(value)) || ~isfinite(value) ...
    || value ~= round(value) || value < least
  error(['phasekit:' caller ':badOption'], ...
        '%s: ''%s'' must be a whole number of at least %d.', caller, name, least);
end
value = double(value);
end
