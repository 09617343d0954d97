function readme_fs_sim()
% README_FS_SIM  glidechannels (element responses computed at fs_sim, resampled
% linearly at fs) against fluxchannels (computed at fs), same element transmitting
% and receiving, fs = 50 MHz, lossless medium (c = 1540 m/s), 5 MHz pulses: a
% three-cycle Hanning pulse (smooth), a three-cycle tone burst (its slope jumps at
% both ends) and a 3.25-cycle tone burst (it ends at its peak: its value jumps).
% Each figure is the largest difference over the peak of fluxchannels at the same
% position (the README's "relative to its peak"), as the scatterer moves in depth by fractions of c/fs: 64 positions (more for the pulse
% that jumps) and a refinement around the largest (readme_sweep): moving the
% scatterer by x c / fs moves each element's response by x samples at fs (the echo
% by 2x).  Setups: a 1 x 2 mm rectangle and a 0.5 mm-radius disc, scatterer on the
% axis at 15 mm, ndiv 8; fs_sim 4, 16, 32 and 64 times fs (printed for every pulse;
% the Hanning pulse gives about 0.05 % at 16 fs and 0.012 % at 32 fs, the
% three-cycle tone burst about 1.4 %, 1.0 % and 0.52 % at 4, 16 and 32 fs).
% glideduet and glidesum share glidechannels' element responses (the same trace for
% one element a side, printed).  Holds the README to the figures it states.
  c = 1540; fs = 50e6;
  m = readme_medium(c, 1000);
  pulse = @(type, cycles) struct('type', type, 'A0', 1, 'f0', 5e6, 'pulse_width', cycles / 5e6, 'B', 0);
  pulses = {pulse(2, 3), 'Hanning, 3 cycles'; pulse(1, 3), 'tone burst, 3 cycles'; ...
            pulse(1, 3.25), 'tone burst, 3.25 cycles'};
  setups = {readme_element('rect', [1e-3 2e-3]), '1 x 2 mm rectangle'; ...
            readme_element('circ', 0.5e-3), '0.5 mm-radius disc'};
  mults = [4 16 32 64];
  worst = zeros(rows(setups), rows(pulses), numel(mults));
  printf('glidechannels against fluxchannels, scatterer on the axis at 15 mm, fs = 50 MHz:\n');
  for s = 1:rows(setups)
    for p = 1:rows(pulses)
      text = {};
      for k = 1:numel(mults)
        d = @(u) arrayfun(@(x) difference(setups{s, 1}, 15e-3 + x * c / fs, m, fs, pulses{p, 1}, mults(k) * fs), u);
        % A jump in the pressure shows where a sample at fs falls within about a
        % sample at fs_sim of it: the steps narrow with fs_sim.
        steps = 64 * max(1, (p == 3) * mults(k) / 16);
        [~, worst(s, p, k), ~, at] = readme_sweep(d, steps);
        text{end + 1} = sprintf('%2d fs: %.2g %% (at %.3f)', mults(k), 100 * worst(s, p, k), at);
      end
      printf(' %s, %-25s at most %s\n', setups{s, 2}, [pulses{p, 2} ':'], strjoin(text, ', '));
    end
  end
  hanning = 100 * max(worst(:, 1, :), [], 1);
  jump = 100 * worst(:, 3, :);
  readme_check('Hanning pulses differ by at most {0.77} %', hanning(1));
  for k = 1:numel(mults)
    readme_check('by {48} % (1 × 2 mm rectangle)', jump(1, 1, k));
    readme_check('and {240} % (0.5 mm-radius disc) at every `fs_sim` from 4·`fs` to 64·`fs`', jump(2, 1, k));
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
function d = difference(el, z, m, fs, exc, fs_sim)
  sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
  [f, f0] = fluxchannels(el, el, sc, m, fs, 8, 1, exc, exc);
  [g, g0] = glidechannels(el, el, sc, m, fs, 8, 1, exc, exc, fs_sim);
  [a, b] = readme_aligned(f, f0, g, g0);
  d = max(abs(a - b)) / max(abs(a));
end
