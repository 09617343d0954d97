function readme_echo_sampling()
% README_ECHO_SAMPLING  Peak of echochannels (point-sampled spatial impulse
% responses) over the peak of fluxchannels (transient pressure, ndiv = 32, enough
% for 5 mm tall elements 3 mm away), same element transmitting and receiving, 5 MHz
% three-cycle Hanning pulse, lossless medium (c = 1540 m/s).  Each range is taken
% over offsets of the echo by fractions of a sample: both elements' time delay
% steps over one sample at fs (64 steps for the figures at given fs, 32 for the
% rule of thumb), which moves every response by that fraction as moving the
% scatterer would; the delays also take off the travel time, so that the traces
% start near their echo.  Printed: the range at fs = 50 and 800 MHz for a 1 x 2 mm
% rectangle and a 0.5 mm-radius disc with a scatterer on the axis at 15 mm, and for
% a 0.3 x 5 mm rectangle at fs = 20 c / (r_far - r_near); the rule of thumb over
% rectangles of 1 x 1, 1 x 2, 0.5 x 2.5, 0.3 x 3, 0.25 x 5 and 0.1386 x 5 mm (aspect
% ratios 1 to 36) and discs of radius 0.5, 1 and 2 mm, scatterers 3, 5 and 10 mm deep
% over the face's centre, over points between it and its edges, over its edge (a
% rectangle's corner) and 0.5 mm beside it; what the rule asks of a 0.14 x 5 mm
% element (examples/point_scatterers.m) and how close glidechannels comes to
% fluxchannels for the 0.3 x 5 mm element at 50 MHz.  Holds the README (and the
% example's comment) to the ranges and the rule of thumb they state.
  c = 1540;
  rect = readme_element('rect', [1e-3 2e-3]);
  disc = readme_element('circ', 0.5e-3);
  printf('echochannels peak / fluxchannels peak over sub-sample offsets of the echo:\n');

  % Fixed fs, a 1 x 2 mm rectangle (and a 0.5 mm-radius disc, printed), scatterer
  % on the axis at 15 mm.
  [near, far] = face_distances(rect, [0 0 15e-3]);
  [dnear, dfar] = face_distances(disc, [0 0 15e-3]);
  printf(' response length (r_far - r_near)/c: rectangle %.1f ns, disc %.1f ns\n', ...
         1e9 * (far - near) / c, 1e9 * (dfar - dnear) / c);
  for fs = [50e6 800e6]
    r = ratios(rect, [0 0 15e-3], fs, 64);
    d = ratios(disc, [0 0 15e-3], fs, 64);
    printf(' fs = %3.0f MHz: 1 x 2 mm rectangle %.2f to %.2f; 0.5 mm-radius disc %.2f to %.2f\n', ...
           fs / 1e6, min(r), max(r), min(d), max(d));
    if fs == 50e6
      readme_check('{0.27} to 3.6 times `fluxchannels`''s peak', min(r));
      readme_check('0.27 to {3.6} times `fluxchannels`''s peak', max(r));
    end
  end

  % A narrow element: the plateau at the start of its response, where the wavefront
  % crosses the face without reaching an edge, lasts a fraction of a nanosecond yet
  % carries much of the echo, so the response's length does not tell the fs needed.
  narrow = readme_element('rect', [0.3e-3 5e-3]);
  p = [0 0 20e-3];
  [near, far] = face_distances(narrow, p);
  plateau = (norm([narrow.width / 2, p(3)]) - p(3)) / c;
  fs = 20 * c / (far - near);
  r = ratios(narrow, p, fs, 64);
  printf(' 0.3 x 5 mm, on the axis at 20 mm: response %.0f ns, plateau %.3f ns; at fs = %.0f MHz %.2f to %.2f\n', ...
         1e9 * (far - near) / c, 1e9 * plateau, fs / 1e6, min(r), max(r));

  % The rule of thumb fs = N 2 pi r_far c / S on rectangles of aspect ratio 1 to 20
  % and the linear array's 0.14 x 5 mm, and on discs: scatterers over the face's
  % centre, over points between it and the edges, over the edge (a rectangle's
  % corner) and beside the face.
  printf(' at fs = N 2 pi r_far c / S:\n');
  cases = rule_cases();
  for N = [10 20]
    lo = inf; hi = -inf;
    for k = 1:rows(cases)
      [el, p, text] = cases{k, :};
      r = ratios(el, p, N * rule(el, p, c), 32);
      if min(r) < lo, lo = min(r); lo_case = sprintf('%s at (%.3g, %.3g, %.3g) mm', text, 1e3 * p); end
      if max(r) > hi, hi = max(r); hi_case = sprintf('%s at (%.3g, %.3g, %.3g) mm', text, 1e3 * p); end
    end
    printf('  N = %d over %d cases: %.3f (%s) to %.3f (%s)\n', N, rows(cases), lo, lo_case, hi, hi_case);
    if N == 10
      readme_check('with N = 10 the ratio stayed within {0.7} to 1.4', lo, 'at least');
      readme_check('with N = 10 the ratio stayed within 0.7 to {1.4}', hi, 'at most');
    else
      readme_check('with N = 20 within {0.8} to 1.2', lo, 'at least');
      readme_check('with N = 20 within 0.8 to {1.2}', hi, 'at most');
    end
  end

  % What the rule asks for a linear array's element, and what glide* give there.
  element = readme_element('rect', [0.1386e-3 5e-3]);
  asks = 10 * [rule(element, [0 0 10e-3], c), rule(element, [0 0 30e-3], c)];
  printf(' a 0.14 x 5 mm element at 10 and 30 mm asks for %.2f and %.2f GHz at N = 10\n', asks / 1e9);
  readme_check('asks for {1.4} to 4.2 GHz at N = 10', asks(1) / 1e9);
  readme_check('asks for 1.4 to {4.2} GHz at N = 10', asks(2) / 1e9);
  example = fullfile('examples', 'point_scatterers.m');
  readme_check('would need {1.4} to 4.2 GHz', asks(1) / 1e9, 'about', example);
  readme_check('would need 1.4 to {4.2} GHz', asks(2) / 1e9, 'about', example);
  worst = 0;
  m = readme_medium(c, 1000);
  exc = hanning();
  for j = 0:31
    sc = struct('x', 0, 'y', 0, 'z', 20e-3 + j / 32 * c / 50e6, 'amplitude', 1);
    [f, f0] = fluxchannels(narrow, narrow, sc, m, 50e6, 32, 1, exc, exc);
    [g, g0] = glidechannels(narrow, narrow, sc, m, 50e6, 32, 1, exc, exc);
    [a, b] = readme_aligned(f, f0, g, g0);
    worst = max(worst, max(abs(a - b)) / max(abs(a)));
  end
  printf(' glidechannels against fluxchannels, 0.3 x 5 mm at 20 mm, fs = 50 MHz: at most %.2g %% of the peak\n', 100 * worst);
end

% The rule of thumb's frequency for N = 1: 2 pi r_far c / S.
function f = rule(el, p, c)
  [~, far] = face_distances(el, p);
  if strcmp(el.shape, 'rect')
    area = el.width * el.height;
  else
    area = pi * el.radius ^ 2;
  end
  f = 2 * pi * far * c / area;
end

function cases = rule_cases()
  cases = {};
  for s = [1 1; 1 2; 0.5 2.5; 0.3 3; 0.25 5; 0.1386 5]' * 1e-3
    el = readme_element('rect', s');
    w = s(1); h = s(2);
    for z = [3 5 10] * 1e-3
      for q = [0 0; w / 8 h / 8; 0 3 * h / 8; w / 4 h / 4; w / 2 h / 2; w / 2 + 0.5e-3 0]'
        cases(end + 1, :) = {el, [q' z], sprintf('%.2f x %.2f mm', 1e3 * w, 1e3 * h)};
      end
    end
  end
  for a = [0.5 1 2] * 1e-3
    el = readme_element('circ', a);
    for z = [3 5 10] * 1e-3
      for rho = [0 a / 4 3 * a / 4 a a + 0.5e-3]
        cases(end + 1, :) = {el, [rho 0 z], sprintf('disc of radius %.1f mm', 1e3 * a)};
      end
    end
  end
end

% echochannels peak over fluxchannels peak for n offsets of the echo, 1/n of a
% sample apart, as n A-lines whose time delays differ by 1/(n fs); the delays also
% take off the travel time to the scatterer, so that the traces start near it.
function r = ratios(el, p, fs, n)
  c = 1540;
  m = readme_medium(c, 1000);
  exc = hanning();
  el.amplitude = ones(1, n);
  el.time_delay = (0:n - 1) / n / fs - floor(p(3) / c * fs) / fs;
  sc = struct('x', p(1), 'y', p(2), 'z', p(3), 'amplitude', 1);
  e = echochannels(el, el, sc, m, fs, 8, n, exc, exc);
  f = fluxchannels(el, el, sc, m, fs, 32, n, exc, exc);
  r = max(abs(reshape(e, rows(e), [])), [], 1) ./ max(abs(reshape(f, rows(f), [])), [], 1);
end

function exc = hanning()
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 3 / 5e6, 'B', 0);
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
