function [code, out] = child_octave(body, seconds, shell_prefix)
% CHILD_OCTAVE  Runs the statements body in a child octave-cli that has this
% session's plug-in, toolbox and test folders on its path, stopped after seconds,
% and returns its exit status and its output (standard error included).  The
% folders reach the child through the environment, so that any path works (a
% quote in one would end a string of the child's command).  shell_prefix, when
% given, is a shell command run before the child in the same shell (e.g. a
% ulimit).  body must hold no double quote, since the command is double-quoted.
  if nargin < 3
    shell_prefix = '';
  end
  setenv('QUARN_CHILD_PLUGINS', fileparts(which('echosum')));
  setenv('QUARN_CHILD_TOOLBOX', fileparts(which('specfold')));
  setenv('QUARN_CHILD_TESTS', fileparts(mfilename('fullpath')));
  child = ['addpath(getenv(''QUARN_CHILD_PLUGINS''), getenv(''QUARN_CHILD_TOOLBOX''), ', ...
           'getenv(''QUARN_CHILD_TESTS'')); ', body];
  assert(isempty(strfind(child, '"')), 'child_octave: the statements hold a double quote');
  cli = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  if ~exist(cli, 'file')
    cli = 'octave-cli';
  end
  command = sprintf(['%stimeout -k 10 %d "%s" --no-gui --no-window-system -q ', ...
                     '--norc --no-history --eval "%s" 2>&1'], shell_prefix, seconds, cli, child);
  [code, out] = system(command);
end
