function t = session_end_time(text)
% SESSION_END_TIME  The time() at which a call of session_timed_call ended, from
% the line "END <time()>" in what the session printed, or [] when there is none.
  t = [];
  found = regexp(text, 'END ([0-9.]+)\n', 'tokens', 'once');
  if ~isempty(found)
    t = str2double(found{1});
  end
end
