function test_interrupts()
% Ctrl-C and SIGTERM during long calls, in an interactive child Octave fed from
% a pipe as a user's session is fed from a terminal.  Each long call (minutes to
% hours if left alone: the quadrature rule of lanewave with 3e5 nodes, a lattice
% of 1e7 points in floatwave, taperwave's Rayleigh sums of 9e6 terms a point,
% warmfield's sweeps, echosum over 2e5 scatterers) gets SIGINT a second after
% it starts.  The call must end (the session reads its next line; the time it
% took is printed), the workspace keep its variables and not gain the call's
% output, the memory the call took be given back (the 400 MB of floatwave's
% lattice), and the next call answer as the same call in a fresh session (this
% one).  Then SIGTERM during a long call ends the session as Octave ends it.
  names = {'lanewave', 'floatwave', 'taperwave', 'warmfield', 'echosum'};
  long = {'p = lanewave(el, pt, m, 3e5, 1e6);', ...
          'p = floatwave(el, big, m, 100, 1e6);', ...
          'p = taperwave(disc, line, m, 3000, 1e6, 1);', ...
          'p = warmfield(field, m, 1e-4, 1e-4, 1e-4, 1e6);', ...
          'p = echosum(tx, tx, many, m, 100e6, 4, 1, pulse, pulse);'};
  small = {'lanewave(el, pt, m, 8, 1e6)', 'floatwave(el, pt, m, 8, 1e6)', 'taperwave(disc, pt, m, 8, 1e6, 1)', ...
           'warmfield(field(1:5, 1:5, 1:5), m, 1e-4, 1e-4, 1e-4, 3)', 'echosum(tx, tx, one, m, 100e6, 4, 1, pulse, pulse)'};

  % Every bit of the values of q, as one line of text.
  kHex = 'reshape(num2hex([real(q(:)); imag(q(:))])'', 1, [])';

  folder = tempname();
  mkdir(folder);
  here = pwd();
  cleanup = onCleanup(@() finish(here, folder));
  cd(folder);
  session = start_session();
  send(session, [setup_text(), ' printf(''READY\n'');']);
  read_until(session, 'READY', 60);
  baseline = resident(session.pid);

  % This session is fresh for the small calls: their answers are the reference.
  eval(setup_text());
  for c = 1:numel(names)
    q = eval(small{c});
    reference = eval(kHex);
    send(session, sprintf('printf(''START %d\\n''); %s', c, long{c}));
    read_until(session, sprintf('START %d', c), 60);
    if strcmp(names{c}, 'floatwave')
      % Until its output and sums are taken and the points are being computed.
      t0 = time();
      while resident(session.pid) < baseline + 300e6 && time() - t0 < 60
        pause(0.1);
      end
    end
    pause(1);
    during = resident(session.pid);
    kill(session.pid, 2);
    sent = time();
    send(session, sprintf(['printf(''BACK %%d %%.6f %%d %%d\\n'', %d, time(), exist(''p'', ''var''), x); ', ...
                           'q = %s; printf(''SMALL %%s\\n'', %s);'], c, small{c}, kHex));
    back = regexp(read_until(session, 'SMALL \w+\n', 60), ...
                  sprintf('BACK %d ([0-9.]+) (\\d+) (\\d+)\\s.*SMALL (\\w+)', c), 'tokens', 'once');
    assert(~isempty(back), '%s: no answer after the interrupt', names{c});
    printf('%s: ended %.3f s after SIGINT; %.0f MB resident during the call, %.0f MB after, %.0f MB before\n', ...
           names{c}, str2double(back{1}) - sent, during / 1e6, resident(session.pid) / 1e6, baseline / 1e6);
    assert(str2double(back{2}) == 0, '%s: the interrupted call assigned its output', names{c});
    assert(str2double(back{3}) == 42, '%s: the workspace lost its variables', names{c});
    assert(strcmp(back{4}, reference), '%s: the next call answered otherwise than in a fresh session', names{c});
    if strcmp(names{c}, 'warmfield')
      assert(resident(session.pid) < during - 100e6, 'warmfield: its copies of the field stayed after the interrupt');
    end
    if strcmp(names{c}, 'floatwave')
      assert(during > baseline + 300e6, 'floatwave: the lattice call held only %.0f MB', (during - baseline) / 1e6);
      assert(resident(session.pid) < baseline + 50e6, 'floatwave: %.0f MB stayed after the interrupt', ...
             (resident(session.pid) - baseline) / 1e6);
    end
  end

  % SIGTERM ends the session as Octave ends it on that signal (which saves the
  % workspace, made small first, in the current folder).
  send(session, 'clear big field many;');
  send(session, 'printf(''START TERM\n''); p = lanewave(el, pt, m, 3e5, 1e6);');
  read_until(session, 'START TERM', 60);
  pause(1);
  kill(session.pid, 15);
  sent = time();
  [ended, status] = wait_for_exit(session.pid, 30);
  assert(ended, 'the session still ran 30 s after SIGTERM');
  printf('SIGTERM: the session ended %.3f s after it, status %d\n', time() - sent, status);
  fclose(session.in);
  fclose(session.out);
