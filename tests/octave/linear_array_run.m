function rf = linear_array_run(plugin, nal)
% LINEAR_ARRAY_RUN  Runs an imaging plug-in on a small linear array: four
% rectangles of 0.25 x 5 mm at a 0.3 mm pitch on each side, all taking part in
% each of nal A-lines, scatterers 3 mm and 150 mm deep, fs = 100 MHz, a 5 MHz
% Hanning pulse of 0.6 us on both sides.  Its output has 39208 rows.
  el = struct('shape', 'rect', 'width', 0.25e-3, 'height', 5e-3, 'center', [0 0 0], ...
              'euler', [0 0 0], 'amplitude', ones(1, nal), 'time_delay', zeros(1, nal));
  arr = repmat(el, 1, 4);
  for k = 1:4
    arr(k).center = [(k - 2.5) * 0.3e-3, 0, 0];
  end
  sc = struct('x', {0, 0}, 'y', {0, 0}, 'z', {3e-3, 150e-3}, 'amplitude', {1, 1});
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  [~, pairwise] = imaging_plugins();
  args = plugin_arguments({arr, arr, sc, default_medium(), 100e6, 4, nal, exc, exc}, ...
                          pairwise(strcmp(imaging_plugins(), plugin)));
  rf = feval(plugin, args{:});
end
