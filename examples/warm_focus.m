% WARM_FOCUS  Steady-state temperature rise of a focused 1 MHz beam in perfused tissue.
%
% A synthetic focused beam (Gaussian beam, 0.3 MPa at a 40 mm focus) stands in for a
% simulated pressure field; warmfield relaxes the Pennes bioheat equation on the grid
% and this script prints the peak temperature rise and writes the temperature in the
% y = 0 plane to warm_focus.png.

f0 = 1e6;  c = 1540;  lambda = c / f0;
h = 0.5e-3;                                   % grid step, m
x = (-15e-3:h:15e-3)';  y = x;  z = (5e-3:h:75e-3)';
[X, Y, Z] = ndgrid(x, y, z);

% Gaussian beam with a waist of 2 wavelengths at z = 40 mm.
w0 = 2 * lambda;  zf = 40e-3;  zr = pi * w0^2 / lambda;
w = w0 * sqrt(1 + ((Z - zf) / zr).^2);
p = 0.3e6 * (w0 ./ w) .* exp(-(X.^2 + Y.^2) ./ w.^2) .* exp(-1i * 2 * pi / lambda * Z);

% The heat source is |p|^2 * attenuation / (rho c); with the attenuation given in
% nepers per metre at the drive frequency it is in W/m^3 and the result in kelvin.
medium = struct('soundspeed', c, 'density', 1000, ...
                'attenuationdBcmMHz', 0.5 * 100 * f0 / 1e6 / 8.686, ...   % 0.5 dB/cm/MHz in Np/m
                'bloodperfusion', 0.5, 'specificheat', 3600, 'specificheatofblood', 3800, ...
                'thermalconductivity', 0.5, 'nonlinearityparameter', 3.5, 'powerlawexponent', 1.1);

tic;
T = warmfield(p, medium, h, h, h, 2000);
fprintf('warmfield: %d x %d x %d grid, 2000 sweeps in %.2f s\n', size(T), toc);
[peak, at] = max(T(:));
fprintf('Peak temperature rise: %.3f K at (x, y, z) = (%.1f, %.1f, %.1f) mm\n', ...
        peak, 1e3 * X(at), 1e3 * Y(at), 1e3 * Z(at));

warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
fig = figure('visible', 'off');
iy = find(abs(y) < h / 2, 1);
imagesc(1e3 * z, 1e3 * x, squeeze(T(:, iy, :)));
axis image; colorbar;
xlabel('z (mm)'); ylabel('x (mm)');
title(sprintf('Temperature rise in the y = 0 plane (peak %.2f K)', peak));
print(fig, 'warm_focus.png', '-dpng');
fprintf('Wrote %s\n', fullfile(pwd, 'warm_focus.png'));
