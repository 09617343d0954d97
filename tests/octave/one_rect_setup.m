function [el, sc, m, exc, xr] = one_rect_setup()
% ONE_RECT_SETUP  The examples' imaging setup: el one 1 x 0.5 mm rectangle at the
% origin, sc one scatterer on axis at 5 mm, m the default medium, exc a 5 MHz tone
% burst of 0.6 us, and xr a sampled excitation of 30 samples of a 5 MHz sine at
% 50 MHz.
  m = default_medium();
  exc = struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  el = struct('shape', 'rect', 'width', 1e-3, 'height', 0.5e-3, 'center', [0 0 0], 'euler', [0 0 0], ...
              'amplitude', 1, 'time_delay', 0);
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  xr = struct('signal', sin(2 * pi * 5e6 * (0:29) / 50e6), 'ts', 2e-8, 'w', 58e-8, 'clip_threshold', 0);
end
