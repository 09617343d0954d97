function report_peak()
% REPORT_PEAK  Prints this Octave's peak resident size (VmHWM) as "peak N B", in bytes.
  printf('peak %d B\n', resident_bytes('VmHWM'));
end
