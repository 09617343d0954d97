function test_shell_fields()
% Spherical cap and spherical ring field operations under Octave's MEX
% interface: the on-axis closed form, four lanes against double precision,
% ring = outer cap - inner cap, the impulse response on the axis in front of
% and behind the shell, and the nearfield decompositions against direct
% evaluation.
  a = 10e-3; R = 50e-3; h = sqrt(R^2 - a^2);
  f0 = 1e6; c = 1500; rho = 1000; dB = 0.5;
  med = [f0 c rho dB];
  alpha = dB * 100 * f0 / 1e6 / 8.685889638065037;
  k = 6.28318530717958 / (c / f0);
  E = @(d) exp(-(alpha + 1i * k) * d);
  w = 1.3 * exp(0.4i);

  % On the axis: rho c w (E(z) - E(r_e)) / (1 - z/R), r_e the distance to the rim.
  z = [0; 0.01; 0.045; 0.055; 0.12];
  re = sqrt(a^2 + (z - R + h).^2);
  [p, status] = shell_probe('fnm_cw', [a R], [zeros(5, 2) z], med, 16, [1.3 0.4]);
  assert(status, 0);
  want = rho * c * w * (E(z) - E(re)) ./ (1 - z / R);
  assert(abs(p - want) <= 1e-10 * abs(want));

  % Four lanes against double precision, N not a multiple of four.
  pts = [3e-3 0 0.03; 0 4e-3 0.06; 2e-3 -2e-3 0.049; 0.015 0 0.01; 0 0 0; 0 0 R];
  d = shell_probe('fnm_cw', [a R], pts, med, 37, [1 0]);
  s = shell_probe('fnm_cw_sse', [a R], pts, med, 37, [1 0]);
  assert(abs(s - d) <= 1e-4 * rho * c);
  d = shell_probe('rayleigh_cw', [a R], pts, med, 37, [1 0]);
  s = shell_probe('rayleigh_cw_sse', [a R], pts, med, 37, [1 0]);
  assert(abs(s - d) <= 1e-4 * rho * c + 2e-5 * abs(d));

  % Ring: outer cap minus inner cap by both methods.
  ai = 4e-3;
  pts = [0 0 0.02; 5e-3 3e-3 0.035; 0 0 R; 0.02 0 0.005];
  for op = {'fnm_cw', 'rayleigh_cw'}
    r = shell_probe(op{1}, [ai a R], pts, med, 24, [1.3 0.4]);
    o = shell_probe(op{1}, [a R], pts, med, 24, [1.3 0.4]);
    i = shell_probe(op{1}, [ai R], pts, med, 24, [1.3 0.4]);
    assert(abs(r - (o - i)) <= 1e-12 * (abs(o) + abs(i)));
  end

  % Impulse response on the axis: R c / |R - z| between the apex and the rim
  % arrivals, also behind the shell (z < 0).
  delay = 1e-6;
  zz = [0.02; -0.005];
  [hr, window] = shell_probe('impulse', [a R], [0 0 zz(1); 0 0 zz(2)], med, [2e-9 0 6e-5], [0.7 delay]);
  t = (0:size(hr, 1) - 1)' * 2e-9 - delay;
  for j = 1:2
    rim = sqrt(a^2 + (zz(j) - R + h)^2);
    on = t > abs(zz(j)) / c + 1e-12 & t < rim / c - 1e-12;
    edge = abs(t - abs(zz(j)) / c) <= 1e-12 | abs(t - rim / c) <= 1e-12;
    V = R * c / (R - zz(j));
    assert(hr(~edge, j), 0.7 * V * on(~edge), 1e-9 * V);
  end
  assert(window, [0.005 / c, sqrt(a^2 + (0.02 - R + h)^2) / c] + delay, 1e-15);

  % Nearfield: decompositions against direct evaluation; nothing behind the
  % shell except from the behind-source forms.
  pulse = [2 1 1e6 3e-6 0];
  pts = [0 0 0.03; 4e-3 1e-3 0.048; 0 0 R; 0 0 -5e-3];
  settings = [5e-9 0 8e-5 32];
  direct = shell_probe('fnm_transient', [a R], pts, med, settings, [1 2e-7], pulse);
  tsd = shell_probe('fnm_tsd', [a R], pts, med, settings, [1 2e-7], pulse);
  assert(abs(tsd - direct) <= 1e-8 * max(abs(direct(:))));
  assert(all(direct(:, 4) == 0));
  behind = shell_probe('fnm_tsd_behind_source', [a R], pts, med, settings, [1 2e-7], pulse);
  assert(max(abs(behind(:, 4))) > 0);
  assert(behind(:, 1:3), tsd(:, 1:3));

  % A cap wider than its sphere is refused.
  msg = 'SphericalTransducer: the aperture radius must lie between 0 and the radius of curvature, and the radius of curvature must be positive (aperture radius 0.06, radius of curvature 0.05).';
  try
    shell_probe('fnm_cw', [0.06 R], [0 0 0.01], med, 8, [1 0]);
    error('a cap wider than its sphere was accepted');
  catch err
    assert(strcmp(regexprep(err.message, '^shell_probe: ', '', 'once'), msg), err.message);
  end
end
