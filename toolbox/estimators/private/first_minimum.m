function k = first_minimum(y)
% FIRST_MINIMUM  Index of the first local minimum of a curve: the first k
%   with y(k) < y(k-1) and y(k) <= y(k+1); empty when there is none.
y = y(:);
k = find(y(2:end - 1) < y(1:end - 2) & y(2:end - 1) <= y(3:end), 1) + 1;
end
