function session = session_start()
% SESSION_START  An interactive octave-cli whose standard input and output are
% pipes of this session, as a user's session is fed from a terminal, with this
% session's plug-in, toolbox and test folders on its path (child_setup).
% session.in takes lines (session_send), session.out gives what the child prints
% (session_read), session.pid is the child's process.  It starts in the current
% folder, where Octave saves its workspace when a signal ends it.
  [statement, cli] = child_setup();
  [session.in, session.out, session.pid] = popen2(cli, {'--no-gui', '--no-window-system', '-q', '--norc', ...
                                                         '--no-history', '--interactive'});
  assert(session.pid > 0, 'could not start a child Octave');
  session_send(session, statement);
end
