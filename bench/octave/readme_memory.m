function readme_memory()
% README_MEMORY  The memory bullet: the peak resident size that the seven imaging
% plug-ins and floatwave add per A-line or per point, against their estimates,
% measured in child Octaves by the end-to-end test that holds them to it (it fails
% when a figure leaves its bounds): for the imaging plug-ins four 0.25 x 5 mm
% rectangles per side, scatterers 3 and 150 mm deep and fs = 100 MHz, for
% floatwave a lattice of 1e6 more points, and lattices of 1000 x n x 10 points in
% front of an element's face and behind it; and the peak of one long trace of
% each imaging plug-in (2.9e6 and 5.7e6 rows), by test_long_trace_peak.  Then the
% README's figures are held to the bounds those tests assert, read from their
% sources.
  test_peak_memory();
  test_long_trace_peak();
  test = test_source('test_peak_memory.m');
  asserts = @(text) ~isempty(strfind(test, text));
  % Per A-line: at most the estimate (and more than 0.8 of it); per lattice point
  % at most the 40 bytes the estimate counts, and 32 for lattices 1000 x n x 10 in
  % front of a face and behind it.
  readme_holds('the peak grew per A-line and per lattice point by at most what the estimate counts', ...
               asserts('peaks(2) - peaks(1) <= estimate * n + 2e6') && asserts('measured >= 0.8 * estimate') && ...
               asserts('peaks(2) - peaks(1) <= 40e6 + 2e6') && asserts('peaks(2) - peaks(1) <= 4e6 * 32 + 2e6') && ...
               asserts('for z0 = [10e-3, -20e-3]'), 'asserted by test_peak_memory');
  long = test_source('test_long_trace_peak.m');
  readme_holds('one long trace stayed within its estimate', ...
               ~isempty(strfind(long, 'grown(k) <= per_row(1) * counts(k) + 2e6')) && ...
               ~isempty(strfind(long, 'slope >= 0.8 * per_row(2)')), 'asserted by test_long_trace_peak');
end

function text = test_source(name)
% The text of the end-to-end test name in tests/octave.
  text = fileread(fullfile(fileparts(fileparts(fileparts(mfilename('fullpath')))), 'tests', 'octave', name));
end
