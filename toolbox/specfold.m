function c = specfold(a, b)
% SPECFOLD  Full linear convolution of two vectors, returned as a column.
  c = conv(a(:), b(:));
end
