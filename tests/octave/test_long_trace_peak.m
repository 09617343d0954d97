function test_long_trace_peak()
% One long trace holds at its peak what the plug-ins' refusal of a run larger than
% the machine counts.  For each imaging plug-in, child Octaves run long_trace_run
% at fs = 2.5e11 and 5e11 (2.9e6 and 5.7e6 rows), each after a small run that
% loads the plug-in and the functions it calls by name, and report their resident
% size before the long run and their peak (VmHWM).  The estimate per row is read
% from the plug-in's refusal of the same scene at an fs that makes it twice the
% machine's memory: a trace too long for the machine, whose refusal states the
% need and the rows (the estimate of such a trace grows by the same bytes per
% row; the need is stated rounded up, and the lower end of its last digit
% counts).  What the long run adds to the resident size before it, and what
% the peaks of the two runs differ by, must not exceed the estimate of their
% rows; the difference must be at least 0.8 of it, since an estimate far above
% what runs hold refuses runs that fit.  The allowance of 2 MB covers what
% VmHWM moves between runs of one size (a few hundred kB: Octave's own small
% arrays, the allocator's pages).
  machine = machine_bytes();
  if isempty(machine)
    printf('test_long_trace_peak: the machine holds more than the largest CW call needs; skipped\n');
    return
  end
  % 80 bytes per row at most (the output and the derivative of one trace in
  % Octave), 16 as the output is handed back: twice the machine at 40 bytes per
  % row stays within the rows of 32-bit sample numbers for machines up to 80 GB
  % and passes the check made before the pre-pass, which counts the output alone.
  rows_big = 2 * machine / 40;
  assert(rows_big < 2^31 - 1, 'test_long_trace_peak: a machine of %.0f GB needs traces too long to refuse', machine / 1e9);
  fs_big = rows_big / (2 * 5.711e-6);
  fs = [2.5e11, 5e11];
  for p = imaging_plugins()
    message = call_message(@() long_trace_run(p{1}, fs_big));
    [need, digit] = stated_bytes(message, 'needs about');
    rows = regexp(message, 'Each of its traces has ([0-9]+) rows, up to the latest echo at t = 5.71e-06 seconds', ...
                  'tokens', 'once');
    assert(~isempty(need) && ~isempty(rows), '%s at fs = %g: not refused for its trace length: %s', p{1}, fs_big, ...
           message);
    per_row = [need - digit, need] / str2double(rows{1});

    grown = zeros(1, 2);
    peaks = zeros(1, 2);
    counts = zeros(1, 2);
    for k = 1:2
      [peaks(k), out] = child_peak(sprintf(['long_trace_run(''%s'', 1e9); before = resident_bytes(''VmRSS''); ', ...
                                            'rf = long_trace_run(''%s'', %g); ', ...
                                            'printf(''rows %%d before %%d B\\n'', rows(rf), before);'], p{1}, p{1}, fs(k)));
      t = regexp(out, 'rows (\d+) before (\d+) B', 'tokens', 'once');
      assert(~isempty(t), 'no rows in the output of the child:\n%s', out);
      counts(k) = str2double(t{1});
      grown(k) = peaks(k) - str2double(t{2});
    end
    slope = (peaks(2) - peaks(1)) / (counts(2) - counts(1));
    printf(['%s: %d rows grew the peak by %.1f MB, estimated %.1f MB (%.3f); %d more rows by %.1f MB, ', ...
            '%.2f bytes per row measured, %.2f estimated (%.3f)\n'], p{1}, counts(2), grown(2) / 1e6, ...
           per_row(2) * counts(2) / 1e6, grown(2) / (per_row(2) * counts(2)), counts(2) - counts(1), ...
           (peaks(2) - peaks(1)) / 1e6, slope, per_row(2), slope / per_row(2));
    for k = 1:2
      assert(grown(k) <= per_row(1) * counts(k) + 2e6, '%s: %d rows took %.1f MB at the peak, the estimate %.1f MB', ...
             p{1}, counts(k), grown(k) / 1e6, per_row(1) * counts(k) / 1e6);
    end
    assert(peaks(2) - peaks(1) <= per_row(1) * (counts(2) - counts(1)) + 2e6, ...
           '%s: %d more rows took %.1f MB more at the peak, the estimate %.1f MB', p{1}, counts(2) - counts(1), ...
           (peaks(2) - peaks(1)) / 1e6, per_row(1) * (counts(2) - counts(1)) / 1e6);
    assert(slope >= 0.8 * per_row(2), '%s: the estimate per row %.2f bytes is far above the %.2f bytes measured', ...
           p{1}, per_row(2), slope);
  end
end
