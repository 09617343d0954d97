function test_disc_fields()
% Disc and ring field operations under Octave's MEX interface: closed forms on
% the axis, ring = outer - inner disc, four-lane against double, the impulse
% response on the axis.
  a = 5e-3; b = 8e-3;
  f0 = 1e6; c = 1500; rho = 1000; dB = 0.5;
  med = [f0 c rho dB];
  alpha = dB * 100 * f0 / 1e6 / 8.685889638065037;
  k = 6.28318530717958 / (c / f0);
  E = @(d) exp(-(alpha + 1i * k) * d);
  w = 1.3 * exp(0.4i);

  % Nearfield sum on the axis: rho c w (E(z) - E(sqrt(z^2 + a^2))).
  z = [0; 1e-3; 5e-3; 0.05];
  pts = [zeros(4, 2) z];
  [p, status] = disc_probe('fnm_cw', a, pts, med, 9, [1.3 0.4]);
  assert(status, 0);
  want = rho * c * w * (E(z) - E(sqrt(z.^2 + a^2)));
  assert(abs(p - want) <= 1e-12 * abs(want));

  % Ring: outer disc minus inner disc, by both methods; nothing behind the face.
  pts = [0 0 0.5*b; 0.3*b 0.1*b 0; 1.5*b 0.4*b 2*b; 0.2*b 0 -1e-9];
  for op = {'fnm_cw', 'rayleigh_cw'}
    r = disc_probe(op{1}, [a b], pts, med, 20, [1.3 0.4]);
    o = disc_probe(op{1}, b, pts, med, 20, [1.3 0.4]);
    i = disc_probe(op{1}, a, pts, med, 20, [1.3 0.4]);
    assert(abs(r - (o - i)) <= 1e-12 * (abs(o) + abs(i)));
    assert(abs(r(4)), 0);
  end

  % Four lanes against double precision.
  pts = [0 0 2*a; 0.4*a 0.3*a 0.5*a; 2*a 0 a; a 0 0.01*a];
  d = disc_probe('fnm_cw', a, pts, med, 13, [1 0]);
  s = disc_probe('fnm_cw_sse', a, pts, med, 13, [1 0]);
  assert(abs(s - d) <= 3e-4 * rho * c);
  d = disc_probe('rayleigh_cw', a, pts, med, 13, [1 0]);
  s = disc_probe('rayleigh_cw_sse', a, pts, med, 13, [1 0]);
  assert(abs(s - d) <= 1e-4 * abs(d));

  % Weighted disc: nearfield and Rayleigh sums agree after the factor ik/(alpha + ik).
  pts = [0 0 3*a; 0.7*a -0.4*a 1.5*a];
  for index = 1:4
    fa = disc_probe('fnm_cw_apodized', a, pts, med, 40, [1 0], index);
    tw = disc_probe('taperwave', a, pts, med, 300, [1 0], index);
    assert(abs(fa * (1i * k) / (alpha + 1i * k) - tw) <= 1e-4 * rho * c);
  end

  % The ring has no weighted method.
  [~, status] = disc_probe('taperwave', [a b], pts, med, 8, [1 0]);
  assert(status, 1);

  % Impulse response on the axis: c between z/c and sqrt(z^2 + a^2)/c after the delay.
  zz = 0.02; delay = 2e-6;
  [h, window] = disc_probe('impulse', a, [0 0 zz; 0 0 -zz], med, [1e-8 14e-6 17e-6], [0.7 delay]);
  t = 14e-6 + (0:size(h, 1) - 1)' * 1e-8 - delay;
  on = t >= zz / c & t <= sqrt(zz^2 + a^2) / c;
  assert(h(:, 1), 0.7 * c * on);
  assert(h(:, 2), h(:, 1));
  assert(window, [zz / c, sqrt(zz^2 + a^2) / c] + delay, 1e-18);
end
