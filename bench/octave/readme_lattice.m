function readme_lattice()
% README_LATTICE  Where a lattice grid's points lie: along each axis at
% min + k delta, k = 0 ... floor((max - min) / delta), a quotient within rounding
% of a whole number counting as that number; a delta of 0 is refused along an axis
% whose max exceeds its min and gives one point where they are equal.
% For floatwave, lanewave and taperwave (a 1 x 2 mm rectangle or a 1 mm-radius disc
% at the origin, 1 MHz) each lattice's field has the size the rule gives and equals,
% bitwise, the field at the rule's points given as a point list. The lattices: the
% one of examples/linear_array.m (x from -30 to 30 mm in 0.3 mm steps, 200 steps; z
% from 1 to 80 mm in 0.4 mm steps, 197.5 steps: the last point at 79.8 mm, as the
% example's comment on its axes says); spans in mm whose quotient in double
% precision falls just below a whole number (x: (0.7 - 0.1) / 0.2 and y: 0.3 / 0.1
% give 2.9999999999999996) or just above it (z: (1.1 - 0.2) / 0.3 gives
% 3.0000000000000004), 4 points each; a step of 0 on a plane of z (one point along
% it).  A step of 0 along an axis of each kind whose max exceeds its min is refused.
  m = readme_medium(1540, 1000);
  rect = readme_element('rect', [1e-3 2e-3]);
  disc = readme_element('circ', 1e-3);
  lattices = {[-30 30 0.3; 0 0 0; 1 80 0.4], 'the lattice of examples/linear_array.m'; ...
              [0.1 0.7 0.2; 0 0.3 0.1; 0.2 1.1 0.3], 'quotients 2.9999999999999996 and 3.0000000000000004'; ...
              [-1 1 0.5; 0 0.5 0.25; 5 5 0], 'a step of 0 on a plane'};
  printf('Lattice points:\n');
  for k = 1:rows(lattices)
    b = lattices{k, 1} * 1e-3;
    grid = struct('xmin', b(1, 1), 'xmax', b(1, 2), 'ymin', b(2, 1), 'ymax', b(2, 2), ...
                  'zmin', b(3, 1), 'zmax', b(3, 2), 'delta', b(:, 3)');
    axes = cell(1, 3);
    for a = 1:3
      if b(a, 3) == 0 || b(a, 1) == b(a, 2)
        n = 1;
      else
        % The quotient to the nearest whole number when within rounding of it.
        q = (b(a, 2) - b(a, 1)) / b(a, 3);
        n = floor(q + 1e-9 * max(1, abs(q))) + 1;
      end
      axes{a} = (0:n - 1) * b(a, 3) + b(a, 1);
    end
    if k == 1
      % examples/linear_array.m labels its axes by the same rule.
      readme_check('z stops at {79.8} mm, short of zmax', 1e3 * axes{3}(end), 'about', 'examples/linear_array.m');
    end
    [X, Y, Z] = ndgrid(axes{:});
    points = struct('coordinates', [X(:), Y(:), Z(:)]);
    calls = {'floatwave', {rect, grid, m, 8, 1e6}; 'lanewave', {rect, grid, m, 8, 1e6}; ...
             'taperwave', {disc, grid, m, 16, 1e6, 0}};
    for j = 1:rows(calls)
      args = calls{j, 2};
      on_lattice = feval(calls{j, 1}, args{:});
      args{2} = points;
      on_points = feval(calls{j, 1}, args{:});
      size_ok = isequal(size(on_lattice), [numel(axes{1}), numel(axes{2}), numel(axes{3})]) || ...
                (numel(axes{3}) == 1 && isequal(size(on_lattice), [numel(axes{1}), numel(axes{2})]));
      same = isequal(on_lattice(:), on_points);
      detail = sprintf('%s, %s: %d x %d x %d points, last at (%.4g, %.4g, %.4g) mm; size as the rule %d, field at its points %d', ...
                       lattices{k, 2}, calls{j, 1}, cellfun(@numel, axes), 1e3 * [axes{1}(end), axes{2}(end), axes{3}(end)], ...
                       size_ok, same);
      printf(' %s\n', detail);
      readme_holds('along each axis the points lie at min + k·delta, k = 0 … floor((max − min)/delta), a quotient within rounding of a whole number counting as that number', ...
                   size_ok && same, detail);
    end
  end
  for a = 1:3
    delta = [0.5 0.5 0.5] * 1e-3;
    delta(a) = 0;
    grid = struct('xmin', -1e-3, 'xmax', 1e-3, 'ymin', 0, 'ymax', 0.5e-3, 'zmin', 5e-3, 'zmax', 6e-3, 'delta', delta);
    message = readme_refusal('floatwave', {rect, grid, m, 8, 1e6});
    axis = 'xyz'(a);
    want = sprintf('floatwave: delta%s must be greater than 0 when %smax is greater than %smin.', axis, axis, axis);
    readme_holds('each above 0 unless its axis''s min equals its max', strcmp(strtrim(message), want), ...
                 sprintf('a step of 0 along %s from min to max: %s', axis, message));
  end
end
