function w = shell_word(s)
% SHELL_WORD  s as one word of a POSIX shell: in single quotes, each quote of its
% own written as '\'' (end the quoted part, an escaped quote, start another), so
% that no character of s means anything to the shell.
  w = ['''', strrep(s, '''', '''\'''''), ''''];
end
