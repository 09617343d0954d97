function test_flat_transient()
% Transient operations of the disc and the ring under Octave's MEX interface:
% the closed form on the axis, ring = outer - inner disc, the complex
% decomposition of a sampled signal (spectrum from Octave's fft) against the
% direct evaluation, single against double precision, and the end of the call
% when a sampled signal is asked for its real decomposition.
  a = 2e-3; b = 5e-3; c = 1500; rho = 1000;
  med = [c rho];
  span = [2e-8 0 3e-5];
  amp = 0.7; delay = 1.2e-6;
  A0 = 1.3; f0 = 1e6; pw = 3e-6;
  pulse = struct('type', 2, 'A0', A0, 'f0', f0, 'pulse_width', pw, 'B', 0);
  w0 = 6.28318530717958 * f0; ww = 6.28318530717958 / pw;
  v = @(t) (t > 0 & t < pw) .* A0 .* (1 - cos(ww * t)) .* sin(w0 * t);
  t = (0:round(span(3) / span(1)))' * span(1);

  % On the axis of the disc and of the ring: differences of delayed pulses.
  z = 9e-3;
  want_disc = amp * rho * c * (v(t - z / c - delay) - v(t - sqrt(z^2 + b^2) / c - delay));
  want_ring = amp * rho * c * (v(t - sqrt(z^2 + a^2) / c - delay) - v(t - sqrt(z^2 + b^2) / c - delay));
  for op = {'fnm_tsd', 'fnm_transient', 'fnm_fdtsd'}
    [p, window, status] = flatprobe(op{1}, b, [0 0 z], med, 16, span, [amp delay], pulse);
    assert(status, 0);
    assert(window, [z / c, sqrt(z^2 + b^2) / c] + delay, 1e-18);
    assert(max(abs(p - want_disc)) <= 1e-9 * rho * c);
    p = flatprobe(op{1}, [a b], [0 0 z], med, 16, span, [amp delay], pulse);
    assert(max(abs(p - want_ring)) <= 1e-9 * rho * c);
  end

  % Ring = outer disc - inner disc off the axis, inside and outside the shadow.
  pts = [0.7*b 0.2*b 1.2*b; 0.1*b 0.2*b 0.8*b; 1.6*b -0.5*b 0.9*b];
  for op = {'fnm_tsd', 'fnm_transient', 'impulse'}
    r = flatprobe(op{1}, [a b], pts, med, 48, span, [amp delay], pulse);
    o = flatprobe(op{1}, b, pts, med, 48, span, [amp delay], pulse);
    i = flatprobe(op{1}, a, pts, med, 48, span, [amp delay], pulse);
    assert(max(abs(r(:) - (o(:) - i(:)))) <= 1e-12 * max(abs(o(:))));
    assert(all(max(abs(r)) > 0));
  end

  % Single against double precision.
  d = flatprobe('fnm_tsd', b, pts, med, 48, span, [amp delay], pulse);
  for op = {'fnm_tsd_low_precision', 'fnm_tsd_sse'}
    s = flatprobe(op{1}, b, pts, med, 48, span, [amp delay], pulse);
    assert(max(abs(s(:) - d(:))) <= 2e-5 * max(abs(d(:))));
  end

  % A sampled Hanning pulse: its complex decomposition against the direct
  % evaluation of the same signal.  The two decide a sample that falls exactly
  % on the end of the signal differently (window bound or support test), so the
  % time step keeps the bounds off the samples.
  ts = 2.5e-8;
  signal = struct('signal', v((0:120) * ts), 'ts', ts, 'w', 120 * ts, 'clip_threshold', 0);
  odd_span = [1.7e-8 0 3e-5];
  for radii = {b, [a b]}
    f = flatprobe('fnm_fdtsd', radii{1}, pts, med, 48, odd_span, [amp delay], signal);
    g = flatprobe('fnm_transient', radii{1}, pts, med, 48, odd_span, [amp delay], signal);
    assert(max(abs(f(:))) > 1e4);
    assert(max(abs(f(:) - g(:))) <= 1e-7 * max(abs(g(:))));
  end
  expect_error(@() flatprobe('fnm_tsd', b, pts, med, 8, span, [amp delay], signal), ...
               'A sampled excitation has no real time-space decomposition; use the frequency-domain operations (fnm_fdtsd).');
end
