function test_input_shapes()
% Input arrays whose shape changes how they are read, in Octave: a sampled
% excitation's signal as a column (the same signal as the row) or as a matrix
% (refused), a NaN clip_threshold, shape texts that are not one row of
% characters, "center" and "euler" of other than three values, point lists that
% are not M x 3 or hold points that are not finite, a medium or grid of several
% structure elements (all refused), complex values with zero imaginary parts
% (read as real), and the impulse-response plug-ins checking the sizes of both
% excitation pulses before the values of either.
  fs = 50e6;
  [el, sc, m, exc, xr] = one_rect_setup();
  sig = xr.signal;
  base = {el, el, sc, m, fs, 4, 1, exc, exc};
  [plugins, pairwise] = imaging_plugins();

  % The same samples as a row, a column and along the third dimension.
  for p = 1:numel(plugins)
    f = str2func(plugins{p});
    args = plugin_arguments(base, pairwise(p));
    args{8} = xr;
    row = f(args{:});
    assert(any(row(:) != 0) && all(isfinite(row(:))), '%s: finite, nonzero data expected', plugins{p});
    for shape = {sig(:), reshape(sig, 1, 1, [])}
      args{8}.signal = shape{1};
      other = f(args{:});
      assert(isequal(other, row), '%s: a %s signal differs from the row', plugins{p}, mat2str(size(shape{1})));
    end
  end

  matrix = @(s) sprintf('Excitation function field "signal" must be a row or a column of samples, not a %s array.', s);
  clip = 'Excitation function field "clip_threshold" must be a number, not NaN.';
  keepsnone = 'Excitation function field "clip_threshold" must be less than 1: a threshold of 1 or more keeps no spectral bin.';
  unknown = 'Invalid transducer shape identifier.';
  two = xr;  two.signal = [sig; sig];
  tall = xr;  tall.signal = [sig; sig]';
  deep = xr;  deep.signal = reshape([sig sig], 1, 2, 30);
  nanclip = xr;  nanclip.clip_threshold = NaN;
  oneclip = xr;  oneclip.clip_threshold = 1;
  square = el;  square.shape = ['rc'; 'et'];
  pages = el;  pages.shape = reshape('rect', 1, 1, 4);
  column = el;  column.shape = transpose('rect');
  cases = {
    8, two, matrix('2 x 30');
    9, tall, matrix('30 x 2');
    8, deep, matrix('1 x 2 x 30');
    8, nanclip, clip;
    9, nanclip, clip;
    8, oneclip, keepsnone;
    1, square, unknown;
    2, pages, unknown;
    1, column, unknown;
  };
  expect_imaging_refusals(base, cases);

  % "center" and "euler" hold exactly three values, a row or a column; a medium
  % is one structure.  Octave keeps complex(x, 0) complex in a structure, so a
  % complex 1 x 4 center with zero imaginary parts reaches the reader as complex.
  three = @(side, field, dims) sprintf(['%s transducer element 1: field "%s" must hold three values, ', ...
                                        'a row or a column, not a %s array.'], side, field, dims);
  long = el;  long.center = [1e-3 0 0 7];
  flat = el;  flat.euler = [0.1 0.2 0.3; 0 0 0];
  matrix_center = el;  matrix_center.center = zeros(3, 2);
  zlong = el;  zlong.center = complex([0 0 0 0], 0);
  assert(iscomplex(zlong.center));
  tilted = el;  tilted.euler = complex([0 0 0], [0 1e-3 0]);
  % Every fault names the side and the element, in the words of the CW plug-ins.
  real3 = @(side, field) sprintf('%s transducer element 1: field "%s" must hold three real values.', side, field);
  nocenter = rmfield(el, 'center');
  empty = el;  empty.center = [];
  short = el;  short.euler = [0 0];
  sparse_center = el;  sparse_center.center = sparse([0 0 1e-3]);
  cases = {
    1, nocenter, 'Transmit transducer element 1: field "center" is missing.';
    2, empty, real3('Receive', 'center');
    1, short, real3('Transmit', 'euler');
    2, sparse_center, real3('Receive', 'center');
    1, long, three('Transmit', 'center', '1 x 4');
    2, flat, three('Receive', 'euler', '2 x 3');
    2, matrix_center, three('Receive', 'center', '3 x 2');
    1, zlong, three('Transmit', 'center', '1 x 4');
    1, tilted, real3('Transmit', 'euler');
    4, [m, setfield(m, 'soundspeed', 3000)], 'Medium must be one structure, not a 1 x 2 structure array.';
  };
  expect_imaging_refusals(base, cases);
  % A column, and complex values with zero imaginary parts, give the data of the row.
  placed = el;  placed.center = [0.3e-3 -0.2e-3 0.1e-3];  placed.euler = [0.05 0.1 -0.2];
  for p = 1:numel(plugins)
    f = str2func(plugins{p});
    args = plugin_arguments(base, pairwise(p));
    args{2} = placed;
    row = f(args{:});
    args{2}.center = placed.center(:);
    args{2}.euler = complex(placed.euler, 0);
    assert(iscomplex(args{2}.euler));
    assert(isequal(f(args{:}), row), '%s: a column or a complex triple differs from the row', plugins{p});
  end

  % The CW readers refuse the same shape values with their own line.
  cw = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  % Each CW plug-in, an element of the shape it serves and the arguments after the frequency.
  calls_cw = {@floatwave, cw, {}; @lanewave, cw, {}; @taperwave, struct('shape', 'circ', 'radius', 1e-3, ...
              'center', [0 0 0], 'euler', [0 0 0]), {0}};
  grid = struct('coordinates', [0 0 5e-3]);
  shapes = {['rc'; 'et'], '2x2'; reshape('rect', 1, 1, 4), '1x1x4'; transpose('rect'), '4x1'};
  for k = 1:rows(shapes)
    bad = [cw, cw];  bad(2).shape = shapes{k, 1};
    calls = {@() floatwave(bad, grid, m, 4, 1e6), @() lanewave(bad, grid, m, 4, 1e6), ...
             @() taperwave(bad, grid, m, 4, 1e6, 0)};
    for c = 1:numel(calls)
      g = calls{c};
      out = evalc('expect_error(@() take(g, {}), unknown);');
      line = sprintf('*** %s char array is not a valid transducer shape (element 2) ***', shapes{k, 2});
      assert(!isempty(strfind(out, line)), 'CW call %d, shape %s: printed "%s"', c, shapes{k, 2}, out);
    end
  end

  % The CW plug-ins: three values for "center" and "euler", naming the element;
  % a point list is a two-dimensional M x 3 array of finite points; a grid and a
  % medium are one structure each.
  shape_message = @(dims) ['Coordinate grid field "coordinates" must be an M x 3 array, one point (x, y, z) ', ...
                           'per row, not a ', dims, ' array.'];
  point = @(i) sprintf('Coordinate grid field "coordinates" must hold finite numbers: point %d (row %d) does not.', i, i);
  element = @(field, dims) sprintf(['Transducer element 2: field "%s" must hold three values, a row or a column, ', ...
                                    'not a %s array.'], field, dims);
  list = @(c) struct('coordinates', c);
  % argument, element 2's field or '' (the whole argument), value, message
  cw_cases = {
    1, 'center', [1e-3 0 0 7], element('center', '1 x 4');
    1, 'euler', [0.1 0.2 0.3; 0 0 0], element('euler', '2 x 3');
    1, 'center', zeros(3, 2), element('center', '3 x 2');
    1, 'euler', complex([0 0 0], [0 -1e-3 0]), 'Transducer element 2: field "euler" must hold three real values.';
    1, 'center', [], 'Transducer element 2: field "center" must hold three real values.';
    1, 'euler', [0 0], 'Transducer element 2: field "euler" must hold three real values.';
    1, 'center', sparse([0 0 1e-3]), 'Transducer element 2: field "center" must hold three real values.';
    2, '', list([0 0 5e-3; 0 0 6e-3; 0 0 7e-3; 0 0 8e-3]'), shape_message('3 x 4');
    2, '', list(repmat([0 0 5e-3], [2 1 2])), shape_message('2 x 3 x 2');
    2, '', list([0 0 NaN; 0 0 Inf; 0 0 -Inf; 0 0 5e-3]), point(1);
    2, '', list([0 0 5e-3; Inf 0 5e-3]), point(2);
    2, '', [list([0 0 5e-3]), list([0 0 6e-3])], 'Coordinate grid must be one structure, not a 1 x 2 structure array.';
    3, '', [m, setfield(m, 'soundspeed', 3000)], 'Medium must be one structure, not a 1 x 2 structure array.';
  };
  points = [0.2e-3 0 4e-3; -0.5e-3 0.3e-3 6e-3; 1e-3 -1e-3 5e-3];
  for c = 1:3
    f = calls_cw{c, 1};
    pair = [calls_cw{c, 2}, calls_cw{c, 2}];
    pair(2).center = [1e-3 0 0];
    base_cw = [{pair, list(points), m, 6, 1e6}, calls_cw{c, 3}];
    expect_refusals(f, base_cw, cw_cases);
    % A 3 x 3 list is three points by rows, and a complex list with zero
    % imaginary parts is read as its real parts.
    listed = f(base_cw{:});
    assert(isequal(size(listed), [3 1]));
    for i = 1:3
      args = base_cw;
      args{2} = list(points(i, :));
      assert(isequal(f(args{:}), listed(i)), '%s: point %d of the list differs', func2str(f), i);
    end
    args = base_cw;
    args{2} = list(complex(points, 0));
    assert(iscomplex(args{2}.coordinates));
    assert(isequal(f(args{:}), listed), '%s: a complex list differs', func2str(f));
  end

  % A receive pulse too long to sample is refused before the transmit pulse's
  % 2.35e8 samples are scanned (about 2 GB of derivative samples).
  long = exc;  long.pulse_width = 4.7;
  endless = exc;  endless.pulse_width = 1e9;
  spans = 'The excitation pulse width spans too many samples at this fs.';
  expect_error(@() take(@echoduet, {el, el, sc, m, fs, 4, 1, long, endless, 1}), spans);
  expect_error(@() take(@echochannels, {el, el, sc, m, fs, 4, 1, long, endless}), spans);
  expect_error(@() take(@echosum, {el, el, sc, m, fs, 4, 1, endless, long}), spans);
end

function take(f, args)
  x = f(args{:}); %#ok<NASGU>
end
