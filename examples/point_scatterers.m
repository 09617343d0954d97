% POINT_SCATTERERS  B-mode image of point scatterers from a linear array (echosum).
%
% A 128-element linear array (5 MHz, pitch lambda/2) images nine point scatterers with
% 97 A-lines, each using a 32-element sub-aperture focused at 20 mm on transmit and
% receive through its time delays. echosum returns one summed RF trace per A-line;
% the script forms the envelope, compresses it to 40 dB, writes point_scatterers.png and
% prints, for every scatterer, where it was placed and where its echo peaks in the image.
% It stops with an error when an echo peaks more than 0.2 mm from its scatterer.
%
% echosum samples each element's spatial impulse response at points in time. fs is
% chosen so that the shortest response (r_far - r_near)/c of any element at any
% scatterer spans at least 20 samples (300 MHz). That places the echoes: they peak
% within 0.003 mm (a sample) of fluxchannels's, and the script stops when one peaks more
% than 0.2 mm from its scatterer; a much lower fs can misplace and split them. It does not make
% their strength right: over a face 0.14 mm wide each response starts with a plateau
% shorter than a nanosecond that point sampling catches or misses, so one element alone
% would need 1.4 to 4.2 GHz (README, "What it does not do"). Summed over the 32 x 32
% element pairs of an A-line those errors largely average out: with the echoes moved by
% fractions of a sample, the middle A-line's three scatterers give echoes 0.96 to 1.12
% times as strong as fluxchannels's (the most at and beyond the focal depth, where the
% delays line up the elements' responses). Where amplitudes matter use fluxchannels or
% glidesum.

c = 1540;  f0 = 5e6;  lambda = c / f0;
nelem = 128;  pitch = lambda / 2;  width = 0.9 * pitch;  height = 5e-3;
nsub = 32;  focus = 20e-3;
xe = ((1:nelem) - (nelem + 1) / 2) * pitch;
nal = nelem - nsub + 1;                       % one A-line per sub-aperture position

amplitude = zeros(nelem, nal);  delay = zeros(nelem, nal);  xline = zeros(1, nal);
for k = 1:nal
  idx = k:k + nsub - 1;
  xline(k) = mean(xe(idx));
  path = sqrt((xe(idx) - xline(k)).^2 + focus^2);
  amplitude(idx, k) = 1;
  delay(idx, k) = (max(path) - path) / c;     % the outer elements fire first
end
% Every sub-aperture has the same shape, so the centre of each fires (and listens) this
% much after its outer elements.
centre_delay = (max(path) - focus) / c;
array = struct('shape', 'rect', 'width', width, 'height', height, ...
               'center', arrayfun(@(x) [x 0 0], xe, 'UniformOutput', false), 'euler', [0 0 0], ...
               'amplitude', num2cell(amplitude, 2)', 'time_delay', num2cell(delay, 2)');

[sx, sz] = meshgrid([-4e-3 0 4e-3], [10e-3 20e-3 30e-3]);
scatterers = struct('x', num2cell(sx(:)'), 'y', 0, 'z', num2cell(sz(:)'), 'amplitude', 1);
medium = struct('soundspeed', c, 'density', 1000, 'attenuationdBcmMHz', 0.5, ...
                'bloodperfusion', 0, 'specificheat', 3600, 'specificheatofblood', 3800, ...
                'thermalconductivity', 0.5, 'nonlinearityparameter', 3.5, 'powerlawexponent', 1.1);
pulse = struct('type', 2, 'A0', 1, 'f0', f0, 'pulse_width', 3 / f0, 'B', 0);   % Hanning-weighted burst

% The shortest impulse response: r_near and r_far are the distances from the scatterer to
% the nearest point and to the farthest corner of an element's face (elements in z = 0,
% width along x, height along y).
ux = abs(sx(:) - xe);  uy = 0;  uz = sz(:);  % scatterer by element; every scatterer at y = 0
r_near = sqrt(max(ux - width / 2, 0).^2 + max(uy - height / 2, 0).^2 + uz.^2);
r_far = sqrt((ux + width / 2).^2 + (uy + height / 2).^2 + uz.^2);
shortest = min(r_far(:) - r_near(:));
fs = 10e6 * ceil(20 * c / shortest / 10e6);
fprintf('fs = %g MHz: the shortest impulse response lasts %.1f ns (%.3f mm of path), %.1f samples\n', ...
        fs / 1e6, 1e9 * shortest / c, 1e3 * shortest, shortest / c * fs);

