function check_decimated_rows(plugin, m, exc, ndiv, fs, scale)
% CHECK_DECIMATED_ROWS  Decimation of echoduet or glideduet (plugin, a handle)
% keeps, in row r of every trace, the echo at the row's own time: sample
% (r + S) * dec at fs, S the start index (second output).
%
% Two transmit and two receive rectangles off the scatterers' axes, two A-lines,
% three scatterers (two of them half a sample apart, two-way, at 50 MHz), delays
% of fractions of a sample; the second set of delays puts the start index below 0.
% m, exc, ndiv and fs are the plug-in's arguments, scale its pulse-echo scale.
%
% Oracle: the plug-in ends by replacing each trace X by gradient(X, dt * dec) *
% scale, and with dec 1 row i of X holds sample i + S1.  X of the dec 1 run is
% recovered from y = gradient(X, dt) * scale, X(1) being 0 (checked: the
% recovered trace ends at rest), by X(2) = dt y(1) / scale and X(i + 1) =
% X(i - 1) + 2 dt y(i) / scale.  Both runs add the same convolution values, so
% the decimated output must be gradient(X at samples (r + Sd) * dec, dt * dec)
% times scale.  Each recovery step reverses one rounded difference with one
% rounded sum, a few ulps of max |X|; over n rows X is within 8 n eps max |X|,
% and the decimated gradient turns that into at most 8 n eps max |X| * scale /
% (dt * dec).  A row that held the sample one step (1/fs) early or late would
% be off by a fifth of a 5 MHz period, far beyond that.
  dt = 1 / fs;
  sc = struct('x', {0.3e-3, 0.3e-3, -0.8e-3}, 'y', {0, 0, 0.2e-3}, 'z', {5.1e-3, 5.1077e-3, 6.3e-3}, ...
              'amplitude', {1, -0.8, 0.5});
  delays = {
    % transmit 0,  transmit 1,  receive 0,   receive 1,        start below 0
    [0 13e-9],     [7e-9 0],    [0 31e-9],   [21e-9 3e-9],     false;
    [0 -8e-6],     [7e-9 0],    [0 31e-9],   [21e-9 -0.37e-6], true;
  };
  for k = 1:rows(delays)
    tx = rects([-1e-3 1e-3], {[1 0.5], [0.8 1]}, delays(k, 1:2));
    rx = rects([-0.5e-3 0.7e-3], {[1 0.7], [0.6 1]}, delays(k, 3:4));
    [y1, s1] = plugin(tx, rx, sc, m, fs, ndiv, 2, exc, exc, 1);
    assert((s1 < 0) == delays{k, 5});
    n1 = size(y1, 1);
    y1 = reshape(y1, n1, []);
    for dec = 2:4
      [y, sd] = plugin(tx, rx, sc, m, fs, ndiv, 2, exc, exc, dec);
      assert(sd, fix(s1 / dec));
      n = size(y, 1);
      y = reshape(y, n, []);
      assert(columns(y), columns(y1));
      idx = ((0:n - 1)' + sd) * dec - s1 + 1;
      inside = idx >= 1 & idx <= n1;
      for col = 1:columns(y1)
        g = y1(:, col) * dt / scale;
        x = zeros(n1, 1);
        x(2) = g(1);
        for i = 2:n1 - 1
          x(i + 1) = x(i - 1) + 2 * g(i);
        end
        bound = 8 * n1 * eps * max(abs(x));
        assert(abs(x(end)) <= bound);
        kept = zeros(n, 1);
        kept(inside) = x(idx(inside));
        want = gradient(kept, dt * dec) * scale;
        assert(max(abs(want)) > 0);
        assert(y(:, col), want, bound * scale / (dt * dec));
      end
    end
  end
end

function s = rects(x, amplitude, delay)
  s = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, ...
             'center', arrayfun(@(v) [v 0 0], x, 'UniformOutput', false), 'euler', [0 0 0], ...
             'amplitude', amplitude, 'time_delay', delay);
end
