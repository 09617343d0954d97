function c = specfold(a, b)
% SPECFOLD  Full linear convolution of two vectors, returned as a column.
%
% Where a, the longer, and b take more than 1e8 products (a trace of millions
% of samples and a two-way pulse of thousands) they are convolved block after
% block of output rows: one call of conv could then run for minutes or hours,
% and Octave acts on Ctrl-C only between statements.  Each block is conv's own
% sum over the rows it holds (conv2 of the rows' stretch of a, zero-padded, with
% b, the "valid" part), so the result is conv's bit for bit.  (A b longer than a
% would make each row cost all of b's products: conv takes such vectors whole.)
  a = a(:);
  b = b(:);
  na = numel(a);
  m = numel(b);
  if na * m <= 1e8 || m > na || m == 0
    c = conv(a, b);
    return;
  end
  rows = na + m - 1;
  block = max(1, floor(1e8 / m));
  c = zeros(rows, 1);
  if ~(isreal(a) && isreal(b))
    c = complex(c);
  end
  for first = 1:block:rows
    last = min(first + block - 1, rows);
    % Row r sums a(r - k + 1) * b(k) over k = 1 ... m.
    from = first - m + 1;
    stretch = [zeros(max(0, 1 - from), 1); a(max(from, 1):min(last, na)); zeros(max(0, last - na), 1)];
    c(first:last) = conv2(stretch, b, 'valid');
  end
end
