function interrupt_latency(trials)
% INTERRUPT_LATENCY  How soon long calls of every plug-in act on Ctrl-C: each
% call below runs in an interactive child Octave fed from a pipe (as a user's
% session is fed from a terminal) and gets SIGINT at trials instants spread
% over its first 4 s, one call per instant; the latency is the time from the
% signal to the session reading its next line.  The calls (arguments of
% long_call_setup; each runs for seconds to hours if left alone) reach every long
% phase: quadrature rules of many nodes, lattices of 1e7 points (their allocation
% included), Rayleigh sums of millions of terms a point, the relaxation sweeps,
% 2e5 scatterers of 32 elements a side in every imaging plug-in, and one
% scatterer at fs = 1e12 (element responses of a million samples, transforms of
% 2^21 points and a final derivative of 3.2e7 rows).
%
% A plug-in acts on SIGINT in its own loops; inside one call by name of Octave's
% own fft, ifft or gradient it waits for Octave, which acts only between the
% statements of that function.  The child logs these calls on columns of 2^20
% values or more (by_name/, ahead of Octave's own on its path), and each
% signal counts where it came: in the plug-in's own work, whose latency must
% stay within 1 s (the run ends with an error otherwise), or inside such a call,
% whose latency is reported as a figure with the function and its values.  So
% that the figure is measured in every run, the calls with a final derivative
% of 3.2e7 rows also get SIGINT at trials instants spread over the first 3 s of
% their "gradient" call.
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
  % The calls signalled again inside their final derivative, and the function.
  inside = {'glidesum, fs 1e12', 'gradient'; 'fluxchannels, fs 1e12', 'gradient'};
  instants = 0.2 + 3.8 * ((1:trials) - 0.5) / trials;
  inside_instants = 0.1 + 2.9 * ((1:trials) - 0.5) / trials;

  % The logging stand-ins take Octave's own functions from handles made before
  % they go on the path (fft and ifft are built in, gradient a script of Octave's).
  % The log lies in the session's temporary folder (long_call_session).
  setenv('QUARN_BY_NAME_FOLDER', fullfile(fileparts(mfilename('fullpath')), 'by_name'));
  [session, cleanup] = long_call_session(['alone = tx(1); global QUARN_BY_NAME; ', ...
      'QUARN_BY_NAME = struct(''fft'', @(varargin) builtin(''fft'', varargin{:}), ', ...
      '''ifft'', @(varargin) builtin(''ifft'', varargin{:}), ''gradient'', @gradient, ', ...
      '''log'', fullfile(pwd(), ''by_name.log'')); warning(''off'', ''Octave:shadowed-function''); ', ...
      'addpath(getenv(''QUARN_BY_NAME_FOLDER''), ''-begin'');']);
  logfile = fullfile(pwd(), 'by_name.log');

  printf('%-34s %12s %12s   (SIGINT at %s s)\n', 'call', 'own worst s', 'own median s', mat2str(instants, 2));
  own = [];            % latencies of signals that came in the plug-ins' own work
  waits = struct('name', {}, 'values', {}, 'seconds', {});  % those inside a call by name
  for c = 1:rows(calls)
    [mine, theirs] = signal_call(session, logfile, c, calls(c, :), instants, '');
    own = [own, mine];
    waits = [waits, theirs];
    report(calls{c, 1}, mine, theirs);
  end
  printf('\nSIGINT %s s after a long call by name begins:\n', mat2str(inside_instants, 2));
  for j = 1:rows(inside)
    c = find(strcmp(calls(:, 1), inside{j, 1}));
    [mine, theirs] = signal_call(session, logfile, c, calls(c, :), inside_instants, inside{j, 2});
    own = [own, mine];
    waits = [waits, theirs];
    report(sprintf('%s, in %s', inside{j, :}), mine, theirs);
  end
  session_send(session, 'exit(0);');
  session_wait(session, 30);

  printf('\nIn the plug-ins'' own work: worst latency %.3f s over %d signals (held to 1 s).\n', max(own), numel(own));
  printf('Inside one call by name of Octave''s own (a figure, not held):\n');
  if isempty(waits)
    printf('  no signal came inside one\n');
  end
  labels = arrayfun(@(w) sprintf('%s on %d values', w.name, w.values), waits, 'UniformOutput', false);
  for key = unique(labels(:))'
    s = [waits(strcmp(labels, key{1})).seconds];
    printf('  %-32s worst %.3f s, median %.3f s over %d signals\n', key{1}, max(s), median(s), numel(s));
  end
  assert(max(own) <= 1, 'a call took %.3f s to act on SIGINT in its own work', max(own));
end

% Runs call c once per instant and sends SIGINT that long after the call starts
% (or, when after names a function, after the call's log shows it beginning);
% returns the latencies of the signals that came in the plug-in's own work, and
% those that came inside a logged call by name, with its function and values.
function [mine, theirs] = signal_call(session, logfile, c, call, instants, after)
  mine = [];
  theirs = struct('name', {}, 'values', {}, 'seconds', {});
  for k = 1:numel(instants)
    if exist(logfile, 'file')
      delete(logfile);
    end
    session_send(session, sprintf('printf(''START %d %d\\n''); %s', c, k, call{2}));
    session_read(session, sprintf('START %d %d', c, k), 60);
    if ~isempty(after)
      wait_for_log(logfile, ['ENTER ', after, ' '], 120);
    end
    pause(instants(k));
    [latency, text, sent] = session_interrupt(session, 'printf(''%d\nDONE\n'', exist(''p'', ''var''));');
    assert(~isempty(regexp(text, '\n0\nDONE', 'once')), '%s ended before SIGINT at %g s', call{1}, instants(k));
    [name, values] = waited_on(logfile, sent);
    if isempty(name)
      mine(end + 1) = latency;
    else
      theirs(end + 1) = struct('name', name, 'values', values, 'seconds', latency);
    end
  end
end

% The logged call by name that was running at time t (its ENTER at or before t,
% its end, if any, at or after it), or '' when none was.  A call ends at its
% LEAVE, or at the next ENTER where no LEAVE was written.
function [name, values] = waited_on(logfile, t)
  name = '';
  values = 0;
  if ~exist(logfile, 'file')
    return;
  end
  lines = cellfun(@strsplit, strsplit(strtrim(fileread(logfile)), "\n"), 'UniformOutput', false);
  for i = 1:numel(lines)
    w = lines{i};
    if ~strcmp(w{1}, 'ENTER') || str2double(w{4}) > t
      continue;
    end
    ended = Inf;
    if i < numel(lines)
      ended = str2double(lines{i + 1}{end});
    end
    if t <= ended
      name = w{2};
      values = str2double(w{3});
    end
  end
end

function wait_for_log(logfile, text, seconds)
  t0 = time();
  while ~(exist(logfile, 'file') && ~isempty(strfind(fileread(logfile), text)))
    assert(time() - t0 < seconds, 'no "%s" in the call''s log within %d s', strtrim(text), seconds);
    pause(0.01);
  end
end

function report(label, mine, theirs)
  own_text = sprintf('%12s %12s', '-', '-');
  if ~isempty(mine)
    own_text = sprintf('%12.3f %12.3f', max(mine), median(mine));
  end
  by_name = '';
  for w = theirs
    by_name = [by_name, sprintf('  %s(%d values) %.3f s', w.name, w.values, w.seconds)];
  end
  printf('%-34s %s%s\n', label, own_text, by_name);
  fflush(stdout);
end
