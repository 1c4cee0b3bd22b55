function same = same_bits(a, b)
% True when two double arrays have the same size and the same bits in
% every element (so NaN equals NaN and -0 differs from 0).
  same = isequal(size(a), size(b)) && isa(a, 'double') && isa(b, 'double') && ...
         isreal(a) && isreal(b) && isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64'));
end
