function test_echoduet()
% echoduet, echochannels and echosum in Octave: one rectangle on axis against the
% closed-form echo, the sums that relate the three plug-ins, the start index and
% its warning, decimation, and a few refusals.
  fs = 50e6; f0 = 5e6; pw = 0.61e-6; z = 5.1e-3; c = 1540; rho = 1000;
  m = default_medium();
  m.soundspeed = c; m.density = rho;
  exc = struct('type', 1, 'A0', 1, 'f0', f0, 'pulse_width', pw, 'B', 0);
  el = rect_array(0, 1, 0);
  sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 0.7);

  % Closed-form echo: rectangle response on its axis, sampled on its window.
  a = 0.5e-3; b = 0.25e-3;
  tfar = sqrt(a^2 + b^2 + z^2) / c;
  ib = floor(z / c * fs); ie = ceil((tfar + pw) * fs);
  t = ((0:ie - ib - 1) * (1 / fs) + ib * (1 / fs))';
  h = rect_axis(t, a, b, z, c);
  d = 2 * pi * f0 * cos(2 * pi * f0 * (0:floor(pw * fs))' / fs);
  v = 0.7 * conv(conv(h, h), conv(d, d));
  R = 2 * ceil(2 * (tfar + pw) * fs);
  col = zeros(R, 1);
  col(2 * ib + (1:numel(v))) = v;
  want = gradient(col, 1 / fs) * rho / fs^3 / (2 * c^2);

  [rf, s0] = echoduet(el, el, sc, m, fs, 4, 1, exc, exc, 1);
  assert(size(rf), [R 1]);
  assert(s0, 0);
  assert(rf, want, 1e-9 * max(abs(want)));
  assert(echochannels(el, el, sc, m, fs, 4, 1, exc, exc), want, 1e-9 * max(abs(want)));
  assert(echosum(el, el, sc, m, fs, 4, 1, exc, exc), want, 1e-9 * max(abs(want)));

  % Two elements per side, two A-lines, two scatterers: channels are the sums of
  % their pairs, the summed trace is the sum of the channels.
  tx = rect_array([-1e-3 1e-3], {[1 0.5], [0.8 1]}, {[0 30e-9], [20e-9 0]});
  rx = rect_array([-0.5e-3 0.7e-3], {[1 0], [0.6 1]}, {[0 0], [10e-9 0]});
  sc2 = struct('x', {0.3e-3, -0.8e-3}, 'y', {0, 0.2e-3}, 'z', {5.1e-3, 6.3e-3}, 'amplitude', {1, 0.5});
  duet = echoduet(tx, rx, sc2, m, fs, 4, 2, exc, exc, 1);
  ch = echochannels(tx, rx, sc2, m, fs, 4, 2, exc, exc);
  sm = echosum(tx, rx, sc2, m, fs, 4, 2, exc, exc);
  n = size(duet, 1);
  assert(size(duet), [n 2 2 2]);
  assert(size(ch), [n 2 2]);
  assert(size(sm), [n 2]);
  tol = 1e-9 * max(abs(ch(:)));
  assert(ch, squeeze(sum(duet, 2)), tol);
  assert(sm, squeeze(sum(ch, 2)), tol);
  assert(all(ch(:, 1, 2) == 0));

  % The values the C++ tests pin for the project's host on the same call.
  assert(n, 992);
  assert(sum(abs(sm(:))), 15579.128889406364, 1e-10 * 15579.13);
  [~, where] = max(abs(sm(:)));
  assert(where, 365);
  assert(sm(where), 314.54730345284139, 1e-10 * 314.55);
  assert(sm(where + 5), -283.47070924262721, 1e-10 * 314.55);

  % Negative delays: the start index and its warning.
  lastwarn('');
  late = rect_array(0, 1, -400 / fs);
  [rf2, s2] = echochannels(late, el, sc, m, fs, 4, 1, exc, exc);
  assert(s2, -70);
  assert(lastwarn(), ['Due to negative time delays and the proximity of scatterers to the transducer face, ' ...
                      'image_data starts at t = -1.4e-06 seconds.']);
  ref = echochannels(el, el, sc, m, fs, 4, 1, exc, exc);
  assert(rf2(2:R - 330), ref(332:R), 1e-9 * max(abs(ref)));
  [~, s3] = echoduet(late, el, sc, m, fs, 4, 1, exc, exc, 3);
  assert(s3, -23);

  % Decimation keeps in each row the dec_factor 1 trace at the row's own time,
  % also with a start index below 0 (oracle in check_decimated_rows).
  check_decimated_rows(@echoduet, m, 4, @(f) rho / f^3 / (2 * c^2));

  % Refusals.
  expect_error(@() echoduet(el, el, sc, m, fs, 4, 1, exc, exc, 1), ...
               'This function requires one or two output parameters.');
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, 1, exc, exc)), ...
               'This function requires 10 arguments. See the documentation for details.');
  expect_error(@() assign1(@() echosum(el, el, sc, m, fs, 4, 1, exc, exc, 1)), ...
               'This function requires 9 arguments. See the documentation for details.');
  expect_error(@() assign1(@() echochannels(el, el, sc, m, fs + 1i, 4, 1, exc, exc)), 'fs must be be a real number.');
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, 0.9, exc, exc, 1)), ...
               'Number of A-lines must be greater than zero.');
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, 1, exc, exc, 0.9)), ...
               'dec_factor must be a real number greater than 1.');
  % Counts of 2^31 or more are too large; below the 32-bit range they keep the texts above.
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, 1, exc, exc, 1e10)), ...
               'dec_factor is too large: it must be less than 2147483648.');
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, 1, exc, exc, -1e10)), ...
               'dec_factor must be a real number greater than 1.');
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, -1e10, exc, exc, 1)), ...
               'Number of A-lines must be greater than zero.');
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, 2^31, exc, exc, 1)), ...
               'Number of A-lines is too large: it must be less than 2147483648.');
  expect_error(@() assign1(@() echoduet(el, el, sc, m, 1e300, 4, 1, exc, exc, 1)), ...
               'fs must lie between 1e-100 and 1e100.');
  bad = el; bad.shape = 'RECT';
  expect_error(@() assign1(@() echosum(el, bad, sc, m, fs, 4, 1, exc, exc)), 'Invalid transducer shape identifier.');
  expect_error(@() assign1(@() echosum(rect_array(0, 1, [0 0]), el, sc, m, fs, 4, 1, exc, exc)), ...
               'Incorrect number of time delay values.');
  % Sparse arrays hold only their nonzero values: refused, never read as full.
  sp = rect_array(0, 1, 0); sp.amplitude = sparse(1);
  expect_error(@() assign1(@() echosum(sp, el, sc, m, fs, 4, 1, exc, exc)), ...
               'Transmit transducer element 1: field "amplitude" must hold real values.');
  sp = rect_array(0, 1, 0); sp.time_delay = sparse(0);
  expect_error(@() assign1(@() glidesum(el, sp, sc, m, fs, 4, 1, exc, exc)), ...
               'Receive transducer element 1: field "time_delay" must hold real values.');
  sp = rect_array(0, 1, 0); sp.center = sparse([0 0 1e-3]);
  expect_error(@() assign1(@() echochannels(sp, el, sc, m, fs, 4, 1, exc, exc)), ...
               'Transmit transducer element 1: field "center" must hold three real values.');
  sig = struct('signal', sparse(sin(2 * pi * f0 * (0:30) / fs)), 'ts', 1 / fs, 'w', 30 / fs, 'clip_threshold', 0);
  expect_error(@() assign1(@() echoduet(el, el, sc, m, fs, 4, 1, sig, exc, 1)), ...
               'Excitation function field "signal" must be a non-empty real numeric array.');
  sp = rect_array(0, 1, 0); sp.euler = sparse([0 0 0]);
  expect_error(@() assign1(@() fluxchannels(el, sp, sc, m, fs, 4, 1, exc, exc)), ...
               'Receive transducer element 1: field "euler" must hold three real values.');
  expect_error(@() assign1(@() echochannels(el, el, struct('x', {}, 'y', {}, 'z', {}, 'amplitude', {}), ...
                                            m, fs, 4, 1, exc, exc)), 'At least one scatterer required.');
  expect_error(@() assign1(@() echochannels(rect_array(0, 0, 0), el, sc, m, fs, 4, 1, exc, exc)), ...
               'At least one non-zero transmit transducer amplitude required.');
end

function s = rect_array(x, amplitude, delay)
  if ~iscell(amplitude)
    amplitude = {amplitude}; delay = {delay};
  end
  n = numel(x);
  s = struct('shape', repmat({'rect'}, 1, n), 'width', 1e-3, 'height', 0.5e-3, ...
             'center', arrayfun(@(v) [v 0 0], x, 'UniformOutput', false), 'euler', [0 0 0], ...
             'amplitude', amplitude, 'time_delay', delay);
end

function h = rect_axis(t, a, b, z, c)
  tz = abs(z) / c; tf = sqrt(a^2 + b^2 + z^2) / c;
  ta = sqrt(a^2 + z^2) / c; tb = sqrt(b^2 + z^2) / c;
  sg = sqrt(max(t.^2 * c^2 - z^2, 0));
  h = (c / 4) * (t >= tz & t <= tf);
  in = t >= ta & t <= tf & sg >= a;
  h(in) -= c / (2 * pi) * acos(a ./ sg(in));
  in = t >= tb & t <= tf & sg >= b;
  h(in) -= c / (2 * pi) * acos(b ./ sg(in));
  h = 4 * h;
end

function assign1(f)
  x = f(); %#ok<NASGU>
end
