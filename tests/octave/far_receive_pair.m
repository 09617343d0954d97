function rf = far_receive_pair(plugin, distance)
% FAR_RECEIVE_PAIR  Runs an imaging plug-in (echosum, glidesum, ...) on one 1 x 0.5 mm
% rectangle transmitting and two receiving, one at the origin and one distance
% metres away along x, with one scatterer 5 mm deep, a 5 MHz tone burst and
% fs = 50 MHz.  The summed receive window spans distance / c, so a far element
% makes the transforms of the convolution long: 2^26 points at 1.5 km.
  el = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, 'center', [0 0 0], ...
              'euler', [0 0 0], 'amplitude', 1, 'time_delay', 0);
  rx = [el, el];
  rx(2).center = [distance 0 0];
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  exc = struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  rf = feval(plugin, el, rx, sc, default_medium(), 50e6, 4, 1, exc, exc);
end
