function x = series_argument(x, caller, needed, what)
% SERIES_ARGUMENT  The series of an estimator as a double column, or a refusal.
%   X = SERIES_ARGUMENT(X, CALLER, NEEDED, WHAT) accepts a real or integer
%   vector, row or column, of at least NEEDED samples, every one finite;
%   WHAT says in the message why NEEDED samples are needed. Errors are
%   phasekit:CALLER:notNumeric, notVector, notFinite, constant and tooShort.
if ~(isnumeric(x) || islogical(x))
  error(['phasekit:' caller ':notNumeric'], ...
        '%s: the series must be a numeric vector, not a %s; pass double(x) for other data.', ...
        caller, class(x));
end
if isempty(x) || ~isvector(x)
  error(['phasekit:' caller ':notVector'], ...
        '%s: the series must be a vector (one row or one column), not a %s array; pass one column, e.g. x(:, 1).', ...
        caller, size_text(size(x)));
end
if issparse(x)
  x = full(x);
end
x = double(real(x(:)));
bad = find(~isfinite(x), 1);
if ~isempty(bad)
  error(['phasekit:' caller ':notFinite'], ...
        '%s: sample %d of the series is %g; every sample must be finite: remove or fill the gaps first.', ...
        caller, bad, x(bad));
end
if numel(x) > 1 && all(x == x(1))
  error(['phasekit:' caller ':constant'], ...
        '%s: every sample of the series is %g; a constant series has no dynamics to measure.', ...
        caller, x(1));
end
if numel(x) < needed
  error(['phasekit:' caller ':tooShort'], ...
        '%s: the series has %d samples; at least %d are needed (%s).', ...
        caller, numel(x), needed, what);
end
end

function text = size_text(dims)
text = sprintf('%dx', dims);
text = text(1:end - 1);
end
