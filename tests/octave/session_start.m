function session = session_start()
% SESSION_START  An interactive octave-cli whose standard input and output are
% pipes of this session, as a user's session is fed from a terminal, with this
% session's plug-in, toolbox and test folders on its path.  session.in takes
% lines (session_send), session.out gives what the child prints
% (session_read), session.pid is the child's process.  It starts in the current
% folder, where Octave saves its workspace when a signal ends it.
  cli = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  if ~exist(cli, 'file')
    cli = 'octave-cli';
  end
  [session.in, session.out, session.pid] = popen2(cli, {'--no-gui', '--no-window-system', '-q', '--norc', ...
                                                         '--no-history', '--interactive'});
  assert(session.pid > 0, 'could not start a child Octave');
  folders = {fileparts(which('echosum')), fileparts(which('specfold')), fileparts(mfilename('fullpath'))};
  session_send(session, sprintf('addpath(''%s'', ''%s'', ''%s'');', folders{:}));
end
