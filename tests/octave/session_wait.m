function [ended, status] = session_wait(session, seconds)
% SESSION_WAIT  Waits up to seconds for the child session of session_start to
% end; its exit status (waitpid's) when it did.
  t0 = time();
  ended = false;
  status = NaN;
  while ~ended && time() - t0 < seconds
    [done, status] = waitpid(session.pid, WNOHANG());
    ended = done == session.pid;
    if ~ended
      pause(0.05);
    end
  end
end
