function readme_taperwave_weights()
% README_TAPERWAVE_WEIGHTS  taperwave's radial weightings, selector 0 to 4, against
% the Rayleigh integral i rho f0 int w(s) e^(-ikR)/R dS over the disc for each of
% the five weightings the README names (s the distance from the disc's centre over
% its radius): 1, cos(pi s/2), (1 + cos pi s)/2, 1 - s^2 and 1 - s^4.  The integral
% is taken by Gauss-Legendre rules of 200 radii and 400 angles (to about 1e-12 of
% the field at these points).  A 2 mm-radius disc at 1.5 MHz, c = 1540 m/s,
% lossless, taperwave at ndiv 400, at five points away from the face: on the axis
% at 5, 10 and 20 mm, and at (1.5, 0, 8) and (3, 1, 12) mm.  Each selector's field
% is within 1e-4 of the field of the weighting the README gives it (the midpoint
% rule's error at ndiv 400 is some 5e-6) and at least 2 % from each of the other
% four's.
  c = 1540; rho = 1000; f0 = 1.5e6; a = 2e-3;
  m = readme_medium(c, rho);
  disc = struct('shape', 'circ', 'radius', a, 'center', [0 0 0], 'euler', [0 0 0]);
  points = [0 0 5; 0 0 10; 0 0 20; 1.5 0 8; 3 1 12] * 1e-3;
  weights = {@(s) ones(size(s)), @(s) cos(pi * s / 2), @(s) (1 + cos(pi * s)) / 2, @(s) 1 - s .^ 2, @(s) 1 - s .^ 4};
  labels = {'1', 'cos(pi s/2)', '(1 + cos pi s)/2', '1 - s^2', '1 - s^4'};
  exact = zeros(rows(points), numel(weights));
  for w = 1:numel(weights)
    exact(:, w) = rayleigh(weights{w}, a, points, f0, c, rho);
  end
  printf('taperwave''s weightings (2 mm-radius disc, 1.5 MHz, ndiv 400) against the Rayleigh integral of each:\n');
  for selector = 0:4
    p = taperwave(disc, struct('coordinates', points), m, 400, f0, selector);
    err = max(abs(p - exact) ./ abs(exact), [], 1);
    others = err([1:selector, selector + 2:end]);
    printf(' %d: against %s\n', selector, strjoin(cellfun(@(l, e) sprintf('%s %.1e', l, e), labels, num2cell(err), ...
                                                           'UniformOutput', false), ', '));
    readme_holds('0 uniform, 1 cos(πs/2), 2 (1 + cos πs)/2, 3 1 − s², 4 1 − s⁴', ...
                 err(selector + 1) <= 1e-4 && min(others) >= 2e-2, ...
                 sprintf('selector %d: %.1e from %s, at least %.1e from the others', selector, err(selector + 1), ...
                         labels{selector + 1}, min(others)));
  end
end

% The Rayleigh integral of the disc of radius a weighted by w(s), s = r/a, at each
% row of points, by Gauss-Legendre rules in the radius and the angle.
function p = rayleigh(w, a, points, f0, c, rho)
  k = 2 * pi * f0 / c;
  [s, ws] = gauss_legendre(200);
  [t, wt] = gauss_legendre(400);
  r = a * (s + 1) / 2;
  wr = a / 2 * ws .* r .* w(r / a);
  phi = pi * (t + 1);
  wphi = pi * wt;
  [R, PHI] = ndgrid(r, phi);
  W = wr * wphi';
  p = zeros(rows(points), 1);
  for j = 1:rows(points)
    d = sqrt((points(j, 1) - R .* cos(PHI)) .^ 2 + (points(j, 2) - R .* sin(PHI)) .^ 2 + points(j, 3) ^ 2);
    p(j) = 1i * rho * f0 * sum(sum(W .* exp(-1i * k * d) ./ d));
  end
end

% Nodes and weights of the n-point Gauss-Legendre rule on [-1, 1] (Golub-Welsch).
function [x, w] = gauss_legendre(n)
  b = (1:n - 1) ./ sqrt(4 * (1:n - 1) .^ 2 - 1);
  [V, D] = eig(diag(b, 1) + diag(b, -1));
  [x, order] = sort(diag(D));
  w = 2 * V(1, order)' .^ 2;
end
