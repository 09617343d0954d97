function readme_example_amplitudes()
% README_EXAMPLE_AMPLITUDES  What the fs of examples/point_scatterers.m (300 MHz)
% makes right: echosum against fluxchannels (summed over its channels) on the
% example's middle A-line, 32 elements of 0.1386 x 5 mm at a pitch of 0.154 mm
% focused at 20 mm, scatterers on its axis at 10, 20 and 30 mm, 5 MHz three-cycle
% Hanning pulse.  32 A-lines whose delays are the focusing delays plus j/32 of a
% sample move every echo by fractions of a sample, as moving the scatterers would.
% Printed per scatterer: the range of the envelope peak of echosum over that of
% fluxchannels, and how far apart the two peak.  Holds the README and the example's
% comment to the range they state.
  c = 1540; f0 = 5e6; fs = 300e6; n = 32;
  pitch = c / f0 / 2;
  % The example's fs: 20 samples in the shortest response of its 128 elements at its
  % nine scatterers (x = -4, 0, 4 mm, z = 10, 20, 30 mm), rounded up to 10 MHz.
  [sx, sz] = meshgrid([-4e-3 0 4e-3], [10e-3 20e-3 30e-3]);
  ux = abs(sx(:) - ((1:128) - 129 / 2) * pitch);
  shortest = min(reshape(sqrt((ux + 0.45 * pitch) .^ 2 + 2.5e-3 ^ 2 + sz(:) .^ 2) ...
                         - sqrt(max(ux - 0.45 * pitch, 0) .^ 2 + sz(:) .^ 2), [], 1));
  readme_check('spans at least 20 samples ({300} MHz)', 10 * ceil(20 * c / shortest / 10e6), 'exactly', ...
               fullfile('examples', 'point_scatterers.m'));
  xe = ((1:32) - 33 / 2) * pitch;
  path = sqrt(xe .^ 2 + 20e-3 ^ 2);
  delay = (max(path) - path)' / c + (0:n - 1) / n / fs;
  array = struct('shape', 'rect', 'width', 0.9 * pitch, 'height', 5e-3, ...
                 'center', arrayfun(@(x) [x 0 0], xe, 'UniformOutput', false), 'euler', [0 0 0], ...
                 'amplitude', num2cell(ones(32, n), 2)', 'time_delay', num2cell(delay, 2)');
  m = readme_medium(c, 1000);
  pulse = struct('type', 2, 'A0', 1, 'f0', f0, 'pulse_width', 3 / f0, 'B', 0);
  depths = [10 20 30] * 1e-3;
  scatterers = struct('x', 0, 'y', 0, 'z', num2cell(depths), 'amplitude', 1);
  [e, e0] = echosum(array, array, scatterers, m, fs, 4, n, pulse, pulse);
  [f, f0s] = fluxchannels(array, array, scatterers, m, fs, 8, n, pulse, pulse);
  f = reshape(sum(f, 2), rows(f), n);
  ratio = zeros(n, 3);
  apart = zeros(n, 3);
  for j = 1:n
    [a, b] = readme_aligned(e(:, j), e0, f(:, j), f0s);
    depth = ((0:numel(a) - 1)' + min(e0, f0s)) / fs * c / 2;
    ea = envelope(a);
    eb = envelope(b);
    for s = 1:3
      near = abs(depth - depths(s) - 1.5e-3) < 3e-3;
      [pa, ia] = max(ea .* near);
      [pb, ib] = max(eb .* near);
      ratio(j, s) = pa / pb;
      apart(j, s) = abs(depth(ia) - depth(ib));
    end
  end
  printf('examples/point_scatterers.m at fs = 300 MHz, middle A-line, echosum / fluxchannels envelope peaks:\n');
  for s = 1:3
    printf(' scatterer at %2.0f mm: %.3f to %.3f, peaks at most %.1f um apart\n', 1e3 * depths(s), ...
           min(ratio(:, s)), max(ratio(:, s)), 1e6 * max(apart(:, s)));
  end
  readme_check('its 300 MHz: {0.96} to 1.12 times `fluxchannels`''s echoes', min(ratio(:)));
  readme_check('its 300 MHz: 0.96 to {1.12} times `fluxchannels`''s echoes', max(ratio(:)));
  example = fullfile('examples', 'point_scatterers.m');
  readme_check('give echoes {0.96} to 1.12 times as strong as fluxchannels''s', min(ratio(:)), 'about', example);
  readme_check('give echoes 0.96 to {1.12} times as strong as fluxchannels''s', max(ratio(:)), 'about', example);
  readme_check('they peak within {0.003} mm (a sample) of fluxchannels''s', 1e3 * max(apart(:)), 'at most', example);
  [~, strongest] = max(max(abs(ratio - 1), [], 1));
  readme_holds('(the most at and beyond the focal depth', strongest >= 2, ...
               sprintf('largest departure at %.0f mm', 1e3 * depths(strongest)), example);
end

% The envelope of a real trace, through its analytic signal.
function env = envelope(x)
  n = numel(x);
  h = zeros(n, 1);
  h(1) = 1;
  h(2:ceil(n / 2)) = 2;
  if mod(n, 2) == 0, h(n / 2 + 1) = 1; end
  env = abs(ifft(fft(x) .* h));
end
