% SPIRAL_FLOW  Rossler trajectory by fixed-step fourth-order Runge-Kutta.
%   T = SPIRAL_FLOW(X0, H, N, A, B, C) integrates the Rossler system
%       dx/dt = -(y + z)
%       dy/dt = x + A*y
%       dz/dt = B + z*(x - C)
%   from the initial state X0 with the classical RK4 method at the fixed
%   step H and returns every state it passes through.
%
%   Arguments
%     X0     initial state (x, y, z). The first three elements are used, in
%            storage order, so a row and a column vector read alike; X0 is
%            not modified.
%     H      integration step, in units of time. Any sign; 0 repeats X0.
%     N      number of rows of T: the initial state and N-1 steps. Truncated
%            toward zero.
%     A, B, C
%            the Rossler parameters (dimensionless). The classical chaotic
%            values are 0.2, 0.2 and 5.7.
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
%     whose identifier is phasekit:spiral_flow:REASON, REASON being
%     notEnoughInputs, notDouble, emptyInput, tooFewElements (X0 with fewer
%     than three elements), notInteger (N not finite or beyond 32 bits) or
%     outOfRange (N negative). Unlike the Lorenz and Chen flows the Rossler
%     flow does not vanish at the origin, so a trajectory started there
%     moves.
%
%   Example
%     T = spiral_flow([1 1 0], 0.05, 8001, 0.2, 0.2, 5.7);
%     plot(T(:,1), T(:,2))
%
%   See also CONVECTION_FLOW, DUAL_CONVECTION_FLOW, DOUBLE_WELL_FLOW,
%   HARD_SPRING_FLOW.
