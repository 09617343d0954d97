function g = lattice_along_x(n)
% LATTICE_ALONG_X  A coordinate grid of n points from x = -1 mm to 1 mm at z = 10 mm
% (for n = 1 the one point x = -1 mm).
  step = 0;
  xmax = -1e-3;
  if n > 1
    step = 2e-3 / (n - 1);
    xmax = 1e-3;
  end
  g = struct('xmin', -1e-3, 'xmax', xmax, 'ymin', 0, 'ymax', 0, 'zmin', 10e-3, 'zmax', 10e-3, ...
             'delta', [step 0 0]);
end
