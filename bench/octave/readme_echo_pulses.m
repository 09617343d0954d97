function readme_echo_pulses()
% README_ECHO_PULSES  How echochannels, echosum and glidechannels use per-element
% excitations, with 5 MHz Hanning pulses of 2 us (the first element's) and 0.4 us
% (the second's), c = 1540 m/s, ndiv 6.
% - The error of the echo plug-ins: two 1 x 2 mm rectangles 1.5 mm apart along x,
%   each transmitting and receiving with its own pulse, a scatterer 10 mm deep
%   midway between them, fs = 1 GHz (where point-sampled responses cost little):
%   echochannels against glidechannels, over the peak of glidechannels, with each
%   element's own pulse and with the first pulse for both.  Tried as well (printed):
%   the scatterer over the first element's centre and 5 mm deep, own pulses on one
%   side only, and two 1 x 0.5 mm transmitters 0.6, 1.5 and 4 mm apart with one
%   receiver, the scatterer 5 mm deep in front of the first or midway (from 7 % of
%   the peak to 1.9 times it, the largest for the pair above, which is held to be the
%   largest).
% - What echochannels does with them: with its own pulses it equals it with the
%   first pulse for both, to rounding.
% - echosum: two 1 x 0.5 mm transmitters 4 mm apart, one receiver (the first), the
%   scatterer 5 mm in front of the first, fs = 100 MHz: with one excitation per side
%   it equals the sum of echochannels' channels to rounding; with its own pulse for
%   the second transmitter its trace ends before that sum's (it cuts each element's
%   echo at the element's own pulse width; it then differs by about 1 % of the peak).
  m = readme_medium(1540, 1000);
  long = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 2e-6, 'B', 0);
  short = long;
  short.pulse_width = 0.4e-6;
  own = [long short];
  % Equal "to rounding": a few hundred roundings of 1.1e-16 of the peak.
  rounding = 1e-14;
  printf('Per-element excitations (pulses of 2 us and 0.4 us):\n');

  el = readme_element('rect', [1e-3 2e-3]);
  pair = [el el];
  pair(2).center = [1.5e-3 0 0];
  fs = 1e9;
  worst = 0;
  for z = [10e-3 5e-3]
    for x = [0.75e-3 0]
      sc = struct('x', x, 'y', 0, 'z', z, 'amplitude', 1);
      for sides = {{own, own}, {own, long}, {long, own}}
        [tx, rx] = sides{1}{:};
        d = readme_difference(echochannels(pair, pair, sc, m, fs, 6, 1, tx, rx), glidechannels(pair, pair, sc, m, fs, 6, 1, tx, rx));
        first = readme_difference(echochannels(pair, pair, sc, m, fs, 6, 1, tx(1), rx(1)), ...
                           glidechannels(pair, pair, sc, m, fs, 6, 1, tx(1), rx(1)));
        printf(' 1 x 2 mm pair, scatterer at (%.2f, 0, %.0f) mm, %d and %d pulses a side: echochannels against glidechannels %.3g of the peak (first pulse for both: %.2g)\n', ...
               1e3 * x, 1e3 * z, numel(tx), numel(rx), d, first);
        if x > 0 && z == 10e-3 && numel(tx) == 2 && numel(rx) == 2
          named = d;
          readme_check('`echochannels` differs from `glidechannels` by {1.9} times the peak', d);
          readme_check('({0.21} % with the first pulse for both)', 100 * first);
        end
        worst = max(worst, d);
      end
    end
  end
  el = readme_element('rect', [1e-3 0.5e-3]);
  for apart = [0.6e-3 1.5e-3 4e-3]
    tx = [el el];
    tx(2).center = [apart 0 0];
    for x = [0 apart / 2]
      sc = struct('x', x, 'y', 0, 'z', 5e-3, 'amplitude', 1);
      d = readme_difference(echochannels(tx, el, sc, m, fs, 6, 1, own, long), glidechannels(tx, el, sc, m, fs, 6, 1, own, long));
      printf(' 1 x 0.5 mm transmitters %.1f mm apart, scatterer at (%.2f, 0, 5) mm: %.3g of the peak\n', 1e3 * apart, 1e3 * x, d);
      worst = max(worst, d);
    end
  end
  readme_holds('with 2 µs and 0.4 µs pulses on two 1 × 2 mm elements 1.5 mm apart', named >= worst, ...
               sprintf('the largest of the geometries tried: %.3g', worst));

  % What echochannels does: the first element's pulse for both.
  fs = 100e6;
  tx = [el el];
  tx(2).center = [4e-3 0 0];
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  a = echochannels(tx, el, sc, m, fs, 6, 1, own, long);
  b = echochannels(tx, el, sc, m, fs, 6, 1, long, long);
  d = readme_difference(a, b);
  printf(' echochannels with each element''s own pulse equals it with the first pulse for both to %.1e of the peak (%d and %d rows)\n', ...
         d, rows(a), rows(b));
  readme_holds('take the two-way pulse from the first transmit and the first receive excitation', d <= rounding, ...
               sprintf('%d and %d rows, differing by %.1e of the peak', rows(a), rows(b), d));

  % echosum against the sum over receive channels of echochannels.
  early = zeros(1, 2);
  for j = 1:2
    pulses = {long, own};
    s = echosum(tx, el, sc, m, fs, 6, 1, pulses{j}, long);
    ch = sum(echochannels(tx, el, sc, m, fs, 6, 1, pulses{j}, long), 2);
    n = min(rows(s), rows(ch));
    early(j) = last_sample(ch) - last_sample(s);
    d(j) = readme_difference(s(1:n), ch(1:n));
    printf(' %d transmit pulse(s): echosum ends %d samples before the channel sum, differs from it by %.1e of the peak\n', ...
           numel(pulses{j}), early(j), d(j));
  end
  readme_holds('`echosum` also cuts each element''s echo at its own pulse width', ...
               early(1) == 0 && d(1) <= rounding && early(2) > 0, ...
               sprintf('ends %d and %d samples early', early));
end

function k = last_sample(v)
  k = find(abs(v) > 1e-9 * max(abs(v)), 1, 'last');
end
