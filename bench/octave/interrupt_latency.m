function interrupt_latency(trials)
% INTERRUPT_LATENCY  How soon long calls of every plug-in act on Ctrl-C: each
% call below runs in an interactive child Octave fed from a pipe (as a user's
% session is fed from a terminal) and gets SIGINT at trials instants spread
% over its first 4 s, one call per instant; the latency is the time from the
% signal to the session reading its next line.  Prints the worst and the median
% latency of each call and ends with an error when one exceeds 1 s.  The calls
% (arguments of long_call_setup; each runs for minutes to hours if left alone)
% reach every long phase: quadrature rules of many nodes, lattices of 1e7 points
% (their allocation included), Rayleigh sums of millions of terms a point, the
% relaxation sweeps, 2e5 scatterers of 32 elements a side in every imaging
% plug-in, and one scatterer at fs = 1e12 (element responses of a million
% samples and transforms of 2^25 points).
  if nargin < 1
    trials = 4;
  end
  calls = {
    'lanewave, 3e5 nodes',        'p = lanewave(el, pt, m, 3e5, 1e6);'
    'lanewave, 1e7 points',       'p = lanewave(el, big, m, 400, 1e6);'
    'floatwave, 1e7 points',      'p = floatwave(el, big, m, 100, 1e6);'
    'taperwave, 9e6 terms/point', 'p = taperwave(disc, line, m, 3000, 1e6, 1);'
    'warmfield, 170^3',           'p = warmfield(field, m, 1e-4, 1e-4, 1e-4, 1e6);'
    'echoduet, 2e5 scatterers',   'p = echoduet(tx, tx, many, m, 100e6, 4, 1, pulse, pulse, 1);'
    'echochannels, 2e5',          'p = echochannels(tx, tx, many, m, 100e6, 4, 1, pulse, pulse);'
    'echosum, 2e5',               'p = echosum(tx, tx, many, m, 100e6, 4, 1, pulse, pulse);'
    'glideduet, 2e5',             'p = glideduet(tx, tx, many, m, 100e6, 4, 1, pulse, pulse, 1);'
    'glidechannels, 2e5',         'p = glidechannels(tx, tx, many, m, 100e6, 4, 1, pulse, pulse);'
    'glidesum, 2e5',              'p = glidesum(tx, tx, many, m, 100e6, 4, 1, pulse, pulse);'
    'fluxchannels, 2e5',          'p = fluxchannels(tx, tx, many, m, 100e6, 4, 1, pulse, pulse);'
    'echosum, fs 1e12',           'p = echosum(alone, alone, one, m, 1e12, 4, 1, pulse, pulse);'
    'glidesum, fs 1e12',          'p = glidesum(alone, alone, one, m, 1e12, 4, 1, pulse, pulse);'
    'fluxchannels, fs 1e12',      'p = fluxchannels(alone, alone, one, m, 1e12, 4, 1, pulse, pulse);'
  };
  instants = 0.2 + 3.8 * ((1:trials) - 0.5) / trials;

  [session, cleanup] = long_call_session('alone = tx(1);');
  printf('%-28s %10s %10s   (SIGINT at %s s)\n', 'call', 'worst s', 'median s', mat2str(instants, 2));
  worst = 0;
  for c = 1:rows(calls)
    latency = zeros(1, trials);
    for k = 1:trials
      session_send(session, sprintf('printf(''START %d %d\\n''); %s', c, k, calls{c, 2}));
      session_read(session, sprintf('START %d %d', c, k), 60);
      pause(instants(k));
      [latency(k), text] = session_interrupt(session, 'printf(''%d\nDONE\n'', exist(''p'', ''var''));');
      assert(~isempty(regexp(text, '\n0\nDONE', 'once')), '%s ended before SIGINT at %g s', calls{c, 1}, instants(k));
    end
    printf('%-28s %10.3f %10.3f\n', calls{c, 1}, max(latency), median(latency));
    fflush(stdout);
    worst = max(worst, max(latency));
  end
  session_send(session, 'exit(0);');
  session_wait(session, 30);
  printf('worst latency %.3f s\n', worst);
  assert(worst <= 1, 'a call took %.3f s to act on SIGINT', worst);
end
