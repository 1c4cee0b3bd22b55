function fs = rate_argument(fs, caller)
% RATE_ARGUMENT  A sampling rate: one finite number above 0, or a refusal
%   phasekit:CALLER:badRate.
if ~(isnumeric(fs) && isscalar(fs) && isreal(fs)) || ~isfinite(fs) || fs <= 0
  error(['phasekit:' caller ':badRate'], ...
        '%s: the sampling rate fs must be one finite number above 0 (samples per unit of time), e.g. 100.', ...
        caller);
end
fs = double(fs);
end
