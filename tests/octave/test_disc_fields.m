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
  assert(abs(s - d) <= fnm_sse_bound(a, pts, med, 13, 1));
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

function b = fnm_sse_bound(a, pts, med, N, w)
% Bound on |fnm_cw_sse - fnm_cw| at each point (element frame, weight of
% magnitude w, N-point rule).  Per node the four-lane code forms
% t = W g (E(R) - E(z)), g = n (1/D), n = C rho - a, D = Q - C2 rho,
% Q = rho^2 + a^2, R = sqrt(z^2 + D), in single precision (u = 2^-24), with 1/D
% from the approximate reciprocal, whose relative error is at most 1.5 2^-12 on
% any processor and nothing tighter.  So the bound is
%   1.5 2^-12 sum |t^|                                     (the reciprocal)
%   + sum (|W| (|g^ - g| |E^ - Ez^| + |g| e_E) + 3u |t^|)    (rounding per node)
%   + (ceil(N/4) + 2) sqrt(2) u sum |t^|         (lane sums, then two additions)
% ^ marking float values, bounded through the exact ones and the count of
% roundings in each formula (rounded up; the double sum's own rounding, 2^-29 of
% these, lies in that margin).  e_E bounds the error of E^ - Ez^: the path
% length's error times k and alpha, 2 ulp of exp_ps, 2e-6 per part of sincos_ps
% (the bound its test holds it to) and the products.  Next to the rim the float
% D may round to zero or below (exact D <= e_D) and the node is left out, its
% exact term being the error then; a positive float D is at least u Q / 4 (a
% difference of floats near Q), which bounds |g^|.
  u = 2^-24; rcp = 1.5 * 2^-12; sincos_error = 2e-6;
  rho0 = med(3); c = med(2);
  alpha = med(4) * 100 * med(1) / 1e6 / 8.685889638065037;
  k = 6.28318530717958 / (c / med(1));
  E = @(d) exp(-(alpha + 1i * k) * d);
  % Error of the float e^{-(alpha + ik) d} when the float path length is off by
  % at most ed (its products with alpha and k round three more times).
  function e = propagation_error(d, ed)
    dd = ed + 3 * u * d;
    assert(all(k * (d + dd) <= 1e5), 'beyond the documented range of sincos_ps');
    e = exp(-alpha * (d - dd)) .* (expm1(alpha * dd) + k * dd + sqrt(2) * sincos_error + 8 * u);
  end
  % The Gauss-Legendre rule (Golub-Welsch) mapped to [0, pi], as cosines.
  beta = (1:N-1) ./ sqrt(4 * (1:N-1).^2 - 1);
  [V, L] = eig(diag(beta, 1) + diag(beta, -1));
  C = cos(pi / 2 * (diag(L) + 1));
  W = pi / 2 * 2 * V(1, :)'.^2;
  b = zeros(rows(pts), 1);
  for i = 1:rows(pts)
    r = hypot(pts(i, 1), pts(i, 2)); z = pts(i, 3);
    Q = r^2 + a^2;
    C2r = abs(2 * a * C) * r;
    D = Q - 2 * a * C * r;
    n = C * r - a;
    eD = 7 * u * (Q + C2r);
    en = 7 * u * (abs(C) * r + a);
    inv_hi = 1 ./ max(D - eD, u * Q / 4);
    g = n ./ D;
    eg = en .* inv_hi + abs(n) .* eD .* inv_hi ./ D;
    R = sqrt(z^2 + D);
    es = 5 * u * z^2 + 8 * u * (Q + C2r);
    eR = min(es ./ R, sqrt(es)) + u * (R + sqrt(es));
    diff = abs(E(R) - E(z));
    eE = propagation_error(R, eR) + propagation_error(z, 0) + 2 * u * (exp(-alpha * R) + exp(-alpha * z));
    kept = abs(W) .* min(abs(g) + eg, (abs(n) + en) .* inv_hi) .* (diff + eE);
    t = abs(W .* g) .* diff;
    err = min(abs(W) .* (eg .* (diff + eE) + abs(g) .* eE), t + kept) + (rcp + 3 * u) * kept;
    err(D <= eD) = max(err(D <= eD), t(D <= eD));
    b(i) = sum(err) + (ceil(N / 4) + 2) * u * sqrt(2) * sum(kept);
  end
  b = rho0 * c * (a / pi) * w * b;
end

