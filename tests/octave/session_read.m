function text = session_read(session, pattern, seconds)
% SESSION_READ  What the child session of session_start prints until pattern (a
% regular expression) appears in it; an error when it does not within seconds.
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
