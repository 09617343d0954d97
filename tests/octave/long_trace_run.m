function rf = long_trace_run(plugin, fs)
% LONG_TRACE_RUN  Runs an imaging plug-in on one long trace: a 1 x 0.5 mm
% rectangle at the origin on each side, one scatterer at (1.3151, 0, 3.9979) mm,
% one A-line, 3 ps tone bursts at 5 MHz on both sides, at sampling frequency fs.
% The echo ends at 5.711 us, so the output has some 11.4e6 rows at fs = 1e12, a
% trace whose final derivative takes most of the run's memory.
  el = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  sc = struct('x', 1.3151e-3, 'y', 0, 'z', 3.9979e-3, 'amplitude', 1);
  q = struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 3e-12, 'B', 0);
  [~, pairwise] = imaging_plugins();
  args = plugin_arguments({el, el, sc, default_medium(), fs, 4, 1, q, q}, pairwise(strcmp(imaging_plugins(), plugin)));
  rf = feval(plugin, args{:});
end
