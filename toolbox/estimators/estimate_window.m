% ESTIMATE_WINDOW  C-C embedding window and delay of a reconstruction.
%   WINDOW = ESTIMATE_WINDOW(X) is the embedding window tau_w = (m-1)*tau,
%   in samples, of the C-C method (Kim, Eykholt & Salas 1999): the delay t
%   of the global minimum of the corrected statistic SCOR of WINDOW_SCAN.
%   [WINDOW, INFO] = ESTIMATE_WINDOW(X [, NAME, VALUE]) takes options and
%   returns the curves, the C-C delay and the verdict.
%
%   ESTIMATE_WINDOW(..., 'Progress', true) prints a line in the command
%   window for each stage of the work: its name as it begins and its time as
%   it ends; a stage of more than two seconds adds its percentage every
%   three seconds, as in "correlation_dimension: pair counts, 10 dimensions
%   x 41 radii ... 12% 40% 71% 9.2 s". A text in place of true begins each
%   line in place of the name. The results are the same; default false
%   (nothing printed).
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
%     The C-C statistics are read only where the mutual information of
%     ESTIMATE_DELAY shows a delay structure: where its samples look
%     independent (white noise; code independent), where its information
%     has no minimum above the noise floor (a map, a linear process such as
%     AR(1); noMinimum), where it drifts (nonStationary) and on a straight
%     line (trivial), the window is given with INFO.converged false and a
%     note: a smallest SCOR there is no window. For a map take delay 1 and
%     the dimension of ESTIMATE_DIMENSION.
%
%   What INFO.converged shows
%     That the smallest SCOR lies inside the scan, DSMEAN has a minimum and
%     the mutual information has one too. It does not show that the series
%     is deterministic.
%
%   INFO fields
%     delays, Smean, dSmean, Scor   the curves of WINDOW_SCAN over t = 1..MaxDelay
%     delay        the C-C delay, in samples
%     zero_delay   the first zero crossing of SMEAN (NaN when none)
%     dimension    round(window/delay) + 1
%     length       samples used
%     converged, notes, note_codes (a code for each note), rule
%
%   Errors
%     phasekit:estimate_window:REASON, REASON being notNumeric, notVector,
%     notFinite, constant, tooShort (with the number of samples needed),
%     badOption, unknownOption,
%     notEnoughInputs (the call form), tooManyOutputs.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 20000, 10, 28, 8/3);
%     [window, info] = estimate_window(T(1:5:end, 1));
%
%   See also WINDOW_SCAN, ESTIMATE_DELAY, ESTIMATE_DIMENSION.
