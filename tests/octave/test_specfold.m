function test_specfold()
% The toolbox's specfold: the full linear convolution as a column.  Short
% vectors are conv's bit for bit; vectors of more than 1e9 products go by
% blocks of transforms (so that Ctrl-C acts between them), within the rounding
% bound of a transform convolution, |c - conv| <= 10 eps log2(n) |a|_2 |b|_2 for
% transforms of n points, real for real inputs.
  rand('seed', 3);
  short = {rand(1, 7), rand(5, 1); rand(300, 1), rand(1, 40); rand(3, 1) + 1i * rand(3, 1), rand(2, 1)};
  for k = 1:rows(short)
    [a, b] = short{k, :};
    c = specfold(a, b);
    assert(isequal(c, conv(a(:), b(:))), 'short case %d differs from conv', k);
    assert(columns(c) == 1);
  end
  long = {rand(2e6, 1) - 0.5, rand(600, 1) - 0.5; ...
          rand(600, 1) - 0.5, rand(1, 2e6) - 0.5; ...
          rand(3e5, 1) - 0.5, rand(5000, 1) - 0.5 + 1i * (rand(5000, 1) - 0.5)};
  for k = 1:rows(long)
    [a, b] = long{k, :};
    c = specfold(a, b);
    want = conv(a(:), b(:));
    m = min(numel(a), numel(b));
    n = 2^nextpow2(max(m, 2^18) + m - 1);
    bound = 10 * eps * log2(n) * norm(a) * norm(b);
    assert(isequal(size(c), size(want)), 'long case %d: size %s', k, mat2str(size(c)));
    assert(isreal(c) == (isreal(a) && isreal(b)), 'long case %d: complexity', k);
    assert(max(abs(c - want)) <= bound, 'long case %d: differs by %g, bound %g', k, max(abs(c - want)), bound);
  end
end
