function readme_cw_precision()
% README_CW_PRECISION  floatwave and lanewave (single precision) against the
% library's double-precision CW method (rect_probe 'fnm_cw', same quadrature) for
% one rectangle at 1 MHz in a lossless medium (c = 1500 m/s, rho = 1000 kg/m^3),
% unit amplitude.  Errors are printed absolute, in units of rho*c, and relative to
% the field; kr is k times the distance from the element's centre.
  c = 1500; rho = 1000; f0 = 1e6; k = 2 * pi * f0 / c; ndiv = 16;
  m = readme_medium(c, rho);
  printf('floatwave, lanewave: error against the double-precision method (f0 = 1 MHz, ndiv = %d)\n', ndiv);

  printf(' square elements on their axis at kr = 1000:\n');
  for s = [0.5 1 2 5 10] * 1e-3
    [a, r] = errors([s s], [0 0 1000 / k], m, ndiv, f0, c, rho);
    printf('  %4.1f x %4.1f mm: floatwave %.1e rho*c (%.1e of the field), lanewave %.1e rho*c (%.1e)\n', ...
           1e3 * s, 1e3 * s, a(1), r(1), a(2), r(2));
  end

  sz = [1e-3 2e-3];
  printf(' 1 x 2 mm: largest error near the axis (on it and up to 2 mm to its side) and off it (0.3, 0.6, 1 rad):\n');
  for kr = [1e2 1e3 3e3 1e4 1e5 3e5 1e6 1e7]
    R = kr / k;
    near = [0 0 R; 0.5e-3 0 R; 0 1e-3 R; 1e-3 1e-3 R; 2e-3 0 R];
    th = [0.3; 0.6; 1.0];
    off = [R * sin(th), zeros(3, 1), R * cos(th)];
    [an, rn] = errors(sz, near, m, ndiv, f0, c, rho);
    [ao, ro] = errors(sz, off, m, ndiv, f0, c, rho);
    printf(['  kr = %.0e  near: floatwave %.1e (%.1e), lanewave %.1e (%.1e)' ...
            '   off: floatwave %.1e (%.1e), lanewave %.1e (%.1e)\n'], kr, an(1), rn(1), an(2), rn(2), ...
           ao(1), ro(1), ao(2), ro(2));
  end
  el = struct('shape', 'rect', 'width', sz(1), 'height', sz(2), 'center', [0 0 0], 'euler', [0 0 0]);
  for kr = [1e4 1e5 3e5 1e6 1e7]
    R = kr / k;
    printf('  kr = %.0e  on the axis: |floatwave| = %.3g, |double-precision method| = %.3g (units of rho*c)\n', kr, ...
           abs(floatwave(el, struct('coordinates', [0 0 R]), m, ndiv, f0)) / (rho * c), ...
           abs(rect_probe('fnm_cw', sz, [0 0 R], [f0 c rho 0], ndiv, [1 0])) / (rho * c));
  end
end

% Largest absolute error (units of rho*c) and largest error relative to the field
% over the points, for floatwave (1) and lanewave (2).
function [absolute, relative] = errors(sz, pts, m, ndiv, f0, c, rho)
  el = struct('shape', 'rect', 'width', sz(1), 'height', sz(2), 'center', [0 0 0], 'euler', [0 0 0]);
  grid = struct('coordinates', pts);
  ref = rect_probe('fnm_cw', sz, pts, [f0 c rho 0], ndiv, [1 0]);
  got = [floatwave(el, grid, m, ndiv, f0), lanewave(el, grid, m, ndiv, f0)];
  err = abs(got - ref);
  absolute = max(err, [], 1) / (rho * c);
  relative = max(err ./ abs(ref), [], 1);
end
