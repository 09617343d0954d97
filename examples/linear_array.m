% LINEAR_ARRAY  CW field of a 64-element linear array focused electronically at 40 mm.
%
% 64 rectangular elements (pitch one wavelength at 1 MHz) driven with phases that focus
% the beam at (0, 0, 40 mm). The pressure in the x-z plane is computed with lanewave
% (four-lane fast nearfield method) and written as a dB image to linear_array.png; the
% same field from floatwave shows how closely the two methods agree.

f0 = 1e6;  c = 1500;  lambda = c / f0;  k = 2 * pi / lambda;
nelem = 64;  pitch = lambda;  width = 0.9 * lambda;  height = 10e-3;
focus = [0, 0, 40e-3];

xe = ((1:nelem) - (nelem + 1) / 2) * pitch;
array = struct('shape', 'rect', 'width', width, 'height', height, ...
               'center', num2cell([xe; zeros(2, nelem)], 1), 'euler', [0 0 0], ...
               'amplitude', 1, 'phase', 0);
for i = 1:nelem
  % A phase of +k r at element i cancels its propagation phase exp(-i k r) at the focus.
  array(i).phase = mod(k * norm(array(i).center(:)' - focus), 2 * pi);
end

grid = struct('xmin', -30e-3, 'xmax', 30e-3, 'ymin', 0, 'ymax', 0, ...
              'zmin', 1e-3, 'zmax', 80e-3, 'delta', [0.3e-3, 0, 0.4e-3]);
medium = struct('soundspeed', c, 'density', 1000, 'attenuationdBcmMHz', 0.5, ...
                'bloodperfusion', 0, 'specificheat', 3600, 'specificheatofblood', 3800, ...
                'thermalconductivity', 0.5, 'nonlinearityparameter', 3.5, 'powerlawexponent', 1.1);
ndiv = 8;

tic;  p = lanewave(array, grid, medium, ndiv, f0);  t_lane = toc;
tic;  q = floatwave(array, grid, medium, ndiv, f0);  t_float = toc;
p = squeeze(p);  q = squeeze(q);                     % nx x nz
fprintf('lanewave : %d x %d points, %d elements in %.2f s\n', size(p), nelem, t_lane);
fprintf('floatwave: same field in %.2f s\n', t_float);
fprintf('largest difference |lanewave - floatwave| / max|p|: %.2e\n', max(abs(p(:) - q(:))) / max(abs(q(:))));

% A lattice's points lie at min + k*delta, k = 0 ... floor((max - min)/delta): z stops
% at 79.8 mm, short of zmax, since 79 mm is not a whole number of 0.4 mm steps.
x = grid.xmin + (0:size(p, 1) - 1) * grid.delta(1);
z = grid.zmin + (0:size(p, 2) - 1) * grid.delta(3);
[~, at] = max(abs(p(:)));
[ix, iz] = ind2sub(size(p), at);
fprintf('peak |p| = %.3g Pa at x = %.1f mm, z = %.1f mm\n', abs(p(at)), 1e3 * x(ix), 1e3 * z(iz));

warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
fig = figure('visible', 'off');
db = 20 * log10(abs(p) / max(abs(p(:))));
imagesc(1e3 * z, 1e3 * x, max(db, -40));
axis image; colorbar;
xlabel('z (mm)'); ylabel('x (mm)');
title('64-element linear array focused at 40 mm, |p| in dB (lanewave)');
print(fig, 'linear_array.png', '-dpng');
fprintf('Wrote %s\n', fullfile(pwd, 'linear_array.png'));
