function [bytes, out] = child_peak(statement)
% CHILD_PEAK  The peak resident size (VmHWM) in bytes of a child Octave that runs
% statement (see report_peak), and the child's output.
  [code, out] = child_octave([statement, ' report_peak();'], 900);
  assert(code == 0, 'the child Octave (%s) ended with status %d:\n%s', statement, code, out);
  bytes = stated_bytes(out, 'peak');
  assert(~isempty(bytes), 'no peak in the output of the child:\n%s', out);
end
