function small_calls_time(folders, rounds)
% SMALL_CALLS_TIME  Prints, for each small call of bench/measure_small_calls.sh,
% its name, the processor time per call (seconds) of the plug-ins in each of
% the folders and the time of each folder after the first relative to the
% first's: medians over rounds.  Each round runs a loop of calls of every folder
% in turn (the order reversed every other round), the folder's plug-ins loaded
% afresh and warmed up by one call, and the ratios are taken within the round,
% so that a change in what a shared machine runs meets both alike; processor
% time (cputime) rather than the clock, so that it moves the figures less.  The calls: c = 1540 m/s, a
% 1 x 2 mm rectangle at the origin (a disc of 1 mm radius for taperwave), the
% point (0, 0, 10 mm), 5 MHz, ndiv 4; warmfield on an 8 x 8 x 8 grid, 10
% sweeps; one scatterer at that point, fs = 50 MHz and a 0.6 us Hanning pulse
% at 5 MHz on both sides for the imaging plug-ins.
  m = struct('soundspeed', 1540, 'density', 1000, 'attenuationdBcmMHz', 0.5, ...
             'bloodperfusion', 0.5, 'specificheat', 3600, 'specificheatofblood', 3800, ...
             'thermalconductivity', 0.5, 'nonlinearityparameter', 3.5, 'powerlawexponent', 1.1);
  el = struct('shape', 'rect', 'width', 1e-3, 'height', 2e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  disc = struct('shape', 'circ', 'radius', 1e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  pt = struct('coordinates', [0 0 1e-2]);
  sc = struct('x', 0, 'y', 0, 'z', 1e-2, 'amplitude', 1);
  p = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  heat = 1e5 * ones(8, 8, 8);
  imaging = {el, el, sc, m, 50e6, 4, 1, p, p};
  % name, arguments, calls per loop (some 0.05 s of processor time)
  calls = {'lanewave', {el, pt, m, 4, 5e6}, 1000;
           'floatwave', {el, pt, m, 4, 5e6}, 1000;
           'taperwave', {disc, pt, m, 4, 5e6, 0}, 1000;
           'warmfield', {heat, m, 1e-4, 1e-4, 1e-4, 10}, 3000;
           'echoduet', [imaging, {1}], 50;
           'echochannels', imaging, 50;
           'echosum', imaging, 50;
           'glideduet', [imaging, {1}], 50;
           'glidechannels', imaging, 50;
           'glidesum', imaging, 50;
           'fluxchannels', imaging, 100};
  fftw('threads', 1);
  for c = 1:rows(calls)
    name = calls{c, 1};
    a = calls{c, 2};
    n = calls{c, 3};
    times = zeros(rounds, numel(folders));
    for r = 1:rounds
      order = 1:numel(folders);
      if mod(r, 2) == 0
        order = fliplr(order);
      end
      for b = order
        addpath(folders{b});
        clear(name);
        f = str2func(name);
        assert(strcmp(fileparts(which(name)), folders{b}), 'small_calls_time: %s not taken from %s', name, folders{b});
        out = f(a{:});
        t = cputime();
        for k = 1:n
          out = f(a{:});
        end
        times(r, b) = (cputime() - t) / n;
        rmpath(folders{b});
      end
    end
    printf('%s%s%s\n', name, sprintf(' %.4e', median(times, 1)), sprintf(' %.4f', median(times(:, 2:end) ./ times(:, 1), 1)));
  end
end
