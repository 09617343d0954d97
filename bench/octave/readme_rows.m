function readme_rows()
% README_ROWS  The rows R of every imaging plug-in's output and its start index,
% against the rule "Calling the plug-ins" states: R = 2 ceil(Ns / dec_factor),
% Ns = fs (E_tx + E_rx - S_tx - S_rx), E a side's latest end (delay + r_far / c +
% its pulse width; a rectangle's its pulse width + max(0, delay + r_far / c)) or 0
% if that is earlier, S its earliest start (delay + r_near / c) or 0 if that is
% later, r_far and r_near the distances from the scatterer to the farthest and the
% nearest point of the element's face (of a ring's whole disc or cap of its outer
% radius); start the least floor(fs start_tx) + floor(fs start_rx) over the
% scatterers, A-lines and pairs of elements, or 0, divided by dec_factor
% truncating toward 0, with a warning when below 0.  fs = 100 MHz, two A-lines,
% dec_factor 1 and 3 for echoduet and glideduet.
%
% First sweep: transmit side a 1 x 2 mm rectangle at the origin and a 0.5 mm-
% radius disc 3 mm beside it; receive side a 1 x 0.5 mm rectangle 4 mm beside it;
% scatterers at (0, 0, 5) and (1, 0.5, 12) mm; 5 MHz Hanning pulses of 0.6 us
% (transmit) and 0.4 us (receive), and tone bursts of 0.65 and 0.45 us, which end
% at a peak.  The delays: none; positive on either side; a negative transmit
% delay of -0.5, -3.3 (between the nearest and the farthest travel time), -5 and
% -40 us in one A-line; the same on the receive side; both sides negative;
% negative in one A-line and positive in the other; one element negative and the
% other positive.
%
% Second sweep, every shape: one element a side of the same shape (a 1 x 2 mm
% rectangle, a disc of 1 mm radius, a ring of 0.5 and 1.5 mm, a spherical cap of
% 2 mm radius and 8 mm radius of curvature, a spherical ring of 0.8 and 2 mm with
% its focus at 8 mm), the receive element 1.5 mm beside the transmit one;
% scatterers on the transmit element's axis at 5 mm (inside the rings' holes) and
% 12 mm (beyond the caps' centre of curvature) and at (2, 0.5, 9) mm; the Hanning
% pulses.  The delays, in both A-lines: none; a whole side ending before t = 0
% (-20 us), on either side and on both; a side whose latest travel ends before
% t = 0 but within its pulse width of it, on either side; a side starting before
% t = 0 (-1 us) while the other ends before it.  The sweeps hold the rectangle's
% and the rings' clauses where they change R or start, and count such calls.
%
% The echoes end by row R/2 + 1: its last sample, at the echo span's end, can
% fall there (up to 3e-4 of the peak with the tone bursts), and the rows past it
% hold at most rounding (some 1e-16 of the peak).
  m = readme_medium(1540, 1000);
  fs = 100e6;
  us = 1e-6;
  hanning = {struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0), ...
             struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.4e-6, 'B', 0)};
  bursts = {struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.65e-6, 'B', 0), ...
            struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.45e-6, 'B', 0)};
  printf('Rows and start of the imaging plug-ins (fs = %g MHz):\n', fs / 1e6);
  totals = struct('checked', 0, 'rect', 0, 'ring', 0, 'next', 0, 'past', 0);

  tx = struct('shape', {'rect', 'circ'}, 'width', {1e-3, []}, 'height', {2e-3, []}, 'radius', {[], 0.5e-3}, ...
              'center', {[0 0 0], [3e-3 0 0]}, 'euler', [0 0 0], 'amplitude', [1 1], 'time_delay', [0 0]);
  rx = readme_element('rect', [1e-3 0.5e-3]);
  rx.center = [4e-3 0 0];
  rx.amplitude = [1 1];
  sc = struct('x', {0, 1e-3}, 'y', {0, 0.5e-3}, 'z', {5e-3, 12e-3}, 'amplitude', 1);
  % Each case: transmit delays (element x A-line) and receive delays (1 x A-line).
  cases = {'none', zeros(2), [0 0]; ...
           'positive', [0 0.13; 0.2 0] * us, [0.07 0] * us};
  for d = [-0.5 -3.3 -5 -40]
    cases(end + 1, :) = {sprintf('transmit %g us', d), [d 0; d 0] * us, [0 0]};
    cases(end + 1, :) = {sprintf('receive %g us', d), zeros(2), [d 0] * us};
  end
  cases(end + 1, :) = {'both sides -5 and -2 us', [-5 0; -5 0] * us, [-2 -2] * us};
  cases(end + 1, :) = {'both sides -40 and -0.5 us', [0 -40; 0 -40] * us, [-0.5 0] * us};
  cases(end + 1, :) = {'one A-line -3.3, the other 2 us', [-3.3 2; -3.3 2] * us, [2 0] * us};
  cases(end + 1, :) = {'one element -5, the other 1 us', [-5 -5; 1 1] * us, [0 0]};
  for k = 1:rows(cases)
    for e = 1:2
      tx(e).time_delay = cases{k, 2}(e, :);
    end
    rx.time_delay = cases{k, 3};
    for pulses = {hanning, bursts}
      totals = check_scene(totals, cases{k, 1}, tx, rx, sc, m, fs, pulses{1});
    end
  end

  shapes = {'rect', 'width', 1e-3, 'height', 2e-3; ...
            'circ', 'radius', 1e-3, '', []; ...
            'ring', 'inner_radius', 0.5e-3, 'outer_radius', 1.5e-3; ...
            'shel', 'radius', 2e-3, 'rad_curvature', 8e-3; ...
            'sph ring', 'inner_radius', 0.8e-3, 'outer_radius', 2e-3};
  sc = struct('x', {0, 0, 2e-3}, 'y', {0, 0, 0.5e-3}, 'z', {5e-3, 12e-3, 9e-3}, 'amplitude', 1);
  pw = [hanning{1}.pulse_width, hanning{2}.pulse_width];
  for s = 1:rows(shapes)
    el = struct('shape', shapes{s, 1}, 'center', [0 0 0], 'euler', [0 0 0], 'amplitude', [1 1], 'time_delay', [0 0]);
    el.(shapes{s, 2}) = shapes{s, 3};
    if ~isempty(shapes{s, 4})
      el.(shapes{s, 4}) = shapes{s, 5};
    end
    if strcmp(el.shape, 'sph ring')
      el.geometric_focus = 8e-3;
    end
    other = el;
    other.center = [1.5e-3 0 0];
    % The latest travel time (r_far / c) of each side, for delays that end it
    % within the side's pulse width before t = 0.
    far_tx = latest_travel(el, sc, m.soundspeed);
    far_rx = latest_travel(other, sc, m.soundspeed);
    cases = {'none', 0, 0; ...
             'transmit -20 us', -20 * us, 0; ...
             'receive -20 us', 0, -20 * us; ...
             'both sides -20 us', -20 * us, -20 * us; ...
             'transmit ends within its pulse of t = 0', -far_tx - pw(1) / 2, 0; ...
             'receive ends within its pulse of t = 0', 0, -far_rx - pw(2) / 2; ...
             'transmit -1 us, receive -20 us', -1 * us, -20 * us};
    for k = 1:rows(cases)
      el.time_delay = [1 1] * cases{k, 2};
      other.time_delay = [1 1] * cases{k, 3};
      totals = check_scene(totals, sprintf('%s, %s', el.shape, cases{k, 1}), el, other, sc, m, fs, hanning);
    end
  end
  printf([' %d calls checked; the rectangle''s clause changed R in %d of them, the rings'' clause R or ', ...
          'start in %d; row R/2 + 1 at most %.2g of the peak, the rows beyond %.2g\n'], ...
         totals.checked, totals.rect, totals.ring, totals.next, totals.past);
  readme_holds('(a rectangle''s: its pulse width plus the later of 0 and the sum of the other two)', totals.rect > 0, ...
               sprintf('R as the rule in all calls, %d of which it changes', totals.rect));
  readme_holds('The face of a ring (`''ring''`, `''sph ring''`) counts here as the whole disc or cap of its outer radius, its hole included.', ...
               totals.ring > 0, sprintf('R and start as the rule in all calls, %d of which it changes', totals.ring));
  readme_check('the rows past R/2 + 1 hold zeros or rounding, at most {1e-15} of the peak', totals.past, 'at most');
