function readme_pulse_step()
% README_PULSE_STEP  echoduet, echochannels and echosum against fluxchannels for
% pulses that end at zero and pulses that end at a value: a 1 x 2 mm rectangle
% (width along x) transmitting and receiving, a scatterer 15 mm deep and 2 mm beside
% its axis, off the face (where point-sampled responses cost little at 1 GHz), once
% along x (the 1 mm side) and once along y (the 2 mm side), 5 MHz, fs = 1 GHz,
% lossless medium (c = 1540 m/s), ndiv 8 (fluxchannels 16).  Pulses: a three-cycle
% Hanning pulse and a three-cycle tone burst (they end at zero; the burst's slope
% jumps), a 3.25-cycle tone burst and a T-cubed pulse cut at its peak (pulse width
% 0.45 us, B = 3 / pulse width), which end at a value.  Each figure is the largest
% difference over the peak of fluxchannels as a time delay on both sides moves each
% element's response over one sample (the echo over two; 64 steps and a refinement,
% readme_sweep), for echochannels; echoduet and echosum, which give its trace for one
% element per side, at the offset of the largest.  The README states the figures
% along the 2 mm side, the larger (along the 1 mm side the Hanning pulse gives
% 0.19 %).  Holds the README to the figures it states.
  c = 1540; fs = 1e9;
  m = readme_medium(c, 1000);
  el = readme_element('rect', [1e-3 2e-3]);
  burst = @(cycles) struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', cycles / 5e6, 'B', 0);
  pulses = {struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 3 / 5e6, 'B', 0), ...
            '{0.87} % of the peak for a Hanning pulse';
            burst(3), '';
            burst(3.25), '{35} % for a 3.25-cycle tone burst';
            struct('type', 3, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.45e-6, 'B', 3 / 0.45e-6), ''};
  sides = {struct('x', 2e-3, 'y', 0, 'z', 15e-3, 'amplitude', 1), 'along x (1 mm side)';
           struct('x', 0, 'y', 2e-3, 'z', 15e-3, 'amplitude', 1), 'along y (2 mm side)'};
  printf('Pulses that end at a value: echo* against fluxchannels (fs = 1 GHz):\n');
  for p = 1:rows(pulses)
    exc = pulses{p, 1};
    along_y = 0;
    for k = 1:rows(sides)
      sc = sides{k, 1};
      [~, worst, ~, at] = readme_sweep(@(u) differences('echochannels', el, sc, m, fs, exc, u), 64);
      % With one element per side the three give one trace: the other two at the
      % offset of the largest difference.
      others = [differences('echoduet', el, sc, m, fs, exc, at), differences('echosum', el, sc, m, fs, exc, at)];
      printf(' type %d, %.2f us, 2 mm %s: at most %.3g %% (echoduet, echosum there: %.3g %%, %.3g %%)\n', ...
             exc.type, 1e6 * exc.pulse_width, sides{k, 2}, 100 * worst, 100 * others);
      if k == 2, along_y = max([worst others]); end
    end
    if ~isempty(pulses{p, 2})
      readme_check(pulses{p, 2}, 100 * along_y);
    end
  end
end

% The largest difference of the plug-in's trace from fluxchannels', over the peak of
% fluxchannels, with both elements delayed by each offset u (fractions of 1/fs).
function d = differences(name, el, sc, m, fs, exc, u)
  el.amplitude = ones(1, numel(u));
  el.time_delay = u / fs;
  args = {el, el, sc, m, fs, 8, numel(u), exc, exc};
  if any(strcmp(name, {'echoduet'})), args{end + 1} = 1; end
  [e, e0] = feval(name, args{:});
  [f, f0] = fluxchannels(el, el, sc, m, fs, 16, numel(u), exc, exc);
  e = reshape(e, rows(e), []);
  f = reshape(f, rows(f), []);
  d = zeros(1, numel(u));
  for j = 1:numel(u)
    [a, b] = readme_aligned(f(:, j), f0, e(:, j), e0);
    d(j) = max(abs(a - b)) / max(abs(a));
  end
end
