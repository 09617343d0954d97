function c = specfold(a, b)
% SPECFOLD  Full linear convolution of two vectors, returned as a column.
%
% Vectors whose direct convolution takes more than 1e9 products (a trace
% of millions of samples and a two-way pulse of thousands) are convolved by
% transforms, block after block of the longer one (overlap-add): conv would take
% minutes to hours there, and Octave acts on Ctrl-C only between statements,
% while each block's statements take a fraction of a second.  The result then
% differs from conv's by rounding, some 1e-16 of the largest terms.
  a = a(:);
  b = b(:);
  if numel(a) * numel(b) <= 1e9 || isempty(a) || isempty(b)
    c = conv(a, b);
    return;
  end
  if numel(b) > numel(a)
    [a, b] = deal(b, a);
  end
  m = numel(b);
  block = max(m, 2^18);
  n = 2^nextpow2(block + m - 1);
  spectrum = fft(b, n);
  real_result = isreal(a) && isreal(b);
  c = zeros(numel(a) + m - 1, 1);
  if ~real_result
    c = complex(c);
  end
  for first = 1:block:numel(a)
    last = min(first + block - 1, numel(a));
    part = ifft(fft(a(first:last), n) .* spectrum);
    if real_result
      part = real(part);
    end
    count = last - first + m;
    c(first:first + count - 1) += part(1:count);
  end
end
