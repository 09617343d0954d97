function test_specfold()
% The toolbox's specfold: the full linear convolution as a column, conv's bit
% for bit, also for vectors of more than 1e8 products, which it takes block by
% block of output rows (so that Ctrl-C acts between them) where the first is the
% longer: real and complex, blocks that end inside and past the first vector,
% and the second the longer.
  rand('seed', 3);
  cases = {rand(1, 7), rand(5, 1); rand(300, 1), rand(1, 40); rand(3, 1) + 1i * rand(3, 1), rand(2, 1); ...
           rand(4e5, 1) - 0.5, rand(600, 1) - 0.5; ...
           rand(700, 1) - 0.5, rand(1, 3e5) - 0.5; ...
           rand(2e5, 1) - 0.5, rand(1500, 1) - 0.5 + 1i * (rand(1500, 1) - 0.5); ...
           [zeros(5e4, 1); rand(2e5, 1) - 0.5; zeros(5e4, 1)], rand(2000, 1) - 0.5};
  for k = 1:rows(cases)
    [a, b] = cases{k, :};
    c = specfold(a, b);
    want = conv(a(:), b(:));
    assert(isequal(size(c), size(want)), 'case %d: size %s', k, mat2str(size(c)));
    assert(isreal(c) == isreal(want), 'case %d: complexity', k);
    assert(isequal(num2hex([real(c); imag(c)]), num2hex([real(want); imag(want)])), 'case %d differs from conv', k);
  end
end