end

function text = setup_text()
% The arguments of every call, one line for the child's standard input.
  text = ['m = default_medium(); m.soundspeed = 1540; x = 42; ', ...
          'el = struct(''shape'', ''rect'', ''width'', 1e-3, ''height'', 2e-3, ''center'', [0 0 0], ''euler'', [0 0 0]); ', ...
          'disc = struct(''shape'', ''circ'', ''radius'', 1e-3, ''center'', [0 0 0], ''euler'', [0 0 0]); ', ...
          'pt = struct(''coordinates'', [0.2e-3 0.1e-3 10e-3]); ', ...
          'big = struct(''xmin'', -5e-3, ''xmax'', 5e-3, ''ymin'', -12.5e-3, ''ymax'', 12.5e-3, ', ...
          '''zmin'', 10e-3, ''zmax'', 10e-3, ''delta'', [5e-6 5e-6 0]); ', ...
          'line = struct(''xmin'', -5e-3, ''xmax'', 5e-3, ''ymin'', 0, ''ymax'', 0, ''zmin'', 10e-3, ', ...
          '''zmax'', 10e-3, ''delta'', [1e-5 0 0]); ', ...
          'field = complex(1e5 * ones(160, 160, 160)); ', ...
          'tx = struct(''shape'', ''rect'', ''width'', 1e-3, ''height'', 0.5e-3, ''center'', ', ...
          'num2cell([(-16:15)'' * 0.3e-3, zeros(32, 2)], 2)'', ''euler'', [0 0 0], ''amplitude'', 1, ''time_delay'', 0); ', ...
          'many = struct(''x'', num2cell(mod(0:199999, 7) * 1e-4), ''y'', 0, ''z'', num2cell(10e-3 + (0:199999) * 1e-8), ', ...
          '''amplitude'', 1); one = many(1); ', ...
          'pulse = struct(''type'', 2, ''A0'', 1, ''f0'', 5e6, ''pulse_width'', 0.6e-6, ''B'', 0);'];
end

function session = start_session()
% An interactive octave-cli whose standard input and output are pipes of this
% session, with the plug-in, toolbox and test folders on its path.
  cli = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  if ~exist(cli, 'file')
    cli = 'octave-cli';
  end
  [session.in, session.out, session.pid] = popen2(cli, {'--no-gui', '--no-window-system', '-q', '--norc', ...
                                                         '--no-history', '--interactive'});
  assert(session.pid > 0, 'could not start a child Octave');
  folders = {fileparts(which('echosum')), fileparts(which('specfold')), fileparts(mfilename('fullpath'))};
  send(session, sprintf('addpath(''%s'', ''%s'', ''%s'');', folders{:}));
end

function send(session, line)
  fputs(session.in, [line, "\n"]);
  fflush(session.in);
end

function text = read_until(session, pattern, seconds)
% What the child prints until pattern (a regular expression) appears in it.
  text = '';
  t0 = time();
  while isempty(regexp(text, pattern, 'once'))
    s = fgets(session.out);
    if ischar(s)
      text = [text, s];
    else
      assert(time() - t0 < seconds, 'the child printed no "%s" within %d s; it printed:\n%s', pattern, seconds, text);
      fclear(session.out);
      pause(0.02);
    end
  end
end

function bytes = resident(pid)
% The resident size of process pid.
  status = fileread(sprintf('/proc/%d/status', pid));
  bytes = 1024 * str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end

function [ended, status] = wait_for_exit(pid, seconds)
  t0 = time();
  ended = false;
  status = NaN;
  while ~ended && time() - t0 < seconds
    [done, status] = waitpid(pid, WNOHANG());
    ended = done == pid;
    if ~ended
      pause(0.05);
    end
  end
end

function finish(here, folder)
  cd(here);
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
