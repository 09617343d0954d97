function start = session_timed_call(session, tag, statement)
% SESSION_TIMED_CALL  Sends statement to the child session of session_start
% between a line "START <tag> <time()>" and a line "END <time()>", which it
% prints once the statement has ended without an error, and returns the time()
% of its START once the session printed it (session_end_time reads the END).
  session_send(session, sprintf('printf(''START %s %%.6f\\n'', time()); %s printf(''END %%.6f\\n'', time());', ...
                                tag, statement));
  text = session_read(session, sprintf('START %s [0-9.]+\n', tag), 60);
  start = str2double(regexp(text, sprintf('START %s ([0-9.]+)', tag), 'tokens', 'once'){1});
end
