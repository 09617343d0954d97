function test_rect_fields()
% Rectangular element under Octave's MEX interface: the Gauss-rule Rayleigh sum
% against the fast nearfield method, four lanes against double, one far
% radiator in closed form; the transient methods against each other for an
% analytic pulse and a sampled signal, and the plane wave on the axis.
  sz = [4e-3 6e-3];
  f0 = 1e6; c = 1500; rho = 1000;
  lam = c / f0;
  k = 6.28318530717958 / lam;
  pts = [0.5e-3 -1e-3 lam; 3.2e-3 1e-3 5*lam; -3.5e-3 -5e-3 2*lam; 0 0 20*lam];

  % Without attenuation the nearfield sum is the Rayleigh integral.
  med = [f0 c rho 0];
  [r, status] = rect_probe('rayleigh_cw', sz, pts, med, 160, [1.3 0.4]);
  assert(status, 0);
  f = rect_probe('fnm_cw', sz, pts, med, 64, [1.3 0.4]);
  assert(abs(r - f) <= 2e-7 * abs(f));
  s = rect_probe('rayleigh_cw_sse', sz, pts, med, 7, [1.3 0.4]);
  d = rect_probe('rayleigh_cw', sz, pts, med, 7, [1.3 0.4]);
  assert(abs(s - d) <= 2e-5 * max(abs(d)));

  % Far from the face one radiator of area width*height at the centre.
  far = [0.01 -0.02 0.05];
  med = [f0 c rho 0.4];
  alpha = 0.4 * 100 * f0 / 1e6 / 8.685889638065037;
  p = rect_probe('radiator_cw', sz, far, med, 1, [1 0.3]);
  R = norm(far);
  want = 1i * rho * f0 * exp(0.3i) * prod(sz) * exp(-(alpha + 1i * k) * R) / R;
  assert(abs(p - want) <= 1e-12 * abs(want));

  % Transient: a two-cycle Hanning pulse.
  med = [f0 c rho 0];
  pulse = struct('type', 2, 'A0', 1, 'f0', f0, 'pulse_width', 2e-6, 'B', 0);
  tpts = [0 0 5e-3; 0.7e-3 -1.1e-3 2e-3; 4e-3 1e-3 3e-3; -5e-3 -6e-3 4e-3; 0 0 -1e-3];
  settings = [16 2e-8 0.4e-6 12e-6];
  ref = rect_probe('fnm_transient', sz, tpts, med, settings, [1.2 0.8e-6], pulse);
  tol = 1e-9 * max(abs(ref(:)));
  for op = {'fnm_tsd', 'fnm_fdtsd', 'buffers'}
    [h, status] = rect_probe(op{1}, sz, tpts, med, settings, [1.2 0.8e-6], pulse);
    assert(status, 0);
    assert(h, ref, tol);
  end
  h = rect_probe('fnm_tsd_low_precision', sz, tpts, med, settings, [1.2 0.8e-6], pulse);
  assert(h, ref, 5e-5 * max(abs(ref(:))));
  assert(ref(:, 5), zeros(size(ref, 1), 1));

  % Before the first edge arrival on the axis of a wide element only the plane
  % wave rho c v(t - z/c) arrives.
  z = 3e-3;
  wide = rect_probe('fnm_tsd', [20e-3 20e-3], [0 0 z], med, [16 1e-8 0 6e-6], [1.2 0.8e-6], pulse);
  t = (0:numel(wide) - 1)' * 1e-8 - 0.8e-6;
  tt = t - z / c;
  v = (1 - cos(6.28318530717958 / 2e-6 * tt)) .* sin(6.28318530717958 * f0 * tt) .* (tt > 0 & tt < 2e-6);
  early = t < sqrt(z^2 + 10e-3^2) / c;
  assert(sum(early & v ~= 0) > 150);
  assert(wide(early), 1.2 * rho * c * v(early), 1e-6 * rho * c);

  % A sampled signal through its complex decomposition.
  ts = 2e-8; n = 101; tv = (0:n - 1) * ts;
  sig = 0.5 * (1 - cos(2 * pi * tv / tv(end))) .* sin(2 * pi * f0 * tv);
  sampled = struct('signal', sig, 'ts', ts, 'w', tv(end), 'clip_threshold', 0);
  settings = [8 2e-8 0.5e-6 8e-6];
  ref = rect_probe('fnm_transient', sz, tpts, med, settings, [1.4 0.3e-6], sampled);
  h = rect_probe('fnm_fdtsd', sz, tpts, med, settings, [1.4 0.3e-6], sampled);
  assert(max(abs(ref(:))) > 0.1 * rho * c);
  assert(h, ref, 1e-9 * max(abs(ref(:))));
end
