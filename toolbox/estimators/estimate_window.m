function [window, info] = estimate_window(x, varargin)
% ESTIMATE_WINDOW  C-C embedding window and delay of a reconstruction.
%   WINDOW = ESTIMATE_WINDOW(X) is the embedding window tau_w = (m-1)*tau,
%   in samples, of the C-C method (Kim, Eykholt & Salas 1999): the delay t
%   of the global minimum of the corrected statistic SCOR of WINDOW_SCAN.
%   [WINDOW, INFO] = ESTIMATE_WINDOW(X, NAME, VALUE, ...) takes options and
%   returns the curves, the C-C delay and the verdict.
%
%   Options (name, default)
%     'MaxDelay'  largest delay t scanned, in samples; default
%                 max(20, min(60, 10*tau)), tau from ESTIMATE_DELAY.
%     'Length'    samples used from the start of X (the cost of the C-C
%                 method grows as their square); default min(N, 5000).
%
%   The rule
%     The window is the t of the smallest SCOR(t); the delay is the first
%     local minimum of DSMEAN (the first t with DSMEAN(t) < DSMEAN(t-1) and
%     DSMEAN(t) <= DSMEAN(t+1)); the dimension is round(window/delay) + 1.
%     A minimum at t = MaxDelay may lie beyond the scan: INFO.converged is
%     then false with a note, as it is when DSMEAN has no local minimum
%     (INFO.delay NaN).
%
%   INFO fields
%     delays, Smean, dSmean, Scor   the curves of WINDOW_SCAN over t = 1..MaxDelay
%     delay        the C-C delay, in samples
%     zero_delay   the first zero crossing of SMEAN (NaN when none)
%     dimension    round(window/delay) + 1
%     length       samples used
%     converged, notes, rule
%
%   Errors
%     phasekit:estimate_window:REASON, REASON being notNumeric, notVector,
%     notFinite, constant, tooShort (with the number of samples needed),
%     badOption, unknownOption.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 20000, 10, 28, 8/3);
%     [window, info] = estimate_window(T(1:5:end, 1));
%
%   See also WINDOW_SCAN, ESTIMATE_DELAY, ESTIMATE_DIMENSION.
caller = 'estimate_window';
opts = parse_options(caller, struct('MaxDelay', [], 'Length', []), varargin);
if isempty(opts.MaxDelay)
  x = series_argument(x, caller, 320, 'the mutual information of 32 bins chooses the range of the scan');
  tau = estimate_delay(x);
  if isnan(tau)
    tau = 2;
  end
  largest = max(20, min(60, 10 * tau));
else
  largest = count_option(opts.MaxDelay, caller, 'MaxDelay', 3);
  x = series_argument(x, caller, 4 * largest, ...
                      sprintf('four samples for every delay up to MaxDelay = %d', largest));
end
if isempty(opts.Length)
  used = min(numel(x), 5000);
else
  used = min(numel(x), count_option(opts.Length, caller, 'Length', 4 * largest));
end
if used < 4 * largest
  error('phasekit:estimate_window:tooShort', ...
        'estimate_window: the series has %d samples; at least %d are needed (four for every delay up to %d).', ...
        numel(x), 4 * largest, largest);
end
xc = x(1:used);
[info.Smean, info.dSmean, info.Scor] = window_scan(xc, largest);
info.delays = (1:largest)';
info.length = used;
info.notes = {};
info.converged = true;
info.rule = 'window: smallest SCOR; delay: first local minimum of DSMEAN';
[~, window] = min(info.Scor);
if window == largest
  info.converged = false;
  info.notes{end + 1} = sprintf('the smallest SCOR is at the largest delay scanned, %d: raise MaxDelay', largest);
end
info.delay = first_minimum(info.dSmean);
if isempty(info.delay)
  info.delay = NaN;
  info.converged = false;
  info.notes{end + 1} = sprintf('DSMEAN has no local minimum up to delay %d: raise MaxDelay', largest);
end
zero = find(info.Smean(1:end - 1) .* info.Smean(2:end) <= 0, 1);
if isempty(zero)
  info.zero_delay = NaN;
elseif abs(info.Smean(zero + 1)) < abs(info.Smean(zero))
  info.zero_delay = zero + 1;
else
  info.zero_delay = zero;
end
info.dimension = round(window / info.delay) + 1;
end
