function [code, out] = child_octave(body, seconds, shell_prefix)
% CHILD_OCTAVE  Runs the statements body in a child octave-cli that has this
% session's plug-in, toolbox and test folders on its path (child_setup), stopped
% after seconds, and returns its exit status and its output (standard error
% included).  shell_prefix, when given, is a shell command run before the child in
% the same shell (e.g. a ulimit).  The program and the statements reach the shell
% each as one single-quoted word, so that no character of theirs means anything
% to it.
  if nargin < 3
    shell_prefix = '';
  end
  [statement, cli] = child_setup();
  command = sprintf(['%stimeout -k 10 %d %s --no-gui --no-window-system -q ', ...
                     '--norc --no-history --eval %s 2>&1'], shell_prefix, seconds, shell_word(cli), ...
                    shell_word([statement, ' ', body]));
  [code, out] = system(command);
end
