function [statement, cli] = child_setup()
% CHILD_SETUP  What a child Octave of this session needs: the statement that puts
% this session's plug-in, toolbox and test folders on its path, and the octave-cli
% to run (this session's own where it has one).  The folders reach the child
% through the environment (set here, inherited by a child started afterwards),
% never written into the statement's text: a quote in a folder's name would end an
% Octave string there, and the rest of the name would run as code.
  setenv('QUARN_CHILD_PLUGINS', fileparts(which('echosum')));
  setenv('QUARN_CHILD_TOOLBOX', fileparts(which('specfold')));
  setenv('QUARN_CHILD_TESTS', fileparts(mfilename('fullpath')));
  statement = ['addpath(getenv(''QUARN_CHILD_PLUGINS''), getenv(''QUARN_CHILD_TOOLBOX''), ', ...
               'getenv(''QUARN_CHILD_TESTS''));'];
  cli = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  if ~exist(cli, 'file')
    cli = 'octave-cli';
  end
end
