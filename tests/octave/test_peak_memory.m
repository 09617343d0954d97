function test_peak_memory()
% What a run holds at its peak is what the plug-ins' refusal of a run larger than
% the machine counts.  For each imaging plug-in a child Octave runs n A-lines of
% linear_array_run and another child 2n, each reporting its peak resident size
% (VmHWM); n is chosen so that the two outputs, held twice as Octave copies an
% output when it is handed back, differ by some 120 MB.  The difference per
% A-line must not exceed the estimate per A-line, read from the plug-in's refusal
% of the same run with about four times the machine's memory in A-lines; and it
% must be at least 0.8 of it, since an estimate far above what runs hold refuses
% runs that fit.  The allowance of 2 MB on the difference covers what VmHWM moves
% between runs of one size (a few hundred kB: Octave's own small arrays, the
% allocator's pages); the estimate, stated to two or three digits and rounded up,
% is read as stated.
%
% The CW plug-ins: a call of ndiv = 1e9 (72 GB of quadrature tables) is refused
% in a child that stays below 300 MB; lattices of 1e6 and 2e6 points differ in
% peak by no more than the estimate's 40 bytes per point of a lattice along x
% (a complex output and two real sums of 16 bytes each, one axis value of 8).
% Lattices of 1000 x n x 10 points, whose axis values are few, grow the peak by
% at most the 32 bytes per point of the output and the sums, in front of the
% element's face and behind it, where the field is zero and Octave hands back a
% real array.
  machine = machine_bytes();
  if isempty(machine)
    printf('test_peak_memory: the machine holds more than the largest CW call needs; skipped\n');
    return
  end
  names = imaging_plugins();
  for p = names
    one = linear_array_run(p{1}, 1);
    output = 8 * numel(one);
    n = ceil(60e6 / output);
    nal = ceil(4 * machine / (2 * output));
    message = call_message(@() linear_array_run(p{1}, nal));
    need = stated_bytes(message, 'needs about');
    assert(~isempty(need), '%s with %d A-lines: not refused by its memory estimate: %s', p{1}, nal, message);
    estimate = need / nal;

    peaks = [child_peak(sprintf('linear_array_run(''%s'', %d);', p{1}, n)), ...
             child_peak(sprintf('linear_array_run(''%s'', %d);', p{1}, 2 * n))];
    measured = (peaks(2) - peaks(1)) / n;
    printf('%s: %.0f A-lines differ by %.1f MB; per A-line %.4f MB measured, %.4f MB estimated (%.3f)\n', ...
           p{1}, n, (peaks(2) - peaks(1)) / 1e6, measured / 1e6, estimate / 1e6, measured / estimate);
    assert(peaks(2) - peaks(1) <= estimate * n + 2e6, ...
           '%s: %d more A-lines took %.1f MB more at the peak, the estimate %.1f MB', ...
           p{1}, n, (peaks(2) - peaks(1)) / 1e6, estimate * n / 1e6);
    assert(measured >= 0.8 * estimate, '%s: the estimate per A-line %.3f MB is far above the %.3f MB measured', ...
           p{1}, estimate / 1e6, measured / 1e6);
  end

  cw = 'p = floatwave(one_rect_element(), lattice_along_x(1), default_medium(), 1e9, 1e6)';
  [code, out] = child_octave(['try, ', cw, '; printf(''not refused\n''); catch e, disp(e.message); end; ', ...
                              'report_peak();'], 600);
  assert(code == 0, 'the child Octave ended with status %d:\n%s', code, out);
  assert(~isempty(regexp(out, 'This run needs about [0-9.]+ GB of memory', 'once')), 'ndiv = 1e9 not refused:\n%s', out);
  assert(stated_bytes(out, 'peak') < 300e6, 'the child grew past 300 MB:\n%s', out);

  cw = 'p = floatwave(one_rect_element(), lattice_along_x(%d), default_medium(), 2, 1e6);';
  peaks = [child_peak(sprintf(cw, 1e6)), child_peak(sprintf(cw, 2e6))];
  printf('floatwave: 1e6 more points differ by %.1f MB at the peak\n', (peaks(2) - peaks(1)) / 1e6);
  assert(peaks(2) - peaks(1) <= 40e6 + 2e6, '1e6 more points took %.1f MB more', (peaks(2) - peaks(1)) / 1e6);

  cw = ['p = floatwave(one_rect_element(), lattice_block(%d, %g), default_medium(), 2, 1e6); ', ...
        'assert(numel(p) == 1e4 * %d && isreal(p) == %d && all(p(:) == 0) == %d);'];
  for z0 = [10e-3, -20e-3]
    behind = z0 < 0;
    peaks = [child_peak(sprintf(cw, 100, z0, 100, behind, behind)), ...
             child_peak(sprintf(cw, 500, z0, 500, behind, behind))];
    printf('floatwave at z from %g m: 4e6 more points differ by %.1f MB at the peak\n', z0, (peaks(2) - peaks(1)) / 1e6);
    assert(peaks(2) - peaks(1) <= 4e6 * 32 + 2e6, '4e6 more points at z from %g m took %.1f MB more', z0, ...
           (peaks(2) - peaks(1)) / 1e6);
  end
end
