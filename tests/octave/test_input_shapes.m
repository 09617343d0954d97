function test_input_shapes()
% Input arrays whose shape changes how they are read, in Octave: a sampled
% excitation's signal as a column (the same signal as the row) or as a matrix
% (refused), a NaN clip_threshold, shape texts that are not one row of
% characters, and the impulse-response plug-ins checking the sizes of both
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

  % The CW readers refuse the same shape values with their own line.
  cw = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, 'center', [0 0 0], 'euler', [0 0 0]);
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
