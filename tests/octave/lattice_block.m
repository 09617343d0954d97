function g = lattice_block(n, z0)
% LATTICE_BLOCK  A coordinate grid of 1000 x n x 10 points: x and y from -1 mm to
% 1 mm, z from z0 in steps of 0.1 mm (behind the face of an element at the
% origin for z0 < -0.9 mm).
  g = struct('xmin', -1e-3, 'xmax', 1e-3, 'ymin', -1e-3, 'ymax', 1e-3, 'zmin', z0, 'zmax', z0 + 9e-4, ...
             'delta', [2e-3 / 999, 2e-3 / (n - 1), 1e-4]);
end
