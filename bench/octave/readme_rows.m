function readme_rows()
% README_ROWS  The rows R of every imaging plug-in's output and its start index,
% against the rule "Calling the plug-ins" states: R = 2 ceil(Ns / dec_factor),
% Ns = fs (E_tx + E_rx - S_tx - S_rx), E a side's latest end (delay + r_far / c +
% its pulse width) or 0 if that is earlier, S its earliest start (delay +
% r_near / c) or 0 if that is later, r_far and r_near the distances from the
% scatterer to the farthest and the nearest point of the element's face; start the
% least floor(fs start_tx) + floor(fs start_rx) over the scatterers, A-lines and
% pairs of elements, or 0, divided by dec_factor truncating toward 0, with a
% warning when below 0.  Transmit side: a 1 x 2 mm rectangle at the origin and a
% 0.5 mm-radius disc 3 mm beside it; receive side: a 1 x 0.5 mm rectangle 4 mm
% beside it; scatterers at (0, 0, 5) and (1, 0.5, 12) mm; two A-lines; fs =
% 100 MHz; dec_factor 1 and 3 for echoduet and glideduet; the pulses 5 MHz Hanning
% pulses of 0.6 us (transmit) and 0.4 us (receive), and tone bursts of 0.65 and
% 0.45 us, which end at a peak.  The delays sweep: none; positive on either side;
% a negative transmit delay of -0.5, -3.3 (between the nearest and the farthest
% travel time), -5 and -40 us (the transmit ends then fall before t = 0); the same
% on the receive side; both sides negative; negative in one A-line and positive in
% the other; one element negative and the other positive.  The echoes end by row
% R/2 + 1: its last sample, at the echo span's end, can fall there (up to 3e-4 of
% the peak with the tone bursts), and the rows past it hold at most rounding
% (some 1e-16 of the peak).
  m = readme_medium(1540, 1000);
  c = m.soundspeed;
  fs = 100e6;
  tx = struct('shape', {'rect', 'circ'}, 'width', {1e-3, []}, 'height', {2e-3, []}, 'radius', {[], 0.5e-3}, ...
              'center', {[0 0 0], [3e-3 0 0]}, 'euler', [0 0 0], 'amplitude', [1 1], 'time_delay', [0 0]);
  rx = readme_element('rect', [1e-3 0.5e-3]);
  rx.center = [4e-3 0 0];
  sc = struct('x', {0, 1e-3}, 'y', {0, 0.5e-3}, 'z', {5e-3, 12e-3}, 'amplitude', 1);
  % Hanning pulses, which end smoothly, and tone bursts that end at a peak.
  pulses = {struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0), ...
            struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.4e-6, 'B', 0); ...
            struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.65e-6, 'B', 0), ...
            struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.45e-6, 'B', 0)};
  % Each case: transmit delays (element x A-line) and receive delays (1 x A-line).
  us = 1e-6;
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
  [names, pairwise] = imaging_plugins();
  printf('Rows and start of the imaging plug-ins (fs = %g MHz):\n', fs / 1e6);
  checked = 0;
  [next, past] = deal(0);
  for k = 1:rows(cases)
    for e = 1:2
      tx(e).amplitude = [1 1];
      tx(e).time_delay = cases{k, 2}(e, :);
    end
    rx.amplitude = [1 1];
    rx.time_delay = cases{k, 3};
    for p = 1:rows(pulses)
      [tx_pulse, rx_pulse] = pulses{p, :};
      [ns, summed] = rule(tx, rx, sc, c, fs, tx_pulse.pulse_width, rx_pulse.pulse_width);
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
          next = max(next, max(values(R / 2 + 1, :)));
          beyond = max(max(values(R / 2 + 2:end, :)));
          past = max(past, beyond);
          detail = sprintf('%s, type %d pulses, %s, dec_factor %d: %d rows, rule %d; start %d, rule %d; warned %d; row R/2 + 1 %.1e of the peak, beyond %.1e', ...
                           cases{k, 1}, tx_pulse.type, names{j}, dec, rows(rf), R, start, want, warned, ...
                           max(values(R / 2 + 1, :)), beyond);
          if j == 1 || rows(rf) ~= R || start ~= want
            printf(' %s\n', detail);
          end
          readme_holds('It has R = 2·ceil(Ns/`dec_factor`) rows (`dec_factor` 1 where there is none), Ns = `fs`·(E_tx + E_rx − S_tx − S_rx)', ...
                       rows(rf) == R, detail);
          readme_holds('`start` being the least floor(`fs`·start_tx) + floor(`fs`·start_rx)', ...
                       start == want && warned == (summed < 0), detail);
          checked = checked + 1;
        end
      end
    end
  end
  printf(' %d calls over %d delay cases checked; row R/2 + 1 at most %.2g of the peak, the rows beyond %.2g\n', ...
         checked, rows(cases), next, past);
  readme_check('the rows past R/2 + 1 hold zeros or rounding, at most {1e-15} of the peak', past, 'at most');
end

% Ns and the summed start index by the README's rule.
function [ns, summed] = rule(tx, rx, sc, c, fs, tx_width, rx_width)
  E = [0 0]; S = [0 0]; summed = 0;
  for s = sc
    for k = 1:2
      for i = 1:numel(tx)
        [near_t, far_t] = distances(tx(i), s);
        start_t = tx(i).time_delay(k) + near_t / c;
        E(1) = max(E(1), tx(i).time_delay(k) + far_t / c + tx_width);
        S(1) = min(S(1), start_t);
        [near_r, far_r] = distances(rx, s);
        start_r = rx.time_delay(k) + near_r / c;
        E(2) = max(E(2), rx.time_delay(k) + far_r / c + rx_width);
        S(2) = min(S(2), start_r);
        summed = min(summed, floor(fs * start_t) + floor(fs * start_r));
      end
    end
  end
  ns = fs * (E(1) + E(2) - S(1) - S(2));
end

% The distances from scatterer s to the nearest and the farthest point of an
% element's face (a rectangle or a disc facing +z, not rotated).
function [near, far] = distances(el, s)
  p = [s.x s.y s.z] - el.center;
  if strcmp(el.shape, 'rect')
    a = el.width / 2; b = el.height / 2;
    near = norm([max(abs(p(1)) - a, 0), max(abs(p(2)) - b, 0), p(3)]);
    far = norm([abs(p(1)) + a, abs(p(2)) + b, p(3)]);
  else
    rho = hypot(p(1), p(2));
    near = hypot(max(rho - el.radius, 0), p(3));
    far = hypot(rho + el.radius, p(3));
  end
end
