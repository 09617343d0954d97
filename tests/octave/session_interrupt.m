function [seconds, text, sent] = session_interrupt(session, statement)
% SESSION_INTERRUPT  Sends SIGINT to the child session of session_start while it
% runs a call, then the line "<statement>" once the session reads input again,
% and returns the seconds from the signal to the session reading that line, and
% what the session printed up to the end of what statement prints (which must
% end with a line "DONE").  A signal that comes as Octave itself hands back the
% call's output (after the last poll of the plug-in) ends the line that follows
% instead, which prints nothing: the line is then sent again, every 2 s.  sent
% is the time() just before the signal went.
  persistent count
  if isempty(count)
    count = 0;
  end
  count = count + 1;
  sent = time();
  kill(session.pid, 2);
  line = sprintf('printf(''BACK %d %%.6f\\n'', time()); %s', count, statement);
  text = '';
  found = false;
  while ~found
    assert(time() - sent < 120, 'the session did not take a line within 120 s of SIGINT');
    session_send(session, line);
    [more, found] = session_read(session, sprintf('BACK %d ', count), 2);
    text = [text, more];
  end
  text = [text, session_read(session, 'DONE\n', 120)];
  back = regexp(text, sprintf('BACK %d ([0-9.]+)', count), 'tokens', 'once');
  seconds = str2double(back{1}) - sent;
end
