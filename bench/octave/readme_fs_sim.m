function readme_fs_sim()
% README_FS_SIM  glidechannels (element responses computed at fs_sim, resampled
% linearly at fs) against fluxchannels (computed at fs), same element transmitting
% and receiving, fs = 50 MHz, lossless medium (c = 1540 m/s), 5 MHz pulses: a
% three-cycle Hanning pulse (smooth), a three-cycle tone burst (its slope jumps at
% both ends) and a 3.25-cycle tone burst (it ends at its peak: its value jumps).
% Each figure is the largest difference over the peak of fluxchannels, over 8
% scatterer positions an eighth of c/fs apart in depth; glideduet and glidesum
% share glidechannels' element responses.
  c = 1540; fs = 50e6;
  m = readme_medium(c, 1000);
  pulse = @(type, cycles) struct('type', type, 'A0', 1, 'f0', 5e6, 'pulse_width', cycles / 5e6, 'B', 0);
  pulses = {pulse(2, 3), 'Hanning, 3 cycles'; pulse(1, 3), 'tone burst, 3 cycles'; ...
            pulse(1, 3.25), 'tone burst, 3.25 cycles'};
  setups = {readme_element('rect', [1e-3 2e-3]), '1 x 2 mm rectangle'; ...
            readme_element('circ', 0.5e-3), '0.5 mm-radius disc'};
  printf('glidechannels against fluxchannels, scatterer on the axis at 15 mm, fs = 50 MHz:\n');
  for s = 1:rows(setups)
    for p = 1:rows(pulses)
      text = {};
      for mult = [4 16 64]
        d = zeros(1, 8);
        for j = 0:7
          sc = struct('x', 0, 'y', 0, 'z', 15e-3 + j / 8 * c / fs, 'amplitude', 1);
          d(j + 1) = difference(setups{s, 1}, sc, m, fs, pulses{p, 1}, mult * fs);
        end
        text{end + 1} = sprintf('fs_sim = %2d fs: %.1e to %.1e', mult, min(d), max(d));
      end
      printf(' %s, %-25s %s\n', setups{s, 2}, [pulses{p, 2} ':'], strjoin(text, ', '));
    end
  end
  % glideduet and glidesum against glidechannels (one receive element, so the three
  % give one trace), on the last case above at the default fs_sim.
  sc = struct('x', 0, 'y', 0, 'z', 15e-3, 'amplitude', 1);
  el = setups{end, 1};
  exc = pulses{end, 1};
  g = glidechannels(el, el, sc, m, fs, 8, 1, exc, exc);
  d = glideduet(el, el, sc, m, fs, 8, 1, exc, exc, 1);
  u = glidesum(el, el, sc, m, fs, 8, 1, exc, exc);
  printf(' glideduet and glidesum differ from glidechannels by %.0e and %.0e of its peak there\n', ...
         max(abs(d(:) - g(:))) / max(abs(g)), max(abs(u(:) - g(:))) / max(abs(g)));
end

% Largest difference of the two, aligned by their start index, over the peak of fluxchannels.
function d = difference(el, sc, m, fs, exc, fs_sim)
  [f, f0] = fluxchannels(el, el, sc, m, fs, 8, 1, exc, exc);
  [g, g0] = glidechannels(el, el, sc, m, fs, 8, 1, exc, exc, fs_sim);
  [a, b] = readme_aligned(f, f0, g, g0);
  d = max(abs(a - b)) / max(abs(a));
end
