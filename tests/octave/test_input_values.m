function test_input_values()
% Values that a plug-in would otherwise read as other values: a complex value
% (its real part), several values where one is read (the first), negative sizes
% and frequencies, non-finite grid bounds, a sampled pulse read at another
% interval or past its length.  Each is refused with a message naming it, once
% per family of plug-ins; values of other real numeric classes (single, integer),
% and complex values whose imaginary parts are all zero, give the answers of
% their double values.
  m = default_medium();
  grid = struct('xmin', -1e-3, 'xmax', 1e-3, 'ymin', 0, 'ymax', 0, 'zmin', 5e-3, 'zmax', 5e-3, ...
                'delta', [1e-3 0 0]);
  rect = one_rect_element();
  disc = struct('shape', 'circ', 'radius', 1e-3, 'center', [0 0 0], 'euler', [0 0 0], 'amplitude', 1, 'phase', 0);
  cw = {'floatwave', rect, {}; 'lanewave', rect, {}; 'taperwave', disc, {0}};
  for p = 1:rows(cw)
    f = str2func(cw{p, 1});
    el = cw{p, 2};
    size_field = fieldnames(el){2};   % width or radius
    base = [{el, grid, m, 8, 1e6}, cw{p, 3}];
    cases = {
      1, 'amplitude', exp(1i * pi / 3), 'Transducer element 1: field "amplitude" must be a real number, not a complex one.';
      1, 'phase', 1i, 'Transducer element 1: field "phase" must be a real number, not a complex one.';
      1, size_field, 1e-3 + 1e-4i, ['Transducer element 1: field "', size_field, '" must be a real number, not a complex one.'];
      1, size_field, -1e-3, ['Transducer element 1: field "', size_field, '" must not be negative.'];
      1, 'amplitude', [1 2], 'Transducer element 1: field "amplitude" must be one number, not a 1 x 2 array.';
      3, 'soundspeed', 1540 + 1i, 'Medium field "soundspeed" must be a real number, not a complex one.';
      3, 'density', [1000 1100], 'Medium field "density" must be one number, not a 1 x 2 array.';
      2, 'ymin', NaN, 'Coordinate grid field "ymin" must be a finite number.';
      2, 'ymin', -Inf, 'Coordinate grid field "ymin" must be a finite number.';
      2, 'delta', [Inf 0 1e-3], 'Coordinate grid field "delta" must hold three finite numbers.';
      2, 'xmin', -1e-3 + 1i, 'Coordinate grid field "xmin" must be a real number, not a complex one.';
      4, '', [8 16], 'ndiv must be one number, not a 1 x 2 array.';
      4, '', 8 + 1i, 'ndiv must be a real number, not a complex one.';
      5, '', [1e6 2e6], 'Frequency must be one number, not a 1 x 2 array.';
      5, '', -1e6, 'Frequency must not be negative.';
    };
    for k = 1:rows(cases)
      args = changed(base, cases(k, 1:3));
      expect_error(@() take(f, args), cases{k, 4});
    end
    % single and integer values read as their doubles.
    want = f(base{:});
    args = base;
    args{1}.center = single([0 0 0]);
    args{1}.amplitude = single(1);
    args{1}.euler = int8([0 0 0]);
    args{4} = int32(8);
    assert(isequal(f(args{:}), want), '%s: other numeric classes answer differently', cw{p, 1});
    zero_imaginary_parts(f, base, 1, 'Transducer element 1: field "euler" must hold three real values.');
    args = base;
    args{2}.delta = complex(grid.delta, 0);
    assert(iscomplex(args{2}.delta) && isequal(f(args{:}), f(base{:})), '%s: a complex delta differs', cw{p, 1});
  end

  % The imaging plug-ins.
  [el, sc, ~, exc, ~] = one_rect_setup();
  [names, pairwise] = imaging_plugins();
  vector_scatterers = struct('x', [0.3e-3 -1e-3], 'y', [0 0], 'z', [10e-3 12e-3], 'amplitude', [1 1]);
  hint = ' Scatterers are a structure array with one element per scatterer.';
  circ = struct('shape', 'circ', 'radius', -1e-3, 'center', [0 0 0], 'euler', [0 0 0], 'amplitude', 1, ...
                'time_delay', 0);
  fs = 50e6;
  sampled = struct('signal', sin(2 * pi * 5e6 * (0:29) / fs), 'ts', 1e-9, 'w', 29 / fs, 'clip_threshold', 0);
  long = struct('signal', sin(2 * pi * 5e6 * (0:29) / fs), 'ts', 1 / fs, 'w', 1.5e-6, 'clip_threshold', 0);
  for p = 1:numel(names)
    f = str2func(names{p});
    base = plugin_arguments({el, el, sc, m, fs, 4, 1, exc, exc}, pairwise(p));
    nearfield = p >= 4;
    cases = {
      4, 'soundspeed', 1540 + 1i, 'Medium field "soundspeed" must be a real number, not a complex one.';
      4, 'density', 1000 + 1i, 'Medium field "density" must be a real number, not a complex one.';
      5, '', [100e6 200e6], 'fs must be one number, not a 1 x 2 array.';
      6, '', [16 40], 'ndiv must be one number, not a 1 x 2 array.';
      7, '', [2 7], 'Number of A-lines must be one number, not a 1 x 2 array.';
      3, '', vector_scatterers, ['Scatterer 1: field "x" must be one number, not a 1 x 2 array.', hint];
      1, '', circ, 'Transmit transducer element 1: field "radius" must not be negative.';
      2, 'width', -1e-3, 'Receive transducer element 1: field "width" must not be negative.';
    };
    if nearfield
      cases(end + 1, :) = {8, '', long, ['Excitation function field "w" must not exceed the signal''s length, ', ...
                                         '30 samples at ts = 2e-08 s (6e-07 s): beyond it the signal would repeat ', ...
                                         '(w = 1.5e-06 s).']};
    else
      cases(end + 1, :) = {8, '', sampled, ['Excitation function field "ts" must equal 1/fs: this plug-in takes ', ...
                                            'the signal''s samples as spaced 1/fs (ts = 1e-09 s, 1/fs = 2e-08 s).']};
    end
    for k = 1:rows(cases)
      args = changed(base, cases(k, 1:3));
      expect_error(@() take(f, args), cases{k, 4});
    end
    want = f(base{:});
    args = base;
    args{1}.center = single([0 0 0]);
    args{2}.amplitude = single(1);
    args{2}.time_delay = int8(0);
    args{2}.euler = int16([0 0 0]);
    args{5} = single(fs);
    assert(isequal(f(args{:}), want), '%s: other numeric classes answer differently', names{p});
    zero_imaginary_parts(f, base, 2, 'Receive transducer element 1: field "euler" must hold three real values.');
    % A sampled pulse of values that single holds exactly.
    pulse = struct('signal', [0 0.5 1 0.5 0 -0.5 -1 -0.5 0], 'ts', 1 / fs, 'w', 8 / fs, 'clip_threshold', 0);
    args = base;
    args{8} = pulse;
    want = f(args{:});
    args{8}.signal = single(pulse.signal);
    assert(isequal(f(args{:}), want), '%s: a single signal answers differently', names{p});
  end

  % warmfield.
  pressure = zeros(5, 5, 5);
  pressure(3, 3, 3) = 1e5;
  base = {pressure, m, 2^-10, 2^-10, 2^-10, 10};   % steps that single holds exactly
  cases = {
    3, '', 2^-10 + 1e-3i, 'dx must be a real number, not a complex one.';
    5, '', [1e-3 2e-3], 'dz must be one number, not a 1 x 2 array.';
    6, '', [10 20], 'Number of iterations must be one number, not a 1 x 2 array.';
    2, 'thermalconductivity', 0.5 + 1i, 'Medium field "thermalconductivity" must be a real number, not a complex one.';
  };
  for k = 1:rows(cases)
    args = changed(base, cases(k, 1:3));
    expect_error(@() take(@warmfield, args), cases{k, 4});
  end
  want = warmfield(base{:});
  args = base;
  args{3} = single(2^-10);
  args{6} = uint8(10);
  assert(isequal(warmfield(args{:}), want), 'warmfield: other numeric classes answer differently');
  got = warmfield(single(pressure), base{2:end});
  assert(max(abs(got(:) - want(:))) <= 1e-12 * max(abs(want(:))), 'warmfield: a single pressure answers differently');
