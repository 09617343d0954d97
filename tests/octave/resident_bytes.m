function bytes = resident_bytes(key)
% RESIDENT_BYTES  A size line of this Octave's /proc/self/status ('VmRSS',
% 'VmHWM'), in bytes.
  status = fileread('/proc/self/status');
  bytes = 1024 * str2double(regexp(status, [key, ':\s*(\d+)'], 'tokens', 'once'){1});
end
