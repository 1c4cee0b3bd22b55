% CONVECTION_FLOW  Lorenz trajectory by fixed-step fourth-order Runge-Kutta.
%   T = CONVECTION_FLOW(X0, H, N, SIGMA, RHO, BETA) integrates the Lorenz
%   system
%       dx/dt = SIGMA*(y - x)
%       dy/dt = x*(RHO - z) - y
%       dz/dt = x*y - BETA*z
%   from the initial state X0 with the classical RK4 method at the fixed
%   step H and returns every state it passes through.
%
%   Arguments
%     X0     initial state (x, y, z). The first three elements are used, in
%            storage order, so a row and a column vector read alike; X0 is
%            not modified.
%     H      integration step, in units of time. Any sign; 0 repeats X0.
%     N      number of rows of T: the initial state and N-1 steps. Truncated
%            toward zero (10.9 gives 10 rows).
%     SIGMA, RHO, BETA
%            the Lorenz parameters (dimensionless). The classical chaotic
%            values are 10, 28 and 8/3.
%
%   Result
%     T      N-by-3 double matrix. Columns hold x, y and z; row i+1 is the
%            state after i steps, at time i*H, and row 1 is X0. N = 0 gives
%            an empty 0-by-3 matrix.
%
%   Domain and errors
%     All six arguments are needed. X0 must be a full double array of at
%     least three elements, of which the first three are read; the others
%     are non-empty full numeric arrays of any class, of which the first
%     element is read (complex arrays give their real parts). N must be
%     finite and within the 32-bit integer range, and at least 0 after
%     truncation. Outside this domain the call is refused with an error
%     whose identifier is phasekit:convection_flow:REASON, REASON being
%     notEnoughInputs, notDouble, notNumeric, emptyInput, tooFewElements (X0
%     with fewer than three elements), notInteger (N not finite or beyond 32
%     bits) or outOfRange (N negative). A step too large for the flow lets
%     the orbit escape; the infinities and NaN that follow are returned, not
%     refused.
%
%   Every sum is rounded in a fixed order, so T is the same to the last bit
%   on every build.
%
%   Example
%     T = convection_flow([1 1 1], 0.01, 10001, 10, 28, 8/3);
%     plot3(T(:,1), T(:,2), T(:,3))
%
%   See also DUAL_CONVECTION_FLOW, SPIRAL_FLOW, DOUBLE_WELL_FLOW,
%   HARD_SPRING_FLOW, LAG_INFORMATION, WINDOW_SCAN.
