function readme_echo_pulses()
% README_ECHO_PULSES  How echochannels, echosum and glidechannels use per-element
% excitations.  Two 1 x 0.5 mm transmit elements 4 mm apart, one receive element,
% a scatterer 5 mm in front of the first, fs = 100 MHz, 5 MHz Hanning pulses:
% element 1 of 2 us, element 2 of 0.4 us.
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

  % The first element's pulse for both: same channel data up to rounding.
  a = echochannels(tx, el, sc, m, fs, 6, 1, own, long);
  b = echochannels(tx, el, sc, m, fs, 6, 1, long, long);
  n = min(rows(a), rows(b));
  printf(' echochannels with each element''s own pulse equals it with the first pulse for both to %.1e of the peak\n', ...
         difference(a(1:n), b(1:n)));
  a = glidechannels(tx, el, sc, m, fs, 6, 1, own, long);
  b = glidechannels(tx, el, sc, m, fs, 6, 1, long, long);
  n = min(rows(a), rows(b));
  printf(' glidechannels with each element''s own pulse differs from it with the first pulse for both by %.2f of the peak\n', ...
         difference(a(1:n), b(1:n)));

  % echosum against the sum over receive channels of echochannels.
  for c = {{long, 'one pulse for both elements'}, {own, 'each element its own pulse'}}
    s = echosum(tx, el, sc, m, fs, 6, 1, c{1}{1}, long);
    ch = sum(echochannels(tx, el, sc, m, fs, 6, 1, c{1}{1}, long), 2);
    n = min(rows(s), rows(ch));
    printf(' %s: echosum ends %d samples before echochannels, differs from it by %.1e of the peak\n', ...
           c{1}{2}, last_sample(ch) - last_sample(s), difference(s(1:n), ch(1:n)));
  end
end

function d = difference(a, b)
  d = max(abs(a(:) - b(:))) / max(abs(b(:)));
end

function k = last_sample(v)
  k = find(abs(v) > 1e-9 * max(abs(v)), 1, 'last');
end
