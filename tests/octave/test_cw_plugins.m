function test_cw_plugins()
% floatwave, lanewave and taperwave in Octave: fields against independent integrals,
% shapes, superposition and refusals.
  c = 1500; rho = 1000; f0 = 1e6; k = 2 * pi * f0 / c;
  m = default_medium(); m.soundspeed = c; m.density = rho; m.attenuationdBcmMHz = 0;

  % One rectangle against a brute-force Rayleigh integral p = (i k rho c / 2 pi) int exp(-ikR)/R dS.
  w = 3e-3; h = 5e-3;
  el = struct('shape', 'rect', 'width', w, 'height', h, 'center', [0 0 0], 'euler', [0 0 0]);
  pts = [0 0 2e-3; 1e-3 0.5e-3 6e-3; 1.5e-3 2.5e-3 10e-3; -4e-3 3e-3 15e-3; 2e-3 -1e-3 30e-3];
  [xg, wx] = gauss_rule(200, -w / 2, w / 2);
  [yg, wy] = gauss_rule(200, -h / 2, h / 2);
  [X, Y] = ndgrid(xg, yg);  W = wx * wy';
  want = zeros(rows(pts), 1);
  for i = 1:rows(pts)
    R = sqrt((pts(i, 1) - X).^2 + (pts(i, 2) - Y).^2 + pts(i, 3)^2);
    want(i) = 1i * k * rho * c / (2 * pi) * sum(sum(W .* exp(-1i * k * R) ./ R));
  end
  grid = struct('coordinates', pts);
  pf = floatwave(el, grid, m, 8, f0);
  pl = lanewave(el, grid, m, 8, f0);
  assert(size(pf), [rows(pts), 1]);
  assert(iscomplex(pf));
  assert(max(abs(pf - want)) < 2e-5 * rho * c);
  assert(max(abs(pl - want)) < 1e-4 * rho * c);

  % Two elements superpose; amplitude and phase weight each one.
  el2 = el; el2.center = [4e-3 0 0]; el2.euler = [0.1 0 0];
  both = [el, el2];
  [both.amplitude] = deal(2, 0.5);  [both.phase] = deal(0.3, -1);
  sum_one = 2 * exp(0.3i) * floatwave(el, grid, m, 8, f0) + 0.5 * exp(-1i) * floatwave(el2, grid, m, 8, f0);
  assert(floatwave(both, grid, m, 8, f0), sum_one, 1e-9 * max(abs(sum_one)));

  % An empty array gives zeros of the grid's shape (Octave hands an all-zero complex
  % result back as real).
  z = floatwave(el([]), grid, m, 8, f0);
  assert(size(z), [rows(pts), 1]);
  assert(all(z == 0));

  % A lattice gives nx x ny x nz, x fastest.
  lat = struct('xmin', -2e-3, 'xmax', 2e-3, 'ymin', 0, 'ymax', 1e-3, 'zmin', 5e-3, 'zmax', 7e-3, 'delta', [1e-3 1e-3 1e-3]);
  P = lanewave(el, lat, m, 6, f0);
  assert(size(P), [5 2 3]);
  assert(P(4, 2, 3), lanewave(el, struct('coordinates', [1e-3 1e-3 7e-3]), m, 6, f0), 1e-9 * abs(P(4, 2, 3)));
  % A step of 0 along z from 5 to 7 mm would answer the one plane z = 5 mm: refused.
  % On a single plane (zmin = zmax) the step of 0 is valid.
  flat = lat;  flat.delta = [1e-3 1e-3 0];
  expect_error(@() take(@() lanewave(el, flat, m, 6, f0)), 'deltaz must be greater than 0 when zmax is greater than zmin.');
  flat.zmax = flat.zmin;
  assert(isequal(lanewave(el, flat, m, 6, f0), P(:, :, 1)));

  % taperwave, uniform weighting: on-axis piston field as the rule is refined.
  a = 5e-3; z = 30e-3;
  disc = struct('shape', 'circ', 'radius', a, 'center', [0 0 0], 'euler', [0 0 0]);
  exact = rho * c * (exp(-1i * k * z) - exp(-1i * k * sqrt(z^2 + a^2)));
  err = arrayfun(@(n) abs(taperwave(disc, struct('coordinates', [0 0 z]), m, n, f0, 0) - exact), [10 20 40 80]);
  assert(all(diff(err) < 0) && err(end) < 1e-3 * abs(exact));

  % The display flag: 0 is silent; any other value warns, and in taperwave also reports
  % each element and calls yieldtick (on the path from the toolbox).
  lastwarn('');
  x = floatwave(el, grid, m, 8, f0, 0); %#ok<NASGU>
  assert(isempty(lastwarn()));
  out = evalc('x = taperwave([disc, disc], grid, m, 8, f0, 0, NaN);');
  assert(strcmp(lastwarn(), sprintf('The use of the display flag was deprecated.\n')));
  assert(!isempty(strfind(out, sprintf('Transducer 1 of 2 done\nTransducer 2 of 2 done\n'))));

  % Refusals.
  expect_error(@() floatwave(el, grid, m, 8, f0), 'This function requires exactly one output parameter.');
  expect_error(@() take(@() floatwave(el, grid, m, 8)), ...
               'This function requires at least 5 and no more than 6 arguments. See the documentation for details.');
  expect_error(@() take(@() taperwave(disc, grid, m, 8, f0)), ...
               'This function requires at least 6 and no more than 7 arguments. See the documentation for details.');
  expect_error(@() take(@() lanewave(1, grid, m, 8, f0)), 'Transducer array must be a MATLAB structure.');
  expect_error(@() take(@() lanewave(el, 1, m, 8, f0)), 'Coordinate grid must be a MATLAB structure.');
  expect_error(@() take(@() lanewave(el, grid, 1, 8, f0)), 'Medium must be a MATLAB structure.');
  expect_error(@() take(@() lanewave(el, grid, m, '8', f0)), 'ndiv must be an integer.');
  expect_error(@() take(@() lanewave(el, grid, m, 8, f0 + 1i)), 'Frequency must a real number.');
  expect_error(@() take(@() taperwave(disc, grid, m, 8, 'f', 0)), 'Frequency must be a real number.');
  expect_error(@() take(@() taperwave(disc, grid, m, 8, f0, 5)), ...
               'Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.');
  expect_error(@() take(@() taperwave(disc, grid, m, 8, f0, NaN)), ...
               'Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.');
  % The selector is a whole number: 4.9 and -0.5 are refused, not read as 4 and 0.
  q = struct('coordinates', [1e-3 0 8e-3]);
  expect_error(@() take(@() taperwave(disc, q, m, 12, f0, 4.9)), 'Apodization method must be a whole number, not 4.9.');
  expect_error(@() take(@() taperwave(disc, q, m, 12, f0, -0.5)), 'Apodization method must be a whole number, not -0.5.');
  assert(taperwave(disc, q, m, 12, f0, 4) != taperwave(disc, q, m, 12, f0, 3));
  expect_error(@() take(@() taperwave(disc, grid, m, 8, f0, '1')), ...
               'Apodization method must be an integer. See documentation for details.');
  expect_error(@() take(@() floatwave(disc, grid, m, 8, f0)), 'This function is not implemented for this transducer shape.');
  bad = [el, el, el];  bad(3).shape = 'RECT';
  out = evalc('expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), ''Invalid transducer shape identifier.'');');
  assert(strfind(out, '*** RECT is not a valid transducer shape (element 3) ***'));
  bad(3).shape = 'rect ';
  out = evalc('expect_error(@() take(@() lanewave(bad, grid, m, 8, f0)), ''Invalid transducer shape identifier.'');');
  assert(strfind(out, '*** rect  is not a valid transducer shape (element 3) ***'));
  % Every character of the text counts: with a NUL character inside, a code
  % followed by more characters is unknown in each plug-in.
  bad(3).shape = ['rect' char(0) 'xyz'];
  out = evalc('expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), ''Invalid transducer shape identifier.'');');
  assert(strfind(out, '*** rect\0xyz is not a valid transducer shape (element 3) ***'));
  bad(3).shape = ['rect' char(0)];
  out = evalc('expect_error(@() take(@() lanewave(bad, grid, m, 8, f0)), ''Invalid transducer shape identifier.'');');
  assert(strfind(out, '*** rect\0 is not a valid transducer shape (element 3) ***'));
  nul = disc;  nul.shape = ['circ' char(0) 'xyz'];
  out = evalc('expect_error(@() take(@() taperwave([disc, nul], grid, m, 8, f0, 0)), ''Invalid transducer shape identifier.'');');
  assert(strfind(out, '*** circ\0xyz is not a valid transducer shape (element 2) ***'));
  bad(3).shape = 'rectangular';
  expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), 'Unable to read transducer shape, abort.');
  bad = el;  bad.euler = sparse([0 0 0.1]);   % a sparse array's data holds only its nonzero values
  expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), ...
               'Transducer element 1: field "euler" must hold three real values.');
  bad = el;  bad.center = [0 0];
  expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), ...
               'Transducer element 1: field "center" must hold three real values.');
  % Geometry, position and angles must be finite numbers.
  bad = el;  bad.width = NaN;
  expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), 'Transducer element 1: field "width" must be a finite number.');
  bad = [el, el];  bad(2).height = Inf;
  expect_error(@() take(@() lanewave(bad, grid, m, 8, f0)), 'Transducer element 2: field "height" must be a finite number.');
  bad = disc;  bad.radius = NaN;
  expect_error(@() take(@() taperwave(bad, grid, m, 8, f0, 0)), 'Transducer element 1: field "radius" must be a finite number.');
  bad = el;  bad.center = [0 NaN 0];
  expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), ...
               'Transducer element 1: field "center" must hold three finite numbers.');
  % A field that overflows on the way is refused rather than handed back with NaN.
  overflow = ['The pressure is not a finite number at every point: the element sizes or positions, ', ...
              'the grid, the frequency or the medium values are too large or too small.'];
  far = el;  far.center = [1e155 0 0];
  wide = el;  wide.width = 1e300;
  fast = m;  fast.soundspeed = 1e300;
  for f = {@floatwave, @lanewave}
    expect_error(@() take(@() f{1}(far, grid, m, 8, f0)), overflow);
    expect_error(@() take(@() f{1}(wide, grid, m, 8, f0)), overflow);
    expect_error(@() take(@() f{1}(el, grid, m, 8, 1e300)), overflow);
    expect_error(@() take(@() f{1}(el, grid, fast, 8, f0)), overflow);
  end
  bad = disc;  bad.center = [1e160 0 0];
  expect_error(@() take(@() taperwave(bad, grid, m, 8, f0, 0)), overflow);
  % ndiv of 2^31 or more is too large; below the 32-bit range it keeps the quadrature's text.
  expect_error(@() take(@() floatwave(el, grid, m, 1e10, f0)), 'ndiv is too large: it must be less than 2147483648.');
  expect_error(@() take(@() lanewave(el, grid, m, -1e10, f0)), 'Specified number of abscissas is less than 1.');
  bad = rmfield(el, 'height');
  expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), 'Transducer element 1: field "height" is missing.');
  bad = el;  bad.complex_weight = 1;
  expect_error(@() take(@() floatwave(bad, grid, m, 8, f0)), ...
               'QUARN no longer uses the complex_weight property. Please use phase and amplitude instead.');
end

function take(f)
  x = f(); %#ok<NASGU>
end

function [x, w] = gauss_rule(n, a, b)
  % Gauss-Legendre nodes and weights on [a, b] by the Golub-Welsch eigenvalue method.
  beta = (1:n-1) ./ sqrt(4 * (1:n-1).^2 - 1);
  [V, D] = eig(diag(beta, 1) + diag(beta, -1));
  [t, i] = sort(diag(D));
  w = 2 * V(1, i)'.^2 * (b - a) / 2;
  x = (a + b) / 2 + (b - a) / 2 * t;
end
