function session_send(session, line)
% SESSION_SEND  Gives the child session of session_start one line of input.
  fputs(session.in, [line, "\n"]);
  fflush(session.in);
end
