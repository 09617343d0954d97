function check_decimated_rows(plugin, m, ndiv, scale_at)
% CHECK_DECIMATED_ROWS  Decimation of echoduet or glideduet (plugin, a handle)
% keeps, in row q of every trace, the value the dec_factor 1 trace of the same
% call has at the row's own time: sample (q + Sd) * dec at fs, Sd the decimated
% start index (second output), where row i of the dec_factor 1 trace stands for
% sample i + S1 (0 past that trace's end, where the echo has long ended).
% dec_factor 2 to 5; m and ndiv are the plug-in's arguments, scale_at(fs) its
% pulse-echo scale.
%
% Scenes: two transmit and two receive rectangles, two A-lines with their own
% amplitudes and delays.  At 50 MHz with a 5 MHz tone burst of 0.61 us: three
% scatterers off the elements' axes, two of them half a sample (two-way) apart;
% delays of fractions of a sample, then a set that puts the start index below 0.
% At 100 MHz with a 5 MHz Hanning pulse of 0.6 us: a 1 x 0.5 mm rectangle at the
% origin and one beside it on each side, one scatterer on the origin's axis at
% 5 mm; no delays, delays of fractions of a sample, negative delays.
%
% Tolerance.  Both runs add the same convolution values: with dec_factor 1 as
% samples X, then "gradient"(X, dt) (one-sided at the ends, (X(i + 1) - X(i -
% 1)) / 2dt inside) times the scale; with a larger dec_factor as the same
% differences, taken per scatterer, then scaled.  A row of a column that n
% scatterers fill differs between the two only by the rounding of the weighting
% (two products), of the n sums, of the difference and of the final products:
% to first order at most (n + 6) u M / dt * scale in each, u = eps / 2, M the
% sum over the scatterers of the largest |X| of each alone (X recovered from a
% dec_factor 1 run of that scatterer alone: X(1) = 0, X(2) = dt y(1) / scale,
% X(i + 1) = X(i - 1) + 2 dt y(i) / scale).  Allowed: twice the sum of both,
% 2 (n + 6) eps M / dt * scale.  A row holding the sample one step (1/fs) early
% would be off by a fifth of a 5 MHz period or more, checked to exceed that by
% far.
  three = struct('x', {0.3e-3, 0.3e-3, -0.8e-3}, 'y', {0, 0, 0.2e-3}, 'z', {5.1e-3, 5.1077e-3, 6.3e-3}, ...
                 'amplitude', {1, -0.8, 0.5});
  on_axis = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  tone = struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.61e-6, 'B', 0);
  hanning = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  scenes = {
    % fs,   pulse,   scatterers, transmit x,      receive x,          delays: transmit 0, transmit 1, receive 0, receive 1;  start below 0
    50e6,  tone,    three,      [-1e-3 1e-3],    [-0.5e-3 0.7e-3],   {[0 13e-9], [7e-9 0], [0 31e-9], [21e-9 3e-9]},                  false;
    50e6,  tone,    three,      [-1e-3 1e-3],    [-0.5e-3 0.7e-3],   {[0 -8e-6], [7e-9 0], [0 31e-9], [21e-9 -0.37e-6]},              true;
    100e6, hanning, on_axis,    [0 1.2e-3],      [0 -0.9e-3],        {[0 0], [0 0], [0 0], [0 0]},                                    false;
    100e6, hanning, on_axis,    [0 1.2e-3],      [0 -0.9e-3],        {[0 13e-9], [7e-9 0], [0 31e-9], [21e-9 3e-9]},                  false;
    100e6, hanning, on_axis,    [0 1.2e-3],      [0 -0.9e-3],        {[-5.5e-6 -5.47e-6], [0 17e-9], [-1.3e-6 -1.26e-6], [-0.257e-6 0]}, true;
  };
  for k = 1:rows(scenes)
    [fs, exc, sc, xt, xr, d, negative] = scenes{k, :};
    dt = 1 / fs;
    scale = scale_at(fs);
    tx = rects(xt, {[1 0.5], [0.8 1]}, d(1:2));
    rx = rects(xr, {[1 0.7], [0.6 1]}, d(3:4));
    run = @(s, dec) plugin(tx, rx, s, m, fs, ndiv, 2, exc, exc, dec);
    [y1, s1] = run(sc, 1);
    assert((s1 < 0) == negative);
    n1 = size(y1, 1);
    y1 = reshape(y1, n1, []);
    M = zeros(1, columns(y1));
    for s = 1:numel(sc)
      alone = run(sc(s), 1);
      alone = reshape(alone, size(alone, 1), []);
      for col = 1:columns(alone)
        g = alone(:, col) * dt / scale;
        x = zeros(size(g));
        x(2) = g(1);
        for i = 2:numel(g) - 1
          x(i + 1) = x(i - 1) + 2 * g(i);
        end
        M(col) += max(abs(x));
      end
    end
    tol = 2 * (numel(sc) + 6) * eps * M / dt * scale;
    for dec = 2:5
      [y, sd] = run(sc, dec);
      assert(sd, fix(s1 / dec));
      n = size(y, 1);
      y = reshape(y, n, []);
      assert(columns(y), columns(y1));
      for shift = [0 -1]
        idx = ((0:n - 1)' + sd) * dec + shift - s1 + 1;
        inside = idx >= 1 & idx <= n1;
        want = zeros(n, columns(y1));
        want(inside, :) = y1(idx(inside), :);
        err = max(abs(y - want), [], 1);
        if shift == 0
          assert(max(abs(want(:))) > 0);
          assert(all(err <= tol), '%s at %g MHz, scene %d, dec_factor %d: rows off by %g of the tolerance', ...
                 func2str(plugin), fs / 1e6, k, dec, max(err ./ tol));
        else
          assert(all(err(max(abs(want), [], 1) > 0) > 1e3 * tol(max(abs(want), [], 1) > 0)));
        end
      end
    end
  end
end

function s = rects(x, amplitude, delay)
  s = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, ...
             'center', arrayfun(@(v) [v 0 0], x, 'UniformOutput', false), 'euler', [0 0 0], ...
             'amplitude', amplitude, 'time_delay', delay);
end
