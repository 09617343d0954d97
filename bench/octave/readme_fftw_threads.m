function readme_fftw_threads()
% README_FFTW_THREADS  Time of echochannels, glidechannels and fluxchannels with
% Octave's FFTW on every core (its default) and on one thread (fftw('threads', 1)),
% five runs of each, alternating.  16 elements of 0.14 x 5 mm (pitch 0.154 mm)
% focused at 20 mm, 300 scatterers 10 to 30 mm deep, 5 MHz pulse, fs = 40 MHz, one
% A-line.  The machine may be shared: speed-ups are given as their range.  Holds the
% README to: one thread is faster (the median of the five runs; where FFTW has more
% than one thread by default), at least twice as fast where it has eight or more,
% and the results agree to within the bound stated.  The two settings change only
% how FFTW orders its operations, so the results differ by rounding: a transform of
% n points carries an error of about log2(n) eps of its largest value, and each
% trace sums a few thousand of them (300 scatterers, 16 elements a side); 1e-13 of
% the peak bounds that with room (1.4e-15 was measured).
  c = 1540; f0 = 5e6; fs = 40e6; n = 16; pitch = c / f0 / 2;
  m = readme_medium(c, 1000);
  xe = ((1:n) - (n + 1) / 2) * pitch;
  path = sqrt(xe .^ 2 + 20e-3 ^ 2);
  arr = struct('shape', 'rect', 'width', 0.9 * pitch, 'height', 5e-3, ...
               'center', arrayfun(@(x) [x 0 0], xe, 'UniformOutput', false), 'euler', [0 0 0], ...
               'amplitude', 1, 'time_delay', num2cell((max(path) - path) / c));
  rand('seed', 1);
  sc = struct('x', num2cell((rand(1, 300) - 0.5) * 8e-3), 'y', 0, ...
              'z', num2cell(10e-3 + rand(1, 300) * 20e-3), 'amplitude', 1);
  exc = struct('type', 2, 'A0', 1, 'f0', f0, 'pulse_width', 3 / f0, 'B', 0);
  % Octave's default is one FFTW thread per core; the run may have set another.
  before = fftw('threads');
  cores = nproc();
  loadavg = strjoin(strsplit(strtrim(fileread('/proc/loadavg')))(1:3), ' ');
  printf('fftw(''threads'', 1) against the default %d threads (load average %s):\n', cores, loadavg);
  for name = {'echochannels', 'glidechannels', 'fluxchannels'}
    speedup = zeros(1, 5);
    diff = 0;
    for run = 1:5
      fftw('threads', cores);
      t = tic;
      many = feval(name{1}, arr, arr, sc, m, fs, 4, 1, exc, exc);
      t_many = toc(t);
      fftw('threads', 1);
      t = tic;
      one = feval(name{1}, arr, arr, sc, m, fs, 4, 1, exc, exc);
      t_one = toc(t);
      speedup(run) = t_many / t_one;
      diff = max(diff, max(abs(one(:) - many(:))) / max(abs(many(:))));
    end
    printf(' %s: %.1f to %.1f times faster (one thread: %.2f s), results equal to %.0e of the peak\n', ...
           name{1}, min(speedup), max(speedup), t_one, diff);
    % The speed-up depends on the machine and its load; what the README holds on
    % every machine with more than one core is that one thread is faster.
    if cores > 1
      readme_holds('`echochannels`, `glidechannels` and `fluxchannels` faster', median(speedup) > 1, ...
                   sprintf('%s: median speed-up %.1f', name{1}, median(speedup)));
      if cores >= 8
        readme_holds('several times so on a shared 8-core machine', median(speedup) >= 2, ...
                     sprintf('%s: median speed-up %.1f on %d threads', name{1}, median(speedup), cores));
      end
    else
      printf('  (FFTW runs one thread by default here: the speed-up is not checked)\n');
    end
    readme_check('with results equal to within {1e-13} of the peak', diff, 'at most');
  end
  fftw('threads', before);
end
