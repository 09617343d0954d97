function rf = dense_receive_run(plugin, fs, receivers)
% DENSE_RECEIVE_RUN  Runs an imaging plug-in (echosum, glidesum, ...) with one
% 1 x 0.5 mm rectangle transmitting and a row of receivers rectangles 45 um wide
% at a 50 um pitch, centred on the transmitter (one receiver: the transmitter's
% twin), one scatterer 5 mm deep, one A-line, a 5 MHz tone burst of 0.6 us on
% both sides, at sampling frequency fs.  With 256 receivers the echo span stays
% within 32-bit sample numbers up to fs = 1e14.
  el = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, 'center', [0 0 0], ...
              'euler', [0 0 0], 'amplitude', 1, 'time_delay', 0);
  rx = repmat(el, 1, receivers);
  if receivers > 1
    for k = 1:receivers
      rx(k).width = 45e-6;
      rx(k).center = [(k - (receivers + 1) / 2) * 50e-6, 0, 0];
    end
  end
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  exc = struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  args = {el, rx, sc, default_medium(), fs, 4, 1, exc, exc};
  if any(strcmp(plugin, {'echoduet', 'glideduet'}))
    args{end + 1} = 1;
  end
  rf = feval(plugin, args{:});
end
