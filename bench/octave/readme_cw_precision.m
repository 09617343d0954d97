function readme_cw_precision()
% README_CW_PRECISION  floatwave and lanewave (single precision) against the
% library's double-precision CW method (rect_probe 'fnm_cw', same quadrature) for
% one rectangle at 1 MHz in a lossless medium (c = 1500 m/s, rho = 1000 kg/m^3),
% unit amplitude.  Errors are absolute, in units of rho*c, or relative to the field;
% kr is k times the distance from the element's centre.  Every figure is taken over
% 201 points spread evenly within +-1 % of its kr (the error of single precision
% changes from one point to the next), the thresholds on the axis over 40 points
% per 1 % of kr from 1e4 to 1e7, and the bound off the axis over 71 angles and 300
% values of kr per decade.
  c = 1500; rho = 1000; f0 = 1e6; k = 2 * pi * f0 / c; ndiv = 16;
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
    if s == 0.5e-3, small = 100 * max(r, [], 1); end
    if s == 10e-3, large = 100 * max(r, [], 1); end
  end
  readme_check('on the axis of square elements 0.5 to 10 mm wide their error is at most {7.1e-5}·ρc|w|', ...
               max(worst_abs));
  readme_check('(at most {3.7} % (`floatwave`) and', small(1));
  readme_check('and {10} % (`lanewave`) of the field for 0.5 mm', small(2));
  readme_check('{0.015} % and 0.019 % for 10 mm', large(1));
  readme_check('0.015 % and {0.019} % for 10 mm', large(2));

  sz = [1e-3 2e-3];
  printf(' 1 x 2 mm element on its axis, relative error (median, largest):\n');
  med = zeros(3, 2); top = zeros(3, 2);
  krs = [1e3 3e3 1e4];
  for j = 1:3
    [~, r] = errors(sz, [0 0 1] .* (krs(j) / k * spread), m, ndiv, f0, c, rho);
    med(j, :) = 100 * median(r, 1);
    top(j, :) = 100 * max(r, [], 1);
    printf('  kr = %.0e: floatwave %.3g %%, %.3g %%; lanewave %.3g %%, %.3g %%\n', krs(j), med(j, 1), top(j, 1), ...
           med(j, 2), top(j, 2));
  end
  checks = {'at kr = 1e3 a median of {0.15} % (`floatwave`)', med(1, 1);
            'and {0.23} % (`lanewave`) of the field', med(1, 2);
            'and at most {0.37} % and', top(1, 1);
            'and at most 0.37 % and {0.92} %;', top(1, 2);
            'at 3e3 medians of {2.6} % and', med(2, 1);
            'at 3e3 medians of 2.6 % and {3.5} %', med(2, 2);
            'at most {7.9} % and', top(2, 1);
            'at most 7.9 % and {14} %;', top(2, 2);
            'at 1e4 medians of {29} % and', med(3, 1);
            'at 1e4 medians of 29 % and {30} %', med(3, 2);
            'at most {81} % and', top(3, 1);
            'at most 81 % and {250} %.', top(3, 2)};
  for j = 1:rows(checks)
    readme_check(checks{j, :});
  end

  % Far out on the axis: where floatwave returns exactly 0, and what lanewave returns.
  kr = logspace(4, 7, 3 * 40 * 231)';
  pts = [zeros(numel(kr), 2), kr / k];
  ref = rect_probe('fnm_cw', sz, pts, [f0 c rho 0], ndiv, [1 0]);
  el = element(sz);
  fw = floatwave(el, struct('coordinates', pts), m, ndiv, f0);
  lw = lanewave(el, struct('coordinates', pts), m, ndiv, f0);
  first_zero = kr(find(fw == 0, 1));
  last_nonzero = kr(find(fw ~= 0, 1, 'last'));
  ratio = abs(lw) ./ abs(ref);
  quiet = kr >= 3e4 & kr < 1.3e5;
  wild = kr >= 1.3e5;
  printf(' on the axis from kr = 1e4 to 1e7: floatwave returns 0 first at kr = %.4g, last returns non-zero at %.4g;\n', ...
         first_zero, last_nonzero);
  printf('  lanewave / field: %.3g at most from 3e4 to 1.3e5; first reaches 10 at kr = %.4g; from 1.3e5 on %.3g to %.3g\n', ...
         max(ratio(quiet)), kr(find(ratio >= 10, 1)), min(ratio(wild)), max(ratio(wild)));
  readme_check('`floatwave` returns exactly 0 at some points from kr = {1.2e4} on', first_zero);
  readme_check('and at every point from {2.4e4} on', last_nonzero);
  readme_check('`lanewave` returns at most {0.1} of the field from kr = 3e4 to 1.3e5', max(ratio(quiet)), 'at most');
  readme_check('and from 1.3e5 on anything from {0} to', min(ratio(wild)), 'exactly');
  readme_check('to about {1e6} times the field', max(ratio(wild)));

  % Off the axis: the absolute error stays small, so relative to the field it grows.
  theta = linspace(0.3, 1, 71);
  kr = logspace(2, 7, 5 * 300 + 1)';
  [T, KR] = meshgrid(theta, kr);
  R = KR(:) / k;
  [a, r] = errors(sz, [R .* sin(T(:)), zeros(numel(R), 1), R .* cos(T(:))], m, ndiv, f0, c, rho);
  printf(' off the axis (0.3 to 1 rad), kr = 1e2 to 1e7: at most %.2g rho*c\n', max(a(:)));
  readme_check('Off the axis (0.3 to 1 rad) the error stays below {1.2e-6}·ρc|w| up to kr = 1e7', max(a(:)), 'at most');
  [~, r5] = errors(sz, off_axis(theta, 1e5 / k * spread), m, ndiv, f0, c, rho);
  [~, r7] = errors(sz, off_axis(theta, 1e7 / k * spread), m, ndiv, f0, c, rho);
  printf('  relative to the field within 1 %% of kr = 1e5: %.2g %% at most; of 1e7: %.0f %% to %.0f %%\n', ...
         100 * max(r5(:)), 100 * min(r7(:)), 100 * max(r7(:)));
  readme_check('which is up to {1.8} % of the field at kr = 1e5', 100 * max(r5(:)));
  readme_check('and up to {2.0} times the field at 1e7', max(r7(:)));
end

function pts = off_axis(theta, R)
  [T, RR] = meshgrid(theta, R);
  pts = [RR(:) .* sin(T(:)), zeros(numel(RR), 1), RR(:) .* cos(T(:))];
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
