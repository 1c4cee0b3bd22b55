function t = autocorrelation_time(x)
% AUTOCORRELATION_TIME  The first lag, in samples, at which the
%   autocorrelation of X falls below 1/e (at least 1; the last lag
%   examined, n/4, when it never does).
x = x(:) - mean(x);
n = numel(x);
total = sum(x .^ 2);
t = max(1, floor(n / 4));
if total == 0
  t = 1;
  return
end
for lag = 1:floor(n / 4)
  if sum(x(1:n - lag) .* x(1 + lag:n)) / total < exp(-1)
    t = lag;
    return
  end
end
end
