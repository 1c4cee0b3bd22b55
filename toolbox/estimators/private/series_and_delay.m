function [x, tau, notes] = series_and_delay(x, caller, delay, notes)
% SERIES_AND_DELAY  The checked series and its embedding delay: DELAY when
%   the caller passed one, else ESTIMATE_DELAY's (delay 1, with a note in
%   NOTES, when the mutual information gives none).
if isempty(delay)
  x = series_argument(x, caller, 320, 'the delay is chosen from the mutual information of 32 bins');
  [tau, info] = estimate_delay(x);
  if isnan(tau)
    tau = 1;
    notes{end + 1} = ['no delay from the mutual information (' info.notes{1} '); delay 1 used'];
  end
else
  tau = count_option(delay, caller, 'Delay', 1);
  x = series_argument(x, caller, 1, '');
end
end
