% PHASEKIT  Analysis of chaotic time series: the index of the toolbox's calls.
% Version 0.1.0
%
% Trajectories of chaotic flows (fixed-step fourth-order Runge-Kutta)
%   convection_flow      - Lorenz trajectory.
%   dual_convection_flow - Chen trajectory.
%   spiral_flow          - Rossler trajectory.
%   double_well_flow     - Forced double-well Duffing trajectory.
%   hard_spring_flow     - Forced hardening Duffing trajectory.
%
% Delay and embedding window of a reconstruction
%   lag_information      - Average mutual information, in bits, against lag.
%   window_scan          - C-C method over delays 1..T: delay and embedding window.
%   s_stat               - C-C statistic S(m, N, r, t).
%   s_stat_lagged        - C-C statistic with its own embedding delay.
%   false_neighbour_scan - False nearest neighbours (averaged): the embedding dimension.
%
% Invariants
%   pair_count_grid      - Correlation integrals C(m, r) over dimensions and radii.
%   divergence_entropy   - Maximum-likelihood Kolmogorov entropy.
%   lyapunov_divergence  - Mean log divergence: the largest Lyapunov exponent.
%
% Estimators: a number from each curve, with its rule, spread and verdict
%   estimate_delay        - Delay from the first minimum of the mutual information.
%   estimate_window       - C-C embedding window and delay.
%   estimate_dimension    - Embedding dimension where the false neighbours level off.
%   correlation_dimension - Correlation dimension from a plateau of the local slopes.
%   kolmogorov_entropy    - Kolmogorov entropy per dimension, with its convergence.
%   lyapunov_exponent     - Largest Lyapunov exponent from the mean log divergence.
%
% Chaos, or linear noise? Surrogate data
%   surrogates              - Surrogate series: shuffle, phase, AAFT, IAAFT.
%   time_reversal_asymmetry - Asymmetry of the series under reversal of time.
%   prediction_error        - Error of the nearest-neighbour prediction.
%   correlation_sum_at      - Correlation sum at one radius.
%   surrogate_rank_test     - Rank test of a statistic against its surrogates.
%   nonlinearity_test       - Surrogate-data test of nonlinear determinism.
%
% Many series: the plug-ins are reentrant and keep no state (no persistent
% or global variable, no cache, inputs never written), so one call per
% series may run in worker processes, e.g. parfor in MATLAB or, in Octave,
%   pkg load parallel
%   I = parcellfun(nproc, @(x) lag_information(x, 100, 32), series, ...
%                  'UniformOutput', false);
% and each result has the bits of the serial loop. A call itself runs on
% one thread.
%
% Every call refuses arguments it cannot use with an error whose identifier
% is phasekit:<function>:<reason>; help NAME describes each call's domain.
% In Octave, Ctrl-C ends a long call at once and the session goes on; the
% MATLAB plug-ins run each call to its end.
