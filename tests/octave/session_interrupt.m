function [seconds, text] = session_interrupt(session, statement)
% SESSION_INTERRUPT  Sends SIGINT to the child session of session_start while it
% runs a call, then the line "<statement>" once the session reads input again,
% and returns the seconds from the signal to the session reading that line, and
% what the session printed up to the end of what statement prints (which must
% end with a line "DONE").
  kill(session.pid, 2);
  sent = time();
  session_send(session, ['printf(''BACK %.6f\n'', time()); ', statement]);
  text = session_read(session, 'DONE\n', 120);
  back = regexp(text, 'BACK ([0-9.]+)', 'tokens', 'once');
  seconds = str2double(back{1}) - sent;
end
