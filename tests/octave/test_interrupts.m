function test_interrupts()
% Ctrl-C and SIGTERM during long calls, in an interactive child Octave fed from
% a pipe as a user's session is fed from a terminal.  Each long call (minutes to
% hours if left alone: the quadrature rule of lanewave with 3e5 nodes, a lattice
% of 1e7 points in floatwave, taperwave's Rayleigh sums of 9e6 terms a point,
% warmfield's sweeps, echosum over 2e5 scatterers) gets SIGINT a second into its
% work.  The call must end (the session reads its next line; the time it took
% is printed), the workspace keep its variables and not gain the call's output,
% the memory the call took be given back (floatwave's 320 MB of output and sums,
% warmfield's 157 MB of copies of the field), and the next call answer as the same call
% in a fresh session (this one).  Then SIGTERM during a long call ends the
% session as Octave ends it.
  names = {'lanewave', 'floatwave', 'taperwave', 'warmfield', 'echosum'};
  long = {'p = lanewave(el, pt, m, 3e5, 1e6);', ...
          'p = floatwave(el, big, m, 100, 1e6);', ...
          'p = taperwave(disc, line, m, 3000, 1e6, 1);', ...
          'p = warmfield(field, m, 1e-4, 1e-4, 1e-4, 1e6);', ...
          'p = echosum(tx, tx, many, m, 100e6, 4, 1, pulse, pulse);'};
  % What the call holds once its work is under way (bytes above the session's
  % own): floatwave's output and sums, warmfield's four copies of the field.
  held = [0, 300e6, 0, 150e6, 0];
  small = {'lanewave(el, pt, m, 8, 1e6)', 'floatwave(el, pt, m, 8, 1e6)', 'taperwave(disc, pt, m, 8, 1e6, 1)', ...
           'warmfield(field(1:5, 1:5, 1:5), m, 1e-4, 1e-4, 1e-4, 3)', 'echosum(tx, tx, one, m, 100e6, 4, 1, pulse, pulse)'};
  % Every bit of the values of q, as one line of text.
  hex = 'reshape(num2hex([real(q(:)); imag(q(:))])'', 1, [])';

  [session, cleanup] = long_call_session();
  baseline = session_resident(session);

  % This session is fresh for the small calls: their answers are the reference.
  eval(long_call_setup());
  for c = 1:numel(names)
    q = eval(small{c});
    reference = eval(hex);
    start = session_timed_call(session, sprintf('%d', c), long{c});
    % Until what it holds is taken and its work is under way.
    t0 = time();
    while session_resident(session) < baseline + held(c) && time() - t0 < 300
      pause(0.1);
    end
    pause(1);
    during = session_resident(session);
    [seconds, text, sent] = session_interrupt(session, sprintf(['printf(''AFTER %%d %%d\\n'', exist(''p'', ''var''), x); ', ...
                                                          'q = %s; printf(''SMALL %%s\\nDONE\\n'', %s);'], small{c}, hex));
    after = regexp(text, 'AFTER (\d+) (\d+)\s.*SMALL (\w+)', 'tokens', 'once');
    assert(~isempty(after), '%s: no answer after the interrupt:\n%s', names{c}, text);
    printf('%s: ended %.3f s after SIGINT; %.0f MB resident during the call, %.0f MB after, %.0f MB before\n', ...
           names{c}, seconds, during / 1e6, session_resident(session) / 1e6, baseline / 1e6);
    % Each call runs for minutes alone (floatwave's, the shortest, some 100 s
    % on an 8-core AMD EPYC); the signal comes a second or two in.
    finish = session_end_time(text);
    if ~isempty(finish) && finish < sent
      error('%s: the call ended %.1f s after it began, before its SIGINT %.1f s in', names{c}, ...
            finish - start, sent - start);
    end
    assert(str2double(after{1}) == 0, '%s: the interrupted call assigned its output', names{c});
    assert(str2double(after{2}) == 42, '%s: the workspace lost its variables', names{c});
    assert(strcmp(after{3}, reference), '%s: the next call answered otherwise than in a fresh session', names{c});
    if held(c) > 0
      % Its blocks, each above the 32 MiB from which the allocator gives freed
      % blocks back to the system, are given back.
      after = session_resident(session);
      assert(during > baseline + held(c), '%s: the call held only %.0f MB', names{c}, (during - baseline) / 1e6);
      assert(after < baseline + 50e6, '%s: %.0f MB resident after the interrupt, %.0f MB during it, %.0f MB before', ...
             names{c}, after / 1e6, during / 1e6, baseline / 1e6);
    end
  end

  % SIGTERM ends the session as Octave ends it on that signal (which saves the
  % workspace, made small first, in the current folder).
  session_send(session, 'clear big field many;');
  session_send(session, 'printf(''START TERM\n''); p = lanewave(el, pt, m, 3e5, 1e6);');
  session_read(session, 'START TERM', 60);
  pause(1);
  kill(session.pid, 15);
  sent = time();
  [ended, status] = session_wait(session, 30);
  assert(ended, 'the session still ran 30 s after SIGTERM');
  printf('SIGTERM: the session ended %.3f s after it, status %d\n', time() - sent, status);
  fclose(session.in);
  fclose(session.out);
end
