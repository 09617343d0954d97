function readme_cw_precision()
% README_CW_PRECISION  floatwave and lanewave (single precision) against the
% library's double-precision CW method (rect_probe 'fnm_cw', same quadrature) for
% one rectangle at 1 MHz in a lossless medium (c = 1540 m/s, rho = 1000 kg/m^3),
% unit amplitude, ndiv = 16.  Errors are absolute, in units of rho*c, or relative to
% the field; kr is k times the distance from the element's centre.
%  - Squares 0.5 to 10 mm wide on their axis: 201 points spread evenly within +-1 %
%    of kr = 1e3 (the error of single precision changes from one point to the next).
%  - 1 x 2 mm (width along x) on its axis: the largest error of each plug-in over
%    kr from 10 to 1e3 and from 10 to 1e4, 2e5 points spread evenly in log(kr) (the
%    error grows with kr, its largest lies near the top of the range: 0.54 % and
%    1.13 % to 1e3, 84 % and 100 % to 1e4; 1e6 points give 0.54 %, 1.16 %, 84 % and
%    100 %);
%    printed with medians within +-1 % of kr = 1e3, 3e3 and 1e4; then 40 points per
%    1 % of kr from 1e4 to 1e7 for where floatwave returns 0 at every point and what
%    lanewave returns (past 3e4 almost 0, then, from the first kr at which it is
%    twice the field, up to 1e6 times it).
%  - 1 x 2 mm off the axis, on both sides of it (angles of either sign) in the x-z
%    and in the y-z plane: the absolute bound over 71 angles from 0.3 to 1 rad and
%    300 values of kr per decade from 1e2 to 1e7, and at kr = 1e5, 1e6 and 1e7 the
%    error relative to the field over the 71 angles times 201 points within +-1 %
%    of kr and 20000 random points (angle 0.3 to 1 rad, kr within +-1 %) per plane
%    and side.  The absolute error does not grow with kr, so relative to the field
%    it grows as the field falls off, as kr: the relative figures are the largest
%    in the x-z plane (the 1 mm side, 0.65 wavelengths: no null), both sides.  In
%    the y-z plane the 2 mm side spans 1.30 wavelengths and the field has a null at
%    asin(c / (f0 2 mm)) = 0.88 rad, near which the relative error has no bound;
%    from about 0.75 rad on the field there is several times weaker than in the x-z
%    plane and the relative error as many times larger (4 % at 1 rad at kr = 1e5):
%    the largest within 0.02 rad of the null and the largest over the plane are
%    printed.
%  - The far-field value on the axis, rho c |w| k S / (2 pi r), against the
%    double-precision method (ndiv 32) at r = N max(L, L^2 / lambda), L the face's
%    larger side, 121 values of N from 1 to 30 spread evenly in log(N), for faces of
%    aspect ratio (smaller side over larger) 0.02 to 1 and L from 0.05 to 30
%    wavelengths, 25 values a decade and more near L = lambda, at 1 and 5 MHz.  To
%    second order in the face's size over r the error is
%    (pi^2/360) (1 + q^4) (L^2 / (lambda r))^2 (the phases across the face) +
%    (1 + q^2) L^2 / (24 r^2) (the distances), q the aspect ratio: at most
%    (pi^2/180 + 1/12) / N^2 = 0.138 / N^2, reached by a square face with L = lambda
%    as N grows (measured 0.1381); the largest error N^2 is held to the README's
%    14 %.  Beyond N = 30 the reference's own
%    rounding (some 1e-7 of the field at kr = 1e6) starts to show.
  c = 1540; rho = 1000; f0 = 1e6; k = 2 * pi * f0 / c; ndiv = 16;
  m = readme_medium(c, rho);
  spread = linspace(0.99, 1.01, 201)';
  printf('floatwave, lanewave: error against the double-precision method (f0 = 1 MHz, ndiv = %d)\n', ndiv);

  printf(' square elements on their axis, kr within 1 %% of 1000:\n');
  worst_abs = [0 0];
  for s = [0.5 1 2 5 10] * 1e-3
    [a, r] = errors([s s], [0 0 1] .* (1000 / k * spread), m, ndiv, f0, c, rho);
    printf('  %4.1f x %4.1f mm: at most %.1e rho*c (%.2g %%) floatwave, %.1e rho*c (%.2g %%) lanewave\n', ...
           1e3 * s, 1e3 * s, max(a(:, 1)), 100 * max(r(:, 1)), max(a(:, 2)), 100 * max(r(:, 2)));
    worst_abs = max(worst_abs, max(a, [], 1));
  end
  printf('  at most %.2g rho*c over these\n', max(worst_abs));

  sz = [1e-3 2e-3];
  printf(' 1 x 2 mm element on its axis, relative error (median, largest):\n');
  for kr0 = [1e3 3e3 1e4]
    [~, r] = errors(sz, [0 0 1] .* (kr0 / k * spread), m, ndiv, f0, c, rho);
    printf('  kr = %.0e: floatwave %.3g %%, %.3g %%; lanewave %.3g %%, %.3g %%\n', kr0, 100 * median(r(:, 1)), ...
           100 * max(r(:, 1)), 100 * median(r(:, 2)), 100 * max(r(:, 2)));
  end
  top = zeros(2, 2);
  for j = 1:2
    [~, r] = errors(sz, [0 0 1] .* (logspace(1, 2 + j, 2e5)' / k), m, ndiv, f0, c, rho);
    top(j, :) = 100 * max(r, [], 1);
    printf('  kr from 10 to 1e%d: at most floatwave %.3g %%, lanewave %.3g %%\n', 2 + j, top(j, :));
  end
  readme_check('On the axis, up to kr = 1e3 it reaches {0.54} % of the field (`floatwave`)', top(1, 1));
  readme_check('and {1.2} % (`lanewave`)', top(1, 2));
  readme_check('up to 1e4 {84} % and 100 %', top(2, 1));
  readme_check('up to 1e4 84 % and {100} %', top(2, 2));

  % Far out on the axis: where floatwave returns exactly 0, and what lanewave returns.
  kr = logspace(4, 7, 3 * 40 * 231)';
  pts = [zeros(numel(kr), 2), kr / k];
  ref = rect_probe('fnm_cw', sz, pts, [f0 c rho 0], ndiv, [1 0]);
  el = element(sz);
  fw = floatwave(el, struct('coordinates', pts), m, ndiv, f0);
  lw = lanewave(el, struct('coordinates', pts), m, ndiv, f0);
  last_nonzero = kr(find(fw ~= 0, 1, 'last'));
  ratio = abs(lw) ./ abs(ref);
  wild = kr >= 1.3e5;
  printf(' on the axis from kr = 1e4 to 1e7: floatwave returns 0 first at kr = %.4g, last returns non-zero at %.4g;\n', ...
         kr(find(fw == 0, 1)), last_nonzero);
  % Where lanewave leaves the field for good: past 3e4 it first returns almost 0,
  % like floatwave; the first kr beyond at which it is twice the field.
  wild_from = kr(find(kr > 3e4 & ratio > 2, 1));
  printf('  lanewave / field: %.3g at most from 3e4 to 1.3e5; from 1.3e5 on %.3g to %.3g; first above 2 at kr = %.4g\n', ...
         max(ratio(kr >= 3e4 & kr < 1.3e5)), min(ratio(wild)), max(ratio(wild)), wild_from);
  readme_check('from about {2.3e4} on `floatwave` returns 0', last_nonzero);
  readme_check('from about {1.3e5} on `lanewave`', wild_from);
  readme_check('from about 1.3e5 on `lanewave` up to about {1e6} times the field', max(ratio(wild)));

  % Off the axis, in both planes and on both sides: the absolute error stays small,
  % so relative to the field it grows, without bound near a null of the field.
  theta = [-fliplr(linspace(0.3, 1, 71)), linspace(0.3, 1, 71)];
  null = asin(c / f0 / sz(2));
  kr = logspace(2, 7, 5 * 300 + 1)';
  [T, KR] = meshgrid(theta, kr);
  worst = 0;
  for plane = 1:2
    worst = max(worst, max(max(errors(sz, in_plane(plane, T(:), KR(:) / k), m, ndiv, f0, c, rho))));
  end
  rand('seed', 1);
  n = 20000;
  [away, yz, near] = deal(zeros(1, 3));
  [T, S] = meshgrid(theta, spread);
  for plane = 1:2
    for j = 1:3
      kr = 10 ^ (4 + j);
      angles = [T(:); (0.3 + 0.7 * rand(n, 1)) .* sign(rand(n, 1) - 0.5)];
      pts = in_plane(plane, angles, kr / k * [S(:); 0.99 + 0.02 * rand(n, 1)]);
      [a, r] = errors(sz, pts, m, ndiv, f0, c, rho);
      r = max(r, [], 2);
      worst = max(worst, max(a(:)));
      if plane == 1
        away(j) = max(r);
      else
        yz(j) = max(r);
        near(j) = max(r(abs(abs(angles) - null) <= 0.02));
      end
    end
  end
  printf(' off the axis (0.3 to 1 rad either side), kr = 1e2 to 1e7, x-z and y-z plane: at most %.2g rho*c\n', worst);
  printf('  relative to the field at kr = 1e5, 1e6, 1e7: x-z plane %.3g, %.3g, %.3g; y-z plane %.3g, %.3g, %.3g, within 0.02 rad of the null at %.3f rad %.3g, %.3g, %.3g\n', ...
         away, yz, null, near);
  readme_check('error is below {1.2e-6}·ρc|w| up to kr = 1e7', worst, 'at most');
  readme_check('in the x–z plane up to {1.7} % of the field at kr = 1e5', 100 * away(1));
  readme_check('{16} % at 1e6', 100 * away(2));
  readme_check('and {1.7} times it at 1e7', away(3));
  readme_holds('more where the field is weaker, without bound at a null', min(near) > 10 && all(yz > away), ...
               sprintf('y-z plane up to %.3g, %.3g, %.3g times the field, within 0.02 rad of its null %.3g, %.3g, %.3g', yz, near));
  readme_check('without bound at a null ({0.88} rad in the y–z plane)', null);

  % What to use instead far out on the axis: the far-field value, beyond
  % N max(L, L^2 / lambda).
  N = logspace(0, log10(30), 121)';
  lengths = unique([logspace(log10(0.05), log10(30), 71), linspace(0.7, 1.5, 33)]);
  worst = [0 0 0 0];
  for f = [1e6 5e6]
    lambda = c / f;
    for L = lengths * lambda
      for q = [0.02 0.1 0.3 0.5 0.7 0.85 0.95 1]
        face = [q * L, L];
        r = N * max(L, L ^ 2 / lambda);
        ref = rect_probe('fnm_cw', face, [zeros(numel(r), 2), r], [f c rho 0], 32, [1 0]);
        far = rho * c * (2 * pi * f / c) * prod(face) ./ (2 * pi * r);
        [e, at] = max(abs(far ./ abs(ref) - 1) .* N .^ 2);
        if e > worst(1), worst = [e, L / lambda, q, N(at)]; end
      end
    end
  end
  printf(' far-field value on the axis beyond N max(L, L^2/lambda): error at most %.4f / N^2 (L = %.3g lambda, aspect %.2g, N = %.3g)\n', worst);
  readme_check('use |p| = ρc|w|·k·S/(2π·r) (S its area): within {14} %/N²', 100 * worst(1));
end

% Points at angles theta from the axis and distances R, in the x-z (plane 1) or the
% y-z plane (2).
function pts = in_plane(plane, theta, R)
  side = R(:) .* sin(theta(:));
  pts = [side * (plane == 1), side * (plane == 2), R(:) .* cos(theta(:))];
end

function el = element(sz)
  el = struct('shape', 'rect', 'width', sz(1), 'height', sz(2), 'center', [0 0 0], 'euler', [0 0 0]);
end

% Absolute error (units of rho*c) and error relative to the field at every point,
% floatwave in column 1 and lanewave in column 2.
function [absolute, relative] = errors(sz, pts, m, ndiv, f0, c, rho)
  grid = struct('coordinates', pts);
  ref = rect_probe('fnm_cw', sz, pts, [f0 c rho 0], ndiv, [1 0]);
  el = element(sz);
  got = [floatwave(el, grid, m, ndiv, f0), lanewave(el, grid, m, ndiv, f0)];
  err = abs(got - ref);
  absolute = err / (rho * c);
  relative = err ./ abs(ref);
end
