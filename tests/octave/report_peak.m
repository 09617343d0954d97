function report_peak()
% REPORT_PEAK  Prints this Octave's peak resident size (VmHWM) as "peak N B", in bytes.
  status = fileread('/proc/self/status');
  printf('peak %d B\n', 1024 * str2double(regexp(status, 'VmHWM:\s*(\d+)', 'tokens', 'once'){1}));
end
