function [bytes, digit] = stated_bytes(text, lead)
% STATED_BYTES  The byte count that follows lead in text ("needs about 2.3 TB",
% "peak 81 MB"), and the bytes of one unit of its last digit (0.1 TB, 1 MB):
% a need stated rounded up lies within one such unit below the count.  Empty
% when text holds no such count.
  bytes = [];
  digit = [];
  t = regexp(text, [lead, ' ([0-9.]+) (B|kB|MB|GB|TB)'], 'tokens', 'once');
  if ~isempty(t)
    unit = 10^(3 * (find(strcmp(t{2}, {'B', 'kB', 'MB', 'GB', 'TB'})) - 1));
    bytes = str2double(t{1}) * unit;
    digit = unit;
    if any(t{1} == '.')
      digit = unit * 10^-(numel(t{1}) - find(t{1} == '.'));
    end
  end
end