% The plug-in makes many short transforms through fft and ifft; Octave's FFTW runs each
% on all cores by default, which costs more than it gains for such short ones.
if exist('OCTAVE_VERSION', 'builtin')
  fftw('threads', 1);
end

tic;
[rf, start] = echosum(array, array, scatterers, medium, fs, 4, nal, pulse, pulse);
fprintf('echosum: %d elements, %d A-lines, %d scatterers -> %d x %d RF in %.2f s\n', ...
        nelem, nal, numel(scatterers), size(rf), toc);

% Envelope through the analytic signal (negative frequencies removed).
n = size(rf, 1);
H = zeros(n, 1);  H(1) = 1;  H(2:ceil(n / 2)) = 2;  if mod(n, 2) == 0, H(n / 2 + 1) = 1; end
env = abs(ifft(fft(rf) .* H));
db = 20 * log10(env / max(env(:)) + eps);

% Time and depth. Row q (from 1) holds sample q - 1 + start, at time (q - 1 + start)/fs.
% The echo of a point at depth z below the centre of a sub-aperture reaches it after
% 2 z/c, plus the centre's focusing delay on transmit and again on receive; the two-way
% pulse (transmit pulse convolved with receive pulse, each symmetric about half its
% width) then peaks one pulse width later. (Echoes still peak up to a few hundredths of a
% mm deeper: the parts of each 5 mm tall face away from the image plane answer later.)
t = ((0:n - 1)' + start) / fs;
depth = (t - 2 * centre_delay - pulse.pulse_width) * c / 2;

% Where each echo peaks: the brightest pixel within 2 mm of the scatterer, refined along
% the A-line and across the A-lines by a least-squares parabola through the dB values
% within 3 dB of it (a main lobe is close to a parabola in dB).
worst = 0;
for s = 1:numel(scatterers)
  x0 = scatterers(s).x;  z0 = scatterers(s).z;
  rows = find(abs(depth - z0) <= 2e-3);  cols = find(abs(xline - x0) <= 2e-3);
  [~, at] = max(reshape(env(rows, cols), [], 1));
  [i, j] = ind2sub([numel(rows), numel(cols)], at);
  row = rows(i);  col = cols(j);
  found = [0 0];
  for along = 1:2
    if along == 1
      u = xline;  v = db(row, :);  m = col;
    else
      u = depth';  v = db(:, col)';  m = row;
    end
    lo = m;  while lo > 1 && v(lo - 1) >= v(m) - 3, lo = lo - 1; end
    hi = m;  while hi < numel(v) && v(hi + 1) >= v(m) - 3, hi = hi + 1; end
    if hi - lo < 2, lo = max(m - 1, 1);  hi = min(m + 1, numel(v)); end
    p = polyfit(1e3 * (u(lo:hi) - u(m)), v(lo:hi), 2);
    found(along) = u(m) + 1e-3 * (-p(2) / (2 * p(1)));
  end
  worst = max(worst, hypot(found(1) - x0, found(2) - z0));
  % (+ 0 turns a -0 left by rounding into 0, so that it prints without a sign)
  fprintf('placed at (%.1f, %.1f) mm, found at (%.2f, %.2f) mm\n', 1e3 * [x0 z0], round(1e5 * found) / 100 + 0);
end

warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
fig = figure('visible', 'off');
% The rows from 5 to 35 mm, about one per 20 um (gnuplot draws a few thousand rows quickly,
% tens of thousands very slowly; the envelope changes little over 20 um).
shown = find(depth >= 5e-3 & depth <= 35e-3);
shown = shown(1:max(1, floor(20e-6 / (c / fs / 2))):end);
imagesc(1e3 * xline, 1e3 * depth(shown), max(db(shown, :), -40));
colormap(gray); colorbar;
axis([1e3 * xline([1 end]), 5, 35]);
xlabel('x (mm)'); ylabel('depth (mm)');
title(sprintf('Point scatterers, 128-element array, 40 dB (echosum, fs = %g MHz)', fs / 1e6));
print(fig, 'point_scatterers.png', '-dpng');
fprintf('Wrote %s\n', fullfile(pwd, 'point_scatterers.png'));

if worst > 0.2e-3
  error('point_scatterers: an echo peaks %.2f mm from its scatterer (more than 0.2 mm)', 1e3 * worst);
end
