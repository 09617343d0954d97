function [text, found] = session_read(session, pattern, seconds)
% SESSION_READ  What the child session of session_start prints until pattern (a
% regular expression) appears in it, waiting up to seconds.  Without a second
% output it is an error when pattern does not appear; with one, found says
% whether it did.
  text = '';
  t0 = time();
  found = true;
  while isempty(regexp(text, pattern, 'once'))
    s = fgets(session.out);
    if ischar(s)
      text = [text, s];
    elseif time() - t0 < seconds
      fclear(session.out);
      pause(0.02);
    elseif nargout > 1
      found = false;
      return;
    else
      error('the child printed no "%s" within %d s; it printed:\n%s', pattern, seconds, text);
    end
  end
end
