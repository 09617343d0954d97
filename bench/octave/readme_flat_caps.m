function readme_flat_caps()
% README_FLAT_CAPS  The largest radius of curvature a spherical element takes: a
% 1 mm-radius cap ('shel') and a 0.5 to 1 mm spherical ring ('sph ring') at
% R = 1e100 m give an echo (echosum, fluxchannels: 5 MHz Hanning pulse, scatterer at
% (0.3, 0, 10) mm, fs = 100 MHz), and the next double above 1e100 is refused with
% a message naming the element and the field as the array is read:
% "Transmit transducer element 1: field "rad_curvature" must be at most 1e100
% (metres); a flatter spherical element is beyond the range of its formulas."
  m = readme_medium(1540, 1000);
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  sc = struct('x', 0.3e-3, 'y', 0, 'z', 10e-3, 'amplitude', 1);
  base = struct('center', [0 0 0], 'euler', [0 0 0], 'amplitude', 1, 'time_delay', 0);
  cap = base;  cap.shape = 'shel';  cap.radius = 1e-3;  cap.rad_curvature = 1e100;
  ring = base;  ring.shape = 'sph ring';  ring.inner_radius = 0.5e-3;  ring.outer_radius = 1e-3;
  ring.geometric_focus = 1e100;
  beyond = 1e100 * (1 + eps);
  for name = {'echosum', 'fluxchannels'}
    for el = {cap, ring}
      e = el{1};
      rf = feval(name{1}, e, e, sc, m, 100e6, 8, 1, exc, exc);
      field = 'rad_curvature';
      if strcmp(e.shape, 'sph ring'), field = 'geometric_focus'; end
      printf(' %-12s %-8s R = 1e100 m: peak %.4g\n', name{1}, e.shape, max(abs(rf(:))));
      readme_holds('takes a radius of curvature of at most 1e100 m', ...
                   all(isfinite(rf(:))) && any(rf(:)), sprintf('%s %s: an echo at R = 1e100 m', name{1}, e.shape));
      e.(field) = beyond;
      message = '';
      try
        rf = feval(name{1}, e, e, sc, m, 100e6, 8, 1, exc, exc); %#ok<NASGU>
      catch err
        message = regexprep(err.message, '^[a-z]+: ', '', 'once');
      end
      want = ['Transmit transducer element 1: field "', field, '" must be at most 1e100 (metres); ', ...
              'a flatter spherical element is beyond the range of its formulas.'];
      readme_holds('a flatter one is refused, naming the element and the field', strcmp(message, want), ...
                   sprintf('%s %s at R = 1e100 (1 + eps): %s', name{1}, e.shape, message));
    end
  end
end
