% DUAL_CONVECTION_FLOW  Chen trajectory by fixed-step fourth-order Runge-Kutta.
%   T = DUAL_CONVECTION_FLOW(X0, H, N, A, B, C) integrates the Chen system
%       dx/dt = A*(y - x)
%       dy/dt = (C - A)*x - x*z + C*y
%       dz/dt = x*y - B*z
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
%            the Chen parameters (dimensionless). The classical chaotic
%            values are 35, 3 and 28.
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
%     whose identifier is phasekit:dual_convection_flow:REASON, REASON being
%     notEnoughInputs, notDouble, notNumeric, emptyInput, tooFewElements (X0
%     with fewer than three elements), notInteger (N not finite or beyond 32
%     bits) or outOfRange (N negative). The Chen flow is stiffer than the
%     Lorenz flow: a step much above 0.005 lets the orbit escape, and the
%     infinities and NaN that follow are returned, not refused.
%
%   Example
%     T = dual_convection_flow([-10 0 37], 0.002, 20001, 35, 3, 28);
%     plot(T(:,1), T(:,3))
%
%   See also CONVECTION_FLOW, SPIRAL_FLOW, DOUBLE_WELL_FLOW, HARD_SPRING_FLOW.
