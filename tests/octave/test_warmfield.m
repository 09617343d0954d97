function test_warmfield()
% warmfield in Octave: values against an independent relaxation, refusals, shapes.
  m = default_medium();

  % One sweep on 3x3x3: the centre equals 1.86 Q / (wb cb + 2 kappa (ax + ay + az)).
  p = zeros(3, 3, 3); p(2, 2, 2) = 3 + 4i;
  T = warmfield(p, m, 1e-3, 2e-3, 3e-3, 1);
  Q = 25 * m.attenuationdBcmMHz / (m.density * m.soundspeed);
  want = 1.86 * Q / (m.bloodperfusion * m.specificheatofblood + ...
                     2 * m.thermalconductivity * (1 / 1e-6 + 1 / 4e-6 + 1 / 9e-6));
  assert(T(2, 2, 2), want, 1e-15 * want);
  T(2, 2, 2) = 0;
  assert(all(T(:) == 0));

  % A random field over many sweeps equals a few-line SOR written here.
  rand('seed', 3); randn('seed', 3);
  p = 1e5 * (randn(6, 5, 7) + 1i * randn(6, 5, 7));
  h = [2e-4, 3e-4, 2.5e-4];
  T = warmfield(p, m, h(1), h(2), h(3), 30);
  assert(size(T), [6, 5, 7]);
  assert(isreal(T) && isa(T, 'double'));
  R = zeros(size(p));
  q = abs(p).^2 * m.attenuationdBcmMHz / (m.density * m.soundspeed);
  k = m.thermalconductivity;
  den = m.bloodperfusion * m.specificheatofblood + 2 * k * sum(1 ./ h.^2);
  for s = 1:30
    for c = 2:6
      for b = 2:4
        for a = 2:5
          lap = (R(a+1,b,c) + R(a-1,b,c)) / h(1)^2 + (R(a,b+1,c) + R(a,b-1,c)) / h(2)^2 ...
              + (R(a,b,c+1) + R(a,b,c-1)) / h(3)^2;
          R(a,b,c) = (1 - 1.86) * R(a,b,c) + 1.86 * (k * lap + q(a,b,c)) / den;
        end
      end
    end
  end
  assert(T, R, 1e-12 * max(abs(R(:))));
  assert(all(T([1 end], :, :)(:) == 0) && all(T(:, [1 end], :)(:) == 0) && all(T(:, :, [1 end])(:) == 0));

  % Real input is taken with zero imaginary part.
  assert(warmfield(real(p), m, h(1), h(2), h(3), 5), warmfield(complex(real(p), 0 * p), m, h(1), h(2), h(3), 5));

  % A dimension below 3 leaves no interior point.
  assert(warmfield(ones(2, 4, 5) * 1e6, m, 1, 1, 1, 4), zeros(2, 4, 5));

  % Logical and other numeric classes read as their doubles, as every plug-in reads one number.
  want = warmfield(p, m, 1, 1, 2, 3);
  assert(isequal(warmfield(p, m, true, true, int8(2), single(3)), want));
  assert(isequal(warmfield(p, m, 1, 1, 2, uint16(3)), want));
  expect_error(@() assign1(@() warmfield(p, m, false, 1, 1, 1)), 'dx must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 1, false)), 'Number of iterations must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, 1, logical([]), 1, 1)), 'dy must not be empty.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, sparse(1), 1)), 'dz must be a number.');

  % Refusals, in the order they are checked.
  p = zeros(3, 3, 3);
  expect_error(@() warmfield(p, m, 1, 1, 1, 1), 'This function requires exactly one output parameter.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 1)), ...
               'This function requires exactly 6 arguments. See the documentation for details.');
  expect_error(@() assign1(@() warmfield(zeros(3, 3), m, 1, 1, 1, 1)), 'Input pressure must have three dimensions.');
  expect_error(@() assign1(@() warmfield(int8(p), m, 1, 1, 1, 1)), 'Input pressure must be a double or single array (real or complex).');
  expect_error(@() assign1(@() warmfield(p, 5, 1, 1, 1, 1)), 'Medium must be a MATLAB structure.');
  expect_error(@() assign1(@() warmfield(p, rmfield(m, 'soundspeed'), 1, 1, 1, 1)), ...
               'Medium object is not structured correctly. Please see the documentation for the correct structure.');
  expect_error(@() assign1(@() warmfield(p, rmfield(m, 'powerlawexponent'), 1, 1, 1, 1)), ...
               'Medium object is not structured correctly. Please see the documentation for the correct structure.');
  expect_error(@() assign1(@() warmfield(p, repmat(m, 0, 1), 1, 1, 1, 1)), ...
               'Medium object is not structured correctly. Please see the documentation for the correct structure.');
  bad = m; bad.density = 'heavy';
  expect_error(@() assign1(@() warmfield(p, bad, 1, 1, 1, 1)), 'Medium field "density" must hold a numeric value.');
  expect_error(@() assign1(@() warmfield(p, m, 'a', 1, 1, 1)), 'dx must be numeric.');
  expect_error(@() assign1(@() warmfield(p, m, 0, 1, 1, 1)), 'dx must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, [], 1, 1, 1)), 'dx must not be empty.');
  expect_error(@() assign1(@() warmfield(p, m, NaN, 1, 1, 1)), 'dx must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, 1, -2, 1, 1)), 'dy must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, {}, 1)), 'dz must be numeric.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 0, 1)), 'dz must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 1, 'x')), 'Number of iterations must be numeric.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 1, 0.9)), 'Number of iterations must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 1, 2^31)), 'Number of iterations is too large: it must be less than 2147483648.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 1, -Inf)), 'Number of iterations must be positive and non-zero.');
  expect_error(@() assign1(@() warmfield(p, m, 1, 1, 1, NaN)), 'Number of iterations must be positive and non-zero.');
  % The field's values are scanned once the scalar arguments have passed.
  nanp = p;  nanp(2, 2, 2) = NaN;
  expect_error(@() assign1(@() warmfield(nanp, 5, 1, 1, 1, 1)), 'Medium must be a MATLAB structure.');
  expect_error(@() assign1(@() warmfield(nanp, m, 1, 1, 1, 1)), 'Input pressure must hold finite numbers.');
  expect_error(@() assign1(@() warmfield(complex(p, Inf), m, 1, 1, 1, 1)), 'Input pressure must hold finite numbers.');
  % Finite extremes that overflow on the way are refused after the sweeps.
  overflow = ['The temperature rise is not a finite number at every point: the input pressure, ' ...
              'the medium values or the spacings are too large or too small.'];
  big = p;  big(2, 2, 2) = 1e200;
  expect_error(@() assign1(@() warmfield(big, m, 1, 1, 1, 1)), overflow);
  expect_error(@() assign1(@() warmfield(p + 1, m, 1e-160, 1, 1, 1)), overflow);
end

function assign1(f)
  x = f(); %#ok<NASGU>
end
