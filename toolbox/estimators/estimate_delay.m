function [tau, info] = estimate_delay(x, varargin)
% ESTIMATE_DELAY  Embedding delay from the first minimum of mutual information.
%   TAU = ESTIMATE_DELAY(X) is the lag, in samples, of the first local
%   minimum of the average mutual information I(lag) between X(i) and
%   X(i+lag) (Fraser & Swinney 1986), computed by LAG_INFORMATION.
%   [TAU, INFO] = ESTIMATE_DELAY(X, NAME, VALUE, ...) takes options and
%   returns the curve and the verdict.
%
%   Options (name, default)
%     'Method'   'information' (default): the first minimum of I;
%                'cc': the C-C delay, the first local minimum of the mean
%                spread DSMEAN of WINDOW_SCAN (see ESTIMATE_WINDOW).
%     'MaxLag'   largest lag examined, in samples; default min(100, floor(N/4))
%                (Method 'cc': the largest delay scanned, see ESTIMATE_WINDOW).
%     'Bins'     histogram bins of the mutual information; default 32. The
%                series needs ten samples a bin (320 by default).
%
%   The rule
%     TAU is the first lag k with I(k) < I(k-1) and I(k) <= I(k+1). When I
%     has no minimum up to MaxLag, TAU is the first lag at which I falls
%     below I(0)/e, and INFO.converged is false with a note; when it does
%     not fall that far either, TAU is NaN.
%
%   INFO fields
%     lags, information   the curve: lags 0..MaxLag and I in bits
%     rule                the rule by which TAU was chosen, in words
%     converged           true when TAU is a minimum of the curve
%     notes               cell array of remarks on the result
%     (Method 'cc': the fields of ESTIMATE_WINDOW's INFO instead)
%
%   Errors
%     phasekit:estimate_delay:REASON, REASON being notNumeric, notVector,
%     notFinite (the message names the first such sample), constant,
%     tooShort (the message says how many samples are needed), badOption,
%     unknownOption.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 50000, 10, 28, 8/3);
%     [tau, info] = estimate_delay(T(1:5:end, 1))
%
%   See also LAG_INFORMATION, ESTIMATE_WINDOW, ESTIMATE_DIMENSION.
caller = 'estimate_delay';
opts = parse_options(caller, struct('Method', 'information', 'MaxLag', [], 'Bins', 32), varargin);
if ~ischar(opts.Method) || ~any(strcmpi(opts.Method, {'information', 'cc'}))
  error('phasekit:estimate_delay:badOption', ...
        'estimate_delay: ''Method'' is ''information'' or ''cc''.');
end
if strcmpi(opts.Method, 'cc')
  window_options = {};
  if ~isempty(opts.MaxLag)
    window_options = {'MaxDelay', opts.MaxLag};
  end
  try
    [~, info] = estimate_window(x, window_options{:});
  catch err
    error(strrep(err.identifier, 'estimate_window', caller), '%s', ...
          strrep(err.message, 'estimate_window', caller));
  end
  tau = info.delay;
  return
end
bins = count_option(opts.Bins, caller, 'Bins', 2);
if isempty(opts.MaxLag)
  x = series_argument(x, caller, 10 * bins, sprintf('ten for each of the %d bins', bins));
  largest = min(100, floor(numel(x) / 4));
else
  largest = count_option(opts.MaxLag, caller, 'MaxLag', 2);
  x = series_argument(x, caller, max(10 * bins, 4 * largest), ...
                      sprintf('ten for each of the %d bins and four for every lag up to MaxLag = %d', ...
                              bins, largest));
end
info.lags = (0:largest)';
info.information = lag_information(x, largest, bins);
info.bins = bins;
info.notes = {};
k = first_minimum(info.information);
if ~isempty(k)
  tau = info.lags(k);
  info.rule = 'first local minimum of the mutual information';
  info.converged = true;
  return
end
info.converged = false;
k = find(info.information < info.information(1) / exp(1), 1);
if isempty(k)
  tau = NaN;
  info.rule = 'none: the mutual information has no minimum and does not fall below I(0)/e';
  info.notes{end + 1} = sprintf(['the mutual information has no minimum up to lag %d and ' ...
                                 'stays above I(0)/e: raise MaxLag or pass the delay yourself'], largest);
else
  tau = info.lags(k);
  info.rule = 'first lag at which the mutual information falls below I(0)/e';
  info.notes{end + 1} = sprintf(['the mutual information has no minimum up to lag %d; ' ...
                                 'the delay is where it falls below I(0)/e'], largest);
end
end
