function [session, cleanup] = long_call_session(extra)
% LONG_CALL_SESSION  A child session (session_start) that holds the arguments of
% long_call_setup and runs the statements extra after them, started in a new
% temporary folder that is also this session's current folder until cleanup is
% cleared (Octave saves its workspace in the current folder when a signal ends
% it); then a child still running is killed (a failed test would otherwise
% leave it in a call of hours), the folder is removed and this session goes back
% to its folder.
  if nargin < 1
    extra = '';
  end
  folder = tempname();
  mkdir(folder);
  here = pwd();
  cd(folder);
  session = session_start();
  cleanup = onCleanup(@() finish(here, folder, session.pid));
  session_send(session, [long_call_setup(), ' ', extra, ' printf(''READY\n'');']);
  session_read(session, 'READY', 120);
end

function finish(here, folder, pid)
  if waitpid(pid, WNOHANG()) == 0
    kill(pid, 9);
    waitpid(pid);
  end
  cd(here);
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