end

% Runs every imaging plug-in on one scene (dec_factor 1 and 3 for the pairwise
% ones) and holds its rows and start to the rule; counts the calls and those in
% which the rectangle's or the rings' clause changes the rule's R or start.
function totals = check_scene(totals, label, tx, rx, sc, m, fs, pulses)
  [tx_pulse, rx_pulse] = pulses{:};
  widths = [tx_pulse.pulse_width, rx_pulse.pulse_width];
  [ns, summed] = rule(tx, rx, sc, m.soundspeed, fs, widths, 'stated');
  [ns_plain_rect, ~] = rule(tx, rx, sc, m.soundspeed, fs, widths, 'rectangle as the others');
  [ns_ring_face, summed_ring_face] = rule(tx, rx, sc, m.soundspeed, fs, widths, 'ring face alone');
  [names, pairwise] = imaging_plugins();
  for j = 1:numel(names)
    for dec = [1 3]
      if dec > 1 && ~pairwise(j), continue; end
      args = {tx, rx, sc, m, fs, 6, 2, tx_pulse, rx_pulse};
      if pairwise(j), args{end + 1} = dec; end
      lastwarn('');
      [rf, start] = feval(names{j}, args{:});
      warned = ~isempty(strfind(lastwarn(), 'image_data starts at t = '));
      R = 2 * ceil(ns / dec);
      want = fix(summed / dec);
      values = abs(reshape(rf, rows(rf), [])) / max(abs(rf(:)));
      next = max(values(R / 2 + 1, :));
      beyond = max(max(values(R / 2 + 2:end, :)));
      totals.next = max(totals.next, next);
      totals.past = max(totals.past, beyond);
      detail = sprintf('%s, type %d pulses, %s, dec_factor %d: %d rows, rule %d; start %d, rule %d; warned %d; row R/2 + 1 %.1e of the peak, beyond %.1e', ...
                       label, tx_pulse.type, names{j}, dec, rows(rf), R, start, want, warned, next, beyond);
      rect_matters = 2 * ceil(ns_plain_rect / dec) ~= R;
      ring_matters = 2 * ceil(ns_ring_face / dec) ~= R || fix(summed_ring_face / dec) ~= want;
      if j == 1 || rows(rf) ~= R || start ~= want || rect_matters || ring_matters
        printf(' %s%s%s\n', detail, repmat(' [rectangle''s clause]', 1, rect_matters), ...
               repmat(' [rings'' clause]', 1, ring_matters));
      end
      readme_holds('It has R = 2·ceil(Ns/`dec_factor`) rows (`dec_factor` 1 where there is none), Ns = `fs`·(E_tx + E_rx − S_tx − S_rx)', ...
                   rows(rf) == R, detail);
      readme_holds('`start` being the least floor(`fs`·start_tx) + floor(`fs`·start_rx)', ...
                   start == want && warned == (summed < 0), detail);
      totals.checked = totals.checked + 1;
      totals.rect = totals.rect + rect_matters;
      totals.ring = totals.ring + ring_matters;
    end
  end
