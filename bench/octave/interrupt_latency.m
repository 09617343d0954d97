function interrupt_latency(trials, cap)
% INTERRUPT_LATENCY  How soon long calls of every plug-in act on Ctrl-C: each
% call below runs in an interactive child Octave fed from a pipe (as a user's
% session is fed from a terminal) and gets SIGINT, one call per signal; the
% latency is the time from the signal to the session reading its next line.
% The calls (arguments of long_call_setup) reach every long phase: quadrature
% rules of many nodes, lattices of 1e7 points (their allocation included),
% Rayleigh sums of millions of terms a point, the relaxation sweeps, 2e5
% scatterers of 32 elements a side in every imaging plug-in, and one scatterer
% at fs = 1e12 (element responses of a million samples, transforms of 2^21
% points and a final derivative of 3.2e7 rows).
%
% A plug-in acts on SIGINT in its own loops; inside one call by name of Octave's
% own fft, ifft or gradient it waits for Octave, which acts only between the
% statements of that function.  The child logs these calls on columns of 2^20
% values or more (by_name/, ahead of Octave's own on its path), and each signal
% counts where it came: in the plug-in's own work, whose latency must stay
% within 1 s, or inside such a call, whose latency is reported as a figure with
% the function and its values.
%
% How long a call or a call by name lasts differs several times between
% machines (Octave's gradient on 3.2e7 values took 1.9 s on one, 8 to 12 s on
% another), so the signals are placed within what this machine was seen to
% take.  Each call first runs alone, until it ends or for cap seconds (default
% 60, then a signal stops it): the probe, which gives the call's duration and
% its log of calls by name.  Then the call gets trials signals (default 4)
% within the first 40 % (at most 3.5 s) of its work before its first logged
% call by name, timed from its start, and trials signals within the first 40 %
% of the first logged call of each function by name, timed from its ENTER.
% (Octave copies the arguments of a call by name before the call begins and is
% logged; for a column of 3.2e7 values that took up to 0.8 s, in which neither
% the plug-in nor Octave acts on a signal.  The own work after the first
% logged call, which ends in such copies, is not aimed at.)  A signal that
% comes after its call ended is reported with the call's duration and not
% counted.  The run ends with an error when a latency in a plug-in's own work
% exceeds 1 s, or when the own work or a function by name of a call got no
% signal at all; the fs = 1e12 calls must reach their transforms, and
% glidesum's and fluxchannels' their final derivative, within the probe.
  if nargin < 1
    trials = 4;
  end
  if nargin < 2
    cap = 60;
  end
  assert(isscalar(trials) && trials >= 1 && trials == fix(trials), 'trials must be a positive whole number');
  assert(isscalar(cap) && cap > 0 && isfinite(cap), 'cap must be a positive number of seconds');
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
  % The calls by name that a call must be signalled in.
  required = {'echosum, fs 1e12',      {'fft', 'ifft'}
              'glidesum, fs 1e12',     {'fft', 'ifft', 'gradient'}
              'fluxchannels, fs 1e12', {'fft', 'ifft', 'gradient'}};
  % Signals at fractions (k - 0.5)/trials of the first 40 % of what they aim at;
  % in a call's own work no later than 3.5 s in, as signals up to 4 s in reach
  % every phase of the calls of hours.
  share = 0.4;
  spread = ((1:trials) - 0.5) / trials;
  longest = 3.5 / (share * spread(end));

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

  printf('%-40s %9s %9s %9s %9s   %s\n', 'call, or its first call by name', 'lasts s', 'last sig', 'own max', ...
         'own med', 'signals inside a call by name: its latency');
  printf('%-40s %9s %9s %9s %9s\n', '', '(probe)', 's in', 'latency s', 'latency s');
  own = [];            % latencies of signals that came in the plug-ins' own work
  waits = struct('name', {}, 'values', {}, 'seconds', {});  % those inside a call by name
  missed = {};         % the phases of calls that got no signal
  for c = 1:rows(calls)
    probe = probe_call(session, logfile, c, calls(c, :), cap);

    % The call's own work, before its first logged call by name.  The signal
    % that stopped the probe, if one did, counts with these.
    part = probe.seconds;
    if ~isempty(probe.spans)
      part = probe.spans(1).begin;
    end
    got = signal_call(session, logfile, c, calls(c, :), share * min(part, longest) * spread, '');
    got.own = [probe.stop.own, got.own];
    got.inside = [probe.stop.inside, got.inside];
    report(calls{c, 1}, probe.seconds, probe.ended, got);
    mine = got.own;
    theirs = got.inside;
    if isempty(mine)
      missed{end + 1} = sprintf('the own work of %s', calls{c, 1});
    end
    r = find(strcmp(required(:, 1), calls{c, 1}));
    if ~isempty(r)
      for name = setdiff(required{r, 2}, {probe.spans.name})
        missed{end + 1} = sprintf('%s in %s (not reached within the probe''s %g s)', name{1}, calls{c, 1}, cap);
      end
    end

    % Its first call of each function by name.
    [~, first] = unique({probe.spans.name}, 'first');
    for s = probe.spans(sort(first(:))')
      got = signal_call(session, logfile, c, calls(c, :), share * s.seconds * spread, s.name);
      report(sprintf('  in %s (%d values)', s.name, s.values), s.seconds, s.ended, got);
      mine = [mine, got.own];
      theirs = [theirs, got.inside];
      if ~any(strcmp({got.inside.name}, s.name))
        missed{end + 1} = sprintf('%s in %s', s.name, calls{c, 1});
      end
    end
    own = [own, mine];
    waits = [waits, theirs];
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
  assert(isempty(missed), 'no signal came in %s', strjoin(missed, ', '));
  assert(max(own) <= 1, 'a call took %.3f s to act on SIGINT in its own work', max(own));
end

% Runs call c alone until it ends, or for cap seconds and then stops it with
% SIGINT.  probe.seconds is how long it ran, probe.ended whether it ended by
% itself; probe.spans its logged calls by name (name, values, begin: seconds
% from the call's start, seconds: how long it lasted, ended: whether it ended
% before the stop), probe.stop the latency of the stopping signal (own, or
% inside a call by name).  A call that ends with an error ends the run.
function probe = probe_call(session, logfile, c, call, cap)
  start = start_call(session, logfile, sprintf('%d probe', c), call{2});
  % The line after the call's line runs once the call has ended, however it ended.
  session_send(session, 'printf(''IDLE\n'');');
  [text, idle] = session_read(session, 'IDLE\n', max(0, start + cap - time()));
  probe.stop = struct('own', [], 'inside', struct('name', {}, 'values', {}, 'seconds', {}));
  finish = session_end_time(text);
  probe.ended = idle;
  if idle
    assert(~isempty(finish), '%s ended with an error (printed above)', call{1});
  else
    [latency, more, sent] = session_interrupt(session, 'printf(''%d\nDONE\n'', exist(''p'', ''var''));');
    text = [text, more];
    finish = session_end_time(text);
    % It may have ended just before the signal.
    probe.ended = before_signal(text, finish, sent);
    if ~probe.ended
      probe.stop = classify(probe.stop, logfile, sent, latency);
    end
    if ~probe.ended || isempty(finish)
      finish = sent;
    end
  end
  probe.seconds = finish - start;
  probe.spans = struct('name', {}, 'values', {}, 'begin', {}, 'seconds', {}, 'ended', {});
  for s = read_log(logfile)
    probe.spans(end + 1) = struct('name', s.name, 'values', s.values, 'begin', s.enter - start, ...
                                  'seconds', min(s.leave, finish) - s.enter, 'ended', s.leave < finish || probe.ended);
  end
end

% Runs call c once per instant and sends SIGINT that long after the call starts,
% or, when after names a function, after the call's log shows its first call
% of it beginning.  got.own holds the latencies of the signals that came in the
% plug-in's own work, got.inside those that came inside a logged call by name
% (with its function and values), got.last the latest instant at which a
% signal went, measured as the instants are; a signal that came after the call
% ended is reported and counted in neither.
function got = signal_call(session, logfile, c, call, instants, after)
  got = struct('own', [], 'inside', struct('name', {}, 'values', {}, 'seconds', {}), 'last', NaN);
  for k = 1:numel(instants)
    start = start_call(session, logfile, sprintf('%d %d', c, k), call{2});
    origin = start;
    if ~isempty(after)
      origin = wait_for_enter(logfile, after, 600);
    end
    pause(max(0, origin + instants(k) - time()));
    [latency, text, sent] = session_interrupt(session, 'printf(''%d\nDONE\n'', exist(''p'', ''var''));');
    finish = session_end_time(text);
    if before_signal(text, finish, sent)
      lasted = 'an unknown time';
      if ~isempty(finish)
        lasted = sprintf('%.3f s', finish - start);
      end
      printf('    (%s: the call ended after %s, before its SIGINT %.3f s in; not counted)\n', call{1}, lasted, ...
             sent - start);
      continue;
    end
    got.last = max(got.last, sent - origin);
    got = classify(got, logfile, sent, latency);
  end
end

% Whether the call had ended before a signal sent at time sent: its output was
% assigned, and it printed its end before that time or not at all (the signal
% came as it printed it).  An output assigned after the signal is a call that
% did not act on it, whose latency counts.
function b = before_signal(text, finish, sent)
  b = isempty(regexp(text, '\n0\nDONE', 'once')) && (isempty(finish) || finish <= sent);
end

% Starts call (its statement) in the session with an empty log and no p, and
% returns the time() at which it began, as the session printed it.
function start = start_call(session, logfile, tag, statement)
  if exist(logfile, 'file')
    delete(logfile);
  end
  session_send(session, 'clear p;');
  start = session_timed_call(session, tag, statement);
end

% Adds the latency of a signal sent at time t to got.own, or to got.inside
% with the function and values of the logged call by name running at t.
function got = classify(got, logfile, t, latency)
  for s = read_log(logfile)
    if s.enter <= t && t <= s.leave
      got.inside(end + 1) = struct('name', s.name, 'values', s.values, 'seconds', latency);
      return;
    end
  end
  got.own(end + 1) = latency;
end

% The logged calls by name: name, values, and the time() of their ENTER and
% their end, which is their LEAVE, or the next ENTER where no LEAVE was written,
% or Inf for the last one without a LEAVE.
function spans = read_log(logfile)
  spans = struct('name', {}, 'values', {}, 'enter', {}, 'leave', {});
  if ~exist(logfile, 'file')
    return;
  end
  lines = cellfun(@strsplit, strsplit(strtrim(fileread(logfile)), "\n"), 'UniformOutput', false);
  for i = 1:numel(lines)
    w = lines{i};
    if ~strcmp(w{1}, 'ENTER')
      continue;
    end
    leave = Inf;
    if i < numel(lines)
      leave = str2double(lines{i + 1}{end});
    end
    spans(end + 1) = struct('name', w{2}, 'values', str2double(w{3}), 'enter', str2double(w{4}), 'leave', leave);
  end
end

% The time() of the first "ENTER name" in the log, waited for up to seconds.
% The log is looked at every millisecond or so, and read only when it grew, so
% that a signal can be placed early in a transform of a few tens of milliseconds.
function t = wait_for_enter(logfile, name, seconds)
  t0 = time();
  bytes = -1;
  pattern = ['ENTER ', name, ' \d+ ([0-9.]+)\n'];
  while true
    [info, err] = stat(logfile);
    if err == 0 && info.size ~= bytes
      bytes = info.size;
      found = regexp(fileread(logfile), pattern, 'tokens', 'once');
      if ~isempty(found)
        t = str2double(found{1});
        return;
      end
    end
    assert(time() - t0 < seconds, 'no "ENTER %s" in the call''s log within %d s', name, seconds);
    pause(0.001);
  end
end

% One line of the table: what the probe saw (how long the call or the call by
% name lasted, or that it was stopped), the latest instant of its signals, and
% the latencies.
function report(label, seconds, ended, got)
  lasts = sprintf('%9.3f', seconds);
  if ~ended
    lasts = sprintf('%9s', sprintf('>%.0f', seconds));
  end
  own_text = sprintf('%9s %9s', '-', '-');
  if ~isempty(got.own)
    own_text = sprintf('%9.3f %9.3f', max(got.own), median(got.own));
  end
  by_name = '';
  for w = got.inside
    by_name = [by_name, sprintf('  %s %.3f', w.name, w.seconds)];
  end
  last = sprintf('%9.3f', got.last);
  if isnan(got.last)
    last = sprintf('%9s', '-');
  end
  printf('%-40s %s %s %s %s\n', label, lasts, last, own_text, by_name);
  fflush(stdout);
end
