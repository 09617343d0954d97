function test_imaging_refusals()
% The refusals shared by the seven imaging plug-ins, in Octave: each input below
% ends every plug-in's call with the same message, where it used to give NaN
% data, zeros or a message about something else.
  fs = 50e6; f0 = 5e6; pw = 0.4e-6;
  m = default_medium();
  exc = struct('type', 1, 'A0', 1, 'f0', f0, 'pulse_width', pw, 'B', 0);
  el = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, 'center', [0 0 0], 'euler', [0 0 0], ...
              'amplitude', 1, 'time_delay', 0);
  sc = struct('x', 0, 'y', 0, 'z', 4e-3, 'amplitude', 1);
  % The nine imaging arguments; the pairwise plug-ins take dec_factor 1 as well.
  base = {el, el, sc, m, fs, 4, 1, exc, exc};
  [plugins, pairwise] = imaging_plugins();

  density = 'Medium field "density" must be a finite number greater than 0.';
  values = 'Excitation function gives values that are not finite numbers.';
  m0 = m; m0.density = 0;
  mnan = m; mnan.density = NaN;
  c0 = m; c0.soundspeed = 0;
  grow = exc; grow.type = 3; grow.B = -2^31;           % exp(2^31 t) overflows inside the pulse
  sig = struct('signal', [0 1 NaN -1 0], 'ts', 1 / fs, 'w', 4 / fs, 'clip_threshold', 0.5);
  wide = el; wide.width = NaN;
  nul = el; nul.shape = ['rect' char(0) 'xyz'];
  hot = el; hot.amplitude = Inf;
  cold = el; cold.amplitude = -Inf;
  amplitude = @(side) [side ' transducer element 1: field "amplitude" must hold finite numbers or NaN.'];
  cases = {
    4, m0, density;
    4, mnan, density;
    4, c0, 'Medium field "soundspeed" must be a finite number greater than 0.';
    5, 1e-300, 'fs must lie between 1e-100 and 1e100.';
    6, 1e10, 'ndiv is too large: it must be less than 2147483648.';
    7, 1e10, 'Number of A-lines is too large: it must be less than 2147483648.';
    3, struct('x', {0, 0}, 'y', 0, 'z', {4e-3, NaN}, 'amplitude', 1), 'Scatterer 2: field "z" must be a finite number.';
    2, wide, 'Receive transducer element 1: field "width" must be a finite number.';
    1, nul, 'Invalid transducer shape identifier.';
    1, hot, amplitude('Transmit');
    2, cold, amplitude('Receive');
    8, grow, values;
    9, grow, values;
    8, sig, 'Excitation function field "signal" must hold finite numbers.';
    9, setfield(setfield(sig, 'signal', [0 1 0 -1 0]), 'w', NaN), 'Excitation function field "w" must be a finite number.';
    8, setfield(exc, 'pulse_width', Inf), 'Excitation function field "pulse_width" must be a finite number.';
    9, setfield(exc, 'A0', NaN), 'Excitation function field "A0" must be a finite number.';
  };
  expect_imaging_refusals(base, cases);
  % The same calls with usable values run and give finite data.
  for p = 1:numel(plugins)
    f = str2func(plugins{p});
    args = plugin_arguments(base, pairwise(p));
    rf = f(args{:});
    assert(all(isfinite(rf(:))) && any(rf(:) != 0), '%s: finite data expected', plugins{p});
  end
end
