function readme_echo_pulses()
% README_ECHO_PULSES  How echochannels, echosum and glidechannels use per-element
% excitations.  Two 1 x 0.5 mm transmit elements 4 mm apart, one receive element,
% a scatterer 5 mm in front of the first, fs = 100 MHz, 5 MHz Hanning pulses:
% element 1 of 2 us, element 2 of 0.4 us; c = 1540 m/s.  Holds the README to:
% echochannels ignores the second pulse (equal to rounding), glidechannels does not
% (by the percentage stated), and echosum's cut tail (the difference stated; the
% samples it ends early are printed), while with one excitation per side echosum
% equals the channel sum to rounding.
  m = readme_medium(1540, 1000);
  el = readme_element('rect', [1e-3 0.5e-3]);
  tx = [el el];
  tx(2).center = [4e-3 0 0];
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  fs = 100e6;
  long = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 2e-6, 'B', 0);
  short = long;
  short.pulse_width = 0.4e-6;
  own = [long short];
  printf('Per-element excitations (transmit pulses 2 us and 0.4 us, fs = 100 MHz):\n');
  % Equal "to rounding": a few hundred roundings of 1.1e-16 of the peak.
  rounding = 1e-14;

  % The first element's pulse for both: same channel data up to rounding.
  a = echochannels(tx, el, sc, m, fs, 6, 1, own, long);
  b = echochannels(tx, el, sc, m, fs, 6, 1, long, long);
  % The output's length follows each element's own window; compared over the
  % longer, the shorter padded with zeros.
  n = max(rows(a), rows(b));
  d = difference(postpad(a, n), postpad(b, n));
  printf(' echochannels with each element''s own pulse equals it with the first pulse for both to %.1e of the peak (%d and %d rows)\n', ...
         d, rows(a), rows(b));
  readme_holds('take the two-way pulse from the first transmit and the first receive excitation', d <= rounding, ...
               sprintf('%d and %d rows, differing by %.1e of the peak', rows(a), rows(b), d));
  a = glidechannels(tx, el, sc, m, fs, 6, 1, own, long);
  b = glidechannels(tx, el, sc, m, fs, 6, 1, long, long);
  n = max(rows(a), rows(b));
  d = difference(postpad(a, n), postpad(b, n));
  printf(' glidechannels with each element''s own pulse differs from it with the first pulse for both by %.3f of the peak\n', d);
  readme_check('`glidechannels` differs by {4} % of the peak', 100 * d);

  % echosum against the sum over receive channels of echochannels.
  for c = {{long, 'one pulse for both elements'}, {own, 'each element its own pulse'}}
    s = echosum(tx, el, sc, m, fs, 6, 1, c{1}{1}, long);
    ch = sum(echochannels(tx, el, sc, m, fs, 6, 1, c{1}{1}, long), 2);
    n = min(rows(s), rows(ch));
    early = last_sample(ch) - last_sample(s);
    d = difference(s(1:n), ch(1:n));
    printf(' %s: echosum ends %d samples before echochannels, differs from it by %.1e of the peak\n', ...
           c{1}{2}, early, d);
    if iscell(c{1}{1}) || numel(c{1}{1}) > 1
      readme_check('from the channel sum by {1.1} %', 100 * d);
    else
      readme_holds('`echosum`, which still ends each element''s window at its own pulse width', early == 0 && d <= rounding, ...
                   sprintf('ends %d samples early, differs by %.1e of the peak', early, d));
    end
  end
end

function d = difference(a, b)
  d = max(abs(a(:) - b(:))) / max(abs(b(:)));
end

function k = last_sample(v)
  k = find(abs(v) > 1e-9 * max(abs(v)), 1, 'last');
end
