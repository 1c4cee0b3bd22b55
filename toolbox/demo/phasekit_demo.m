% phasekit demo: generates a Lorenz trajectory and summarises it.
%   octave-cli -q -f toolbox/demo/phasekit_demo.m
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'dist', 'octave'));

sigma = 10; rho = 28; beta = 8/3; h = 0.01; N = 10001;
T = convection_flow([1 1 1], h, N, sigma, rho, beta);
printf('Lorenz system (sigma = %g, rho = %g, beta = %.6g), RK4 step h = %g\n', ...
       sigma, rho, beta, h);
printf('trajectory: %d rows x %d columns (x, y, z), %g time units\n', ...
       rows(T), columns(T), (rows(T) - 1) * h);
printf('first row: % .17g % .17g % .17g\n', T(1, :));
printf('last row:  % .17g % .17g % .17g\n', T(end, :));
printf('x range: [%.6g, %.6g]\n', min(T(:, 1)), max(T(:, 1)));
exit(0);