end

% Ns and the summed start index by the README's rule over the A-lines: as stated
% ('stated'), or with the rectangle's end as the other shapes' ('rectangle as the
% others'), or with a ring's own face in place of its whole disc or cap ('ring
% face alone'): these two show where the clauses matter.
function [ns, summed] = rule(tx, rx, sc, c, fs, widths, variant)
  E = [0 0];
  S = [0 0];
  summed = 0;
  for s = sc
    for k = 1:numel(tx(1).time_delay)
      for i = 1:numel(tx)
        [start_t, end_t] = element_window(tx(i), s, k, c, widths(1), variant);
        E(1) = max(E(1), end_t);
        S(1) = min(S(1), start_t);
        for j = 1:numel(rx)
          [start_r, end_r] = element_window(rx(j), s, k, c, widths(2), variant);
          E(2) = max(E(2), end_r);
          S(2) = min(S(2), start_r);
          summed = min(summed, floor(fs * start_t) + floor(fs * start_r));
        end
      end
    end
  end
  ns = fs * (E(1) + E(2) - S(1) - S(2));
end

function [start, stop] = element_window(el, s, k, c, width, variant)
  [near, far] = distances(el, s, strcmp(variant, 'ring face alone'));
  start = el.time_delay(k) + near / c;
  stop = el.time_delay(k) + far / c;
  if strcmp(el.shape, 'rect') && ~strcmp(variant, 'rectangle as the others')
    stop = max(0, stop);
  end
  stop = stop + width;
end

% The latest r_far / c of an element over the scatterers.
function far = latest_travel(el, sc, c)
  far = 0;
  for s = sc
    [~, f] = distances(el, s, false);
    far = max(far, f / c);
  end
end

% The distances from scatterer s to the nearest and the farthest point of an
% element's face (facing +z in its own frame, not rotated): a rectangle, a disc,
% a spherical cap of aperture radius a and radius of curvature R (apex at the
% centre, centre of curvature R in front of it), or a ring of either kind, as
% its whole disc or cap of its outer radius unless own_face is set.
function [near, far] = distances(el, s, own_face)
  p = [s.x s.y s.z] - el.center;
  rho = hypot(p(1), p(2));
  switch el.shape
    case 'rect'
      a = el.width / 2; b = el.height / 2;
      near = norm([max(abs(p(1)) - a, 0), max(abs(p(2)) - b, 0), p(3)]);
      far = norm([abs(p(1)) + a, abs(p(2)) + b, p(3)]);
    case {'circ', 'ring'}
      if strcmp(el.shape, 'circ')
        [inner, outer] = deal(0, el.radius);
      else
        [inner, outer] = deal(el.inner_radius * own_face, el.outer_radius);
      end
      % The nearest radius of the face to rho, and its farthest point across the axis.
      near = hypot(rho - min(max(rho, inner), outer), p(3));
      far = hypot(rho + outer, p(3));
    case {'shel', 'sph ring'}
      if strcmp(el.shape, 'shel')
        [R, inner, outer] = deal(el.rad_curvature, 0, el.radius);
      else
        [R, inner, outer] = deal(el.geometric_focus, el.inner_radius * own_face, el.outer_radius);
      end
      % A face point seen from the centre of curvature lies at an angle beta in
      % [asin(inner / R), asin(outer / R)] from the direction to the apex, the
      % scatterer at distance d and angle alpha; their distance squared is
      % d^2 + R^2 - 2 R d cos(gamma), gamma the angle between the two directions,
      % which ranges over |alpha - beta| to min(alpha + beta, 2 pi - alpha - beta).
      q = p - [0 0 R];
      d = norm(q);
      alpha = acos(-q(3) / d);
      betas = asin([inner outer] / R);
      nearest_angle = abs(alpha - min(max(alpha, betas(1)), betas(2)));
      if pi - alpha >= betas(1) && pi - alpha <= betas(2)
        farthest_angle = pi;
      else
        farthest_angle = max(min(alpha + betas, 2 * pi - alpha - betas));
      end
      near = sqrt(max(d ^ 2 + R ^ 2 - 2 * R * d * cos(nearest_angle), 0));
      far = sqrt(d ^ 2 + R ^ 2 - 2 * R * d * cos(farthest_angle));
  end
end
