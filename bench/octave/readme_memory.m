function readme_memory()
% README_MEMORY  The memory bullet: the peak resident size that the seven imaging
% plug-ins and floatwave add per A-line or per point, against their estimates,
% measured in child Octaves by the end-to-end test that holds them to it (it fails
% when a figure leaves its bounds): for the imaging plug-ins four 0.25 x 5 mm
% rectangles per side, scatterers 3 and 150 mm deep and fs = 100 MHz, for
% floatwave a lattice of 1e6 more points.  Then the README's figures are held to the
% bounds that test asserts, read from its source.
  test_peak_memory();
  test = fileread(fullfile(fileparts(fileparts(fileparts(mfilename('fullpath')))), ...
                           'tests', 'octave', 'test_peak_memory.m'));
  asserts = @(text) ~isempty(strfind(test, text));
  readme_holds('grew per A-line by at most the estimate per A-line and by more than 0.8 of it', ...
               asserts('peaks(2) - peaks(1) <= estimate * n + 2e6') && asserts('measured >= 0.8 * estimate'), ...
               'asserted by test_peak_memory for all seven');
  readme_holds('(`ndiv` = 1e9 is refused at once)', asserts('1e9, 1e6)') && asserts('This run needs about'), ...
               'asserted by test_peak_memory');
  readme_holds('a lattice of 1e6 more points grew Octave''s peak by at most the 40 bytes per point they count', ...
               asserts('peaks(2) - peaks(1) <= 40e6 + 2e6'), 'asserted by test_peak_memory');
end
