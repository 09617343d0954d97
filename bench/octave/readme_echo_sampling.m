function readme_echo_sampling()
% README_ECHO_SAMPLING  Peak of echochannels (point-sampled spatial impulse
% responses) over the peak of fluxchannels (transient pressure), same element
% transmitting and receiving, 5 MHz three-cycle Hanning pulse, lossless medium
% (c = 1540 m/s).  Each figure is the range over 16 scatterer positions a
% sixteenth of c/fs apart in depth, which move the response by fractions of a
% sample.
  c = 1540;
  m = readme_medium(c, 1000);
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 3 / 5e6, 'B', 0);
  rect = readme_element('rect', [1e-3 2e-3]);
  disc = readme_element('circ', 0.5e-3);

  printf('echochannels peak / fluxchannels peak over sub-sample scatterer positions:\n');
  [near, far] = face_distances(rect, [0 0 15e-3]);
  [dnear, dfar] = face_distances(disc, [0 0 15e-3]);
  printf(' response length (r_far - r_near)/c: rectangle %.1f ns, disc %.1f ns\n', ...
         1e9 * (far - near) / c, 1e9 * (dfar - dnear) / c);
  for fs = [50e6 100e6 200e6 800e6]
    [lo, hi] = ratio_range(rect, [0 0 15e-3], fs, m, exc, c);
    [dlo, dhi] = ratio_range(disc, [0 0 15e-3], fs, m, exc, c);
    printf(' fs = %3.0f MHz: 1 x 2 mm rectangle, scatterer on axis at 15 mm: %.2f to %.2f;', fs / 1e6, lo, hi);
    printf(' 0.5 mm-radius disc, same scatterer: %.2f to %.2f\n', dlo, dhi);
  end

  % The rule of thumb fs = 20 c / (r_far - r_near) on eight geometries.
  cases = {rect, [0 0 15e-3]; rect, [0 0 8e-3]; rect, [0.3e-3 0.5e-3 12e-3]; ...
           readme_element('rect', [0.5e-3 0.5e-3]), [0 0 5e-3]; ...
           readme_element('rect', [2e-3 1e-3]), [1.5e-3 0 20e-3]; disc, [0 0 15e-3]; ...
           readme_element('circ', 1e-3), [0 0 10e-3]; disc, [0.8e-3 0 8e-3]};
  printf(' at fs = 20 c / (r_far - r_near):\n');
  all = [];
  for k = 1:rows(cases)
    [el, p] = cases{k, :};
    [near, far] = face_distances(el, p);
    fs = 20 * c / (far - near);
    [lo, hi] = ratio_range(el, p, fs, m, exc, c);
    all = [all lo hi];
    printf('  %s, scatterer at (%.1f, %.1f, %.1f) mm, fs = %4.0f MHz: %.2f to %.2f\n', ...
           describe(el), 1e3 * p, fs / 1e6, lo, hi);
  end
  printf('  all eight: %.2f to %.2f\n', min(all), max(all));
end

function [lo, hi] = ratio_range(el, p, fs, m, exc, c)
  r = zeros(1, 16);
  for j = 0:15
    sc = struct('x', p(1), 'y', p(2), 'z', p(3) + j / 16 * c / fs, 'amplitude', 1);
    e = echochannels(el, el, sc, m, fs, 8, 1, exc, exc);
    f = fluxchannels(el, el, sc, m, fs, 8, 1, exc, exc);
    r(j + 1) = max(abs(e(:))) / max(abs(f(:)));
  end
  lo = min(r);
  hi = max(r);
end

% The smallest and largest distance from point p to the element's face (z = 0).
function [near, far] = face_distances(el, p)
  if strcmp(el.shape, 'rect')
    h = [el.width el.height] / 2;
    near = norm([max(abs(p(1:2)) - h, 0), p(3)]);
    far = norm([abs(p(1:2)) + h, p(3)]);
  else
    rho = norm(p(1:2));
    near = norm([max(rho - el.radius, 0), p(3)]);
    far = norm([rho + el.radius, p(3)]);
  end
end

function text = describe(el)
  if strcmp(el.shape, 'rect')
    text = sprintf('%.1f x %.1f mm rectangle', 1e3 * el.width, 1e3 * el.height);
  else
    text = sprintf('%.1f mm-radius disc     ', 1e3 * el.radius);
  end
end
