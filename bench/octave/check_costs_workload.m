function out = check_costs_workload(name, scatterers)
% CHECK_COSTS_WORKLOAD  One workload of bench/measure_check_costs.sh, as
% bench/bench_check_costs.cpp runs it on the project's host: 64 elements of a
% 5 MHz linear array (pitch lambda/2, 0.9 pitch x 5 mm rectangles) focused at
% 20 mm on one A-line, scatterers 8-32 mm deep, ndiv 6, fs 50 MHz, a t-cubed
% pulse (B = 1e7) for fluxchannels and glidechannels, a Hanning pulse (0.61 us) for
% echochannels; warmfield on a 64^3 grid, 50 sweeps; floatwave, lanewave and
% taperwave (the elements as discs of 0.14 mm radius, cosine weighting) on 41 x 41
% points of the x-z plane, x from -10 to 10 mm, z from 5 to 45 mm, ndiv 16.
  c = 1540; f0 = 5e6; pitch = c / f0 / 2; nelem = 64; focus = 20e-3;
  xe = ((0:nelem - 1) - (nelem - 1) / 2) * pitch;
  delay = (hypot((nelem - 1) / 2 * pitch, focus) - hypot(xe, focus)) / c;
  arr = struct('shape', 'rect', 'width', 0.9 * pitch, 'height', 5e-3, ...
               'center', arrayfun(@(x) [x 0 0], xe, 'UniformOutput', false), 'euler', [0 0 0], ...
               'amplitude', 1, 'time_delay', num2cell(delay));
  medium = struct('soundspeed', c, 'density', 1000, 'attenuationdBcmMHz', 0.5, ...
                  'bloodperfusion', 0.5, 'specificheat', 3600, 'specificheatofblood', 3800, ...
                  'thermalconductivity', 0.5, 'nonlinearityparameter', 3.5, 'powerlawexponent', 1.1);
  if strcmp(name, 'warmfield')
    n = 64;
    [x, y, z] = ndgrid(linspace(-1, 1, n));
    p = 1e5 * exp(-(x.^2 + y.^2 + 4 * z.^2)) .* exp(3i * z);
    out = warmfield(p, medium, 1e-4, 1e-4, 1e-4, 50);
    return;
  end
  if any(strcmp(name, {'floatwave', 'lanewave', 'taperwave'}))
    grid = struct('xmin', -10e-3, 'xmax', 10e-3, 'ymin', 0, 'ymax', 0, 'zmin', 5e-3, 'zmax', 45e-3, ...
                  'delta', [0.5e-3 0 1e-3]);
    if strcmp(name, 'taperwave')
      discs = rmfield(arr, {'width', 'height'});
      [discs.shape] = deal('circ');
      [discs.radius] = deal(0.14e-3);
      out = taperwave(discs, grid, medium, 16, f0, 1);
    else
      out = feval(name, arr, grid, medium, 16, f0);
    end
    return;
  end
  k = 0:scatterers - 1;
  sc = struct('x', num2cell(4e-3 * sin(k * 2.4)), 'y', 0, ...
              'z', num2cell(8e-3 + 24e-3 * mod(k * 0.618034, 1)), 'amplitude', 1);
  if strcmp(name, 'echochannels')
    pulse = struct('type', 2, 'A0', 1, 'f0', f0, 'pulse_width', 0.61e-6, 'B', 0);
  else
    pulse = struct('type', 3, 'A0', 1, 'f0', f0, 'pulse_width', 1.5e-6, 'B', 1e7);
  end
  out = feval(name, arr, arr, sc, medium, 50e6, 6, 1, pulse, pulse);
end
