% HARD_SPRING_FLOW  Forced hardening Duffing trajectory by fixed-step RK4.
%   T = HARD_SPRING_FLOW(X0, H, N, DELTA, ALPHA, GAMMA, OMEGA) integrates
%   the periodically forced Duffing oscillator with a hardening spring
%       x'' + DELTA*x' + ALPHA*x + ALPHA*x^3 = GAMMA*cos(theta)
%   written as the autonomous flow
%       dx/dt = y
%       dy/dt = GAMMA*cos(theta) - ALPHA*x*(1 + x^2) - DELTA*y
%       dtheta/dt = OMEGA
%   from the initial state X0 with the classical RK4 method at the fixed
%   step H, and returns every state it passes through.
%
%   Arguments
%     X0     initial state (x, y, theta): displacement, velocity and forcing
%            phase in radians. The first three elements are used, in storage
%            order; X0 is not modified.
%     H      integration step, in units of time. Any sign; 0 repeats X0.
%     N      number of rows of T: the initial state and N-1 steps. Truncated
%            toward zero.
%     DELTA  damping (per unit time).
%     ALPHA  stiffness; it scales the linear and the cubic term alike.
%     GAMMA  forcing amplitude.
%     OMEGA  forcing frequency, in radians per unit time. OMEGA = 0 gives
%            the constant force GAMMA*cos(theta0).
%
%   Result
%     T      N-by-3 double matrix. Columns hold x, y and theta; row i+1 is
%            the state after i steps, at time i*H, and row 1 is X0. The phase
%            is not reduced modulo 2*pi: column 3 rises by about H*OMEGA per
%            row. N = 0 gives an empty 0-by-3 matrix.
%
%   Domain and errors
%     All seven arguments are needed. X0 must be a full double array of at
%     least three elements, of which the first three are read; the others
%     are non-empty full numeric arrays of any class, of which the first
%     element is read (complex arrays give their real parts). N must be
%     finite and within the 32-bit integer range, and at least 0 after
%     truncation. Outside this domain the call is refused with an error
%     whose identifier is phasekit:hard_spring_flow:REASON, REASON being
%     notEnoughInputs, notDouble, notNumeric, emptyInput, tooFewElements (X0
%     with fewer than three elements), notInteger (N not finite or beyond 32
%     bits) or outOfRange (N negative). The cosine is the C library's, so
%     trajectories from different mathematics libraries may part after many
%     steps.
%
%   Example
%     T = hard_spring_flow([1 0 0], 0.01, 50001, 0.1, 1, 12, 1);
%     plot(T(:,1), T(:,2))
%
%   See also DOUBLE_WELL_FLOW, CONVECTION_FLOW, SPIRAL_FLOW.