end

function args = changed(args, c)
% Argument c{1} replaced by c{3}, or its field c{2} (of every element) set to c{3}.
  if isempty(c{2})
    args{c{1}} = c{3};
  else
    s = args{c{1}};
    for i = 1:numel(s)
      s(i).(c{2}) = c{3};
    end
    args{c{1}} = s;
  end
end

function zero_imaginary_parts(f, base, k, refused)
% Complex values whose imaginary parts are all zero read as their real parts,
% arrays as scalars: the transducer array of argument k, placed off the origin
% and tilted, answers as with real values (Octave keeps complex(x, 0) complex in
% a structure field; single(complex(x, 0)) would come back real).  A non-zero
% imaginary part in "euler" is refused with message refused.
  args = base;
  args{k}.center = [2e-4 -1e-4 0];
  args{k}.euler = [0.1 0 0];
  want = f(args{:});
  args{k}.center = complex(args{k}.center, 0);
  args{k}.euler = complex(args{k}.euler, 0);
  args{k}.amplitude = complex(1, 0);
  assert(iscomplex(args{k}.center) && iscomplex(args{k}.amplitude));
  assert(isequal(f(args{:}), want), '%s: zero imaginary parts answer differently', func2str(f));
  args{k}.euler = complex([0.1 0 0], [0 0 1e-9]);
  expect_error(@() take(f, args), refused);
end

function take(f, args)
  x = f(args{:}); %#ok<NASGU>
end
