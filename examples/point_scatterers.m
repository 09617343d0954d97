% POINT_SCATTERERS  B-mode image of point scatterers from a linear array (echosum).
%
% A 128-element linear array (5 MHz, pitch lambda/2) images nine point scatterers with
% 97 A-lines, each using a 32-element sub-aperture focused at 20 mm on transmit and
% receive through its time delays. echosum returns one summed RF trace per A-line;
% the script forms the envelope, compresses it to 40 dB and writes point_scatterers.png.

c = 1540;  f0 = 5e6;  lambda = c / f0;  fs = 40e6;
nelem = 128;  pitch = lambda / 2;  nsub = 32;  focus = 20e-3;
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
array = struct('shape', 'rect', 'width', 0.9 * pitch, 'height', 5e-3, ...
               'center', arrayfun(@(x) [x 0 0], xe, 'UniformOutput', false), 'euler', [0 0 0], ...
               'amplitude', num2cell(amplitude, 2)', 'time_delay', num2cell(delay, 2)');

[sx, sz] = meshgrid([-4e-3 0 4e-3], [10e-3 20e-3 30e-3]);
scatterers = struct('x', num2cell(sx(:)'), 'y', 0, 'z', num2cell(sz(:)'), 'amplitude', 1);
medium = struct('soundspeed', c, 'density', 1000, 'attenuationdBcmMHz', 0.5, ...
                'bloodperfusion', 0, 'specificheat', 3600, 'specificheatofblood', 3800, ...
                'thermalconductivity', 0.5, 'nonlinearityparameter', 3.5, 'powerlawexponent', 1.1);
pulse = struct('type', 2, 'A0', 1, 'f0', f0, 'pulse_width', 3 / f0, 'B', 0);   % Hanning-weighted burst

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
depth = ((0:n - 1) + start) / fs * c / 2;

[~, at] = max(env(:));
[row, col] = ind2sub(size(env), at);
fprintf('brightest echo at x = %.2f mm, depth %.2f mm\n', 1e3 * xline(col), 1e3 * depth(row));

warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
fig = figure('visible', 'off');
imagesc(1e3 * xline, 1e3 * depth, max(db, -40));
colormap(gray); colorbar;
axis([1e3 * xline([1 end]), 5, 35]);
xlabel('x (mm)'); ylabel('depth (mm)');
title('Point scatterers, 128-element array, 40 dB (echosum)');
print(fig, 'point_scatterers.png', '-dpng');
fprintf('Wrote %s\n', fullfile(pwd, 'point_scatterers.png'));
