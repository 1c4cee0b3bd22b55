function [m, info] = estimate_dimension(x, tau, varargin)
% ESTIMATE_DIMENSION  Embedding dimension where false neighbours level off.
%   M = ESTIMATE_DIMENSION(X, TAU) is the smallest embedding dimension
%   that unfolds the attractor of the series X with delay TAU (samples),
%   read from the ratio E1(d) = E(d+1)/E(d) of FALSE_NEIGHBOUR_SCAN (Cao
%   1997): E1 rises towards 1 while the reconstruction still folds and
%   levels off once it is unfolded. E2(d), the same ratio of the distance
%   in the new coordinate alone, stays near 1 for every d only for random
%   data.
%   [M, INFO] = ESTIMATE_DIMENSION(X, TAU, NAME, VALUE, ...) takes options
%   and returns the curves and the verdict.
%
%   Options (name, default)
%     'MaxDimension'  largest d examined; default 10.
%     'Theiler'       Theiler window, in samples: neighbours closer in time
%                     are not taken; default the autocorrelation time (the
%                     first lag at which the autocorrelation falls below 1/e).
%     'Threshold'     E1 level that counts as levelled off; default 0.8.
%     'Tolerance'     how far E1 may move after levelling off; default 0.2.
%
%   The rule
%     M is the smallest d with E1(d) >= Threshold and
%     |E1(d') - E1(d)| <= Tolerance for every d' > d. Random data are
%     recognised first: when every E2(d) lies within 0.1 of 1, M is NaN
%     with the note "looks random". When E1 never levels off, M is NaN
%     with a note (raise MaxDimension, or the series is noise).
%
%   INFO fields
%     dimensions, E1, E2   the curves, d = 1..MaxDimension
%     theiler              the Theiler window used
%     converged, notes, rule
%
%   Errors
%     phasekit:estimate_dimension:REASON, REASON being notNumeric,
%     notVector, notFinite, constant, tooShort (with the number of samples
%     needed), badDelay, badOption, unknownOption, missingPlugin.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 50000, 10, 28, 8/3);
%     [m, info] = estimate_dimension(T(1:5:end, 1), 3)
%
%   See also FALSE_NEIGHBOUR_SCAN, ESTIMATE_DELAY, CORRELATION_DIMENSION.
caller = 'estimate_dimension';
if nargin < 2
  error('phasekit:estimate_dimension:badDelay', ...
        'estimate_dimension: pass the delay TAU in samples, e.g. estimate_dimension(x, estimate_delay(x)).');
end
opts = parse_options(caller, struct('MaxDimension', 10, 'Theiler', [], 'Threshold', 0.8, ...
                                    'Tolerance', 0.2), varargin);
if ~(isnumeric(tau) && isscalar(tau) && isreal(tau)) || ~isfinite(tau) || tau < 1 || tau ~= round(tau)
  error('phasekit:estimate_dimension:badDelay', ...
        'estimate_dimension: the delay TAU must be a whole number of samples, at least 1.');
end
tau = double(tau);
largest = count_option(opts.MaxDimension, caller, 'MaxDimension', 2);
x = series_argument(x, caller, 1, '');
if isempty(opts.Theiler)
  w = autocorrelation_time(x);
else
  w = count_option(opts.Theiler, caller, 'Theiler', 1);
end
needed = (largest + 1) * tau + 2 * w + 100;
x = series_argument(x, caller, needed, sprintf(['100 points with neighbours outside the ' ...
                    'Theiler window %d in dimension %d at delay %d'], w, largest + 1, tau));
require_plugin('false_neighbour_scan', caller);
[E1, E2] = false_neighbour_scan(x, tau, largest, w);
info.dimensions = (1:largest)';
info.E1 = E1;
info.E2 = E2;
info.theiler = w;
info.threshold = opts.Threshold;
info.tolerance = opts.Tolerance;
info.rule = sprintf(['smallest d with E1(d) >= %g that stays within %g of E1(d) at every ' ...
                     'higher d'], opts.Threshold, opts.Tolerance);
info.notes = {};
info.converged = false;
m = NaN;
if all(abs(E2 - 1) <= 0.1)
  info.notes{end + 1} = ['looks random: E2 stays within 0.1 of 1 at every d, so ' ...
                         'no dimension unfolds a deterministic attractor'];
  return
end
for d = 1:largest
  later = E1(d + 1:end);
  if E1(d) >= opts.Threshold && all(abs(later - E1(d)) <= opts.Tolerance)
    m = d;
    break
  end
end
if isnan(m)
  info.notes{end + 1} = sprintf(['E1 does not level off up to d = %d: raise MaxDimension, ' ...
                                 'or the series is dominated by noise'], largest);
  return
end
if m == largest
  info.notes{end + 1} = 'E1 levels off only at the largest dimension examined: raise MaxDimension to confirm';
  return
end
info.converged = true;
end
