function test_excitation()
% The excitation structure read in Octave: the sampled signal's bins come from
% Octave's own fft, the analytic pulses from their formulas, and malformed
% structures are refused with messages naming the field.
  ts = 1e-7;
  x = [0.3 1.7 -2.0 0.9 2.5 -1.1 0.4 -0.6];
  s = struct('signal', x, 'ts', ts, 'w', 7 * ts, 'clip_threshold', 0);
  [v, terms] = excitation_probe(s, 3, (0:7) * ts);
  assert(terms, [5 5 5]);
  assert(v, repmat(x(:), 1, 3), 1e-12);

  % Threshold -20 dB keeps bins above 1 % of the largest.
  j = 0:7;
  y = 10 + 5 * cos(2 * pi * j / 8) + 0.5 * cos(4 * pi * j / 8) + 0.05 * cos(6 * pi * j / 8);
  [v, terms] = excitation_probe(struct('signal', y, 'ts', ts, 'w', 7 * ts, 'clip_threshold', -20), 1, j * ts);
  assert(terms, 3);
  assert(v, (y - 0.05 * cos(6 * pi * j / 8))', 1e-12);

  % One analytic element per transducer element.
  a = struct('type', {1, 2.7}, 'A0', 2, 'f0', 1e6, 'pulse_width', 3e-6, 'B', 0);
  t = [0 0.25e-6 1.5e-6 3e-6];
  [v, terms] = excitation_probe(a, 2, t);
  w0 = 1e6 * 6.28318530717958;
  assert(terms, [2 6]);
  assert(v(:, 1), [0; 2 * sin(w0 * t(2:3))'; 0], 1e-12);
  ww = 6.28318530717958 / 3e-6;
  assert(v(:, 2), [0; 2 * (1 - cos(ww * t(2:3)')) .* sin(w0 * t(2:3)'); 0], 1e-12);

  refusals = {
    struct('signal', x, 'w', 1e-6, 'clip_threshold', 0), 1, 'Excitation function field "ts" is missing.';
    struct('signal', x, 'ts', 0, 'w', 1e-6, 'clip_threshold', 0), 1, 'Excitation function field "ts" must be a finite positive number.';
    struct('signal', x * 1i, 'ts', ts, 'w', 1e-6, 'clip_threshold', 0), 1, 'Excitation function field "signal" must be a non-empty real numeric array.';
    struct('signal', [], 'ts', ts, 'w', 1e-6, 'clip_threshold', 0), 1, 'Excitation function field "signal" must be a non-empty real numeric array.';
    struct('type', 4, 'A0', 1, 'f0', 1e6, 'pulse_width', 1e-6, 'B', 0), 1, 'Invalid excitation function type.';
    struct('type', {1, 1, 1}, 'A0', 1, 'f0', 1e6, 'pulse_width', 1e-6, 'B', 0), 4, 'Excitation function must have either exactly one row or one row per element.';
    struct('type', 1, 'A0', 'x', 'f0', 1e6, 'pulse_width', 1e-6, 'B', 0), 1, 'Excitation function field "A0" must be a real numeric scalar.';
    17, 1, 'Excitation function must be a structure.';
  };
  for k = 1:rows(refusals)
    try
      excitation_probe(refusals{k, 1}, refusals{k, 2}, 0);
      error('case %d was not refused', k);
    catch err
      assert(!isempty(strfind(err.message, refusals{k, 3})), 'case %d: %s', k, err.message);
    end
  end
end
