function readme_behind_face()
% README_BEHIND_FACE  Echo of a scatterer behind the element's face (z = -5 mm)
% against that of its mirror image in front (z = +5 mm), for all seven imaging
% plug-ins: a 1 x 2 mm rectangle transmitting and receiving, 5 MHz three-cycle
% Hanning pulse, fs = 100 MHz.  The two traces are aligned by the plug-ins' start
% index (second output); printed are the largest difference over the peak in
% front, and the peak behind over the peak in front.  Holds the README to: the
% echo* plug-ins give exactly the traces in front, the others exactly zero.
  m = readme_medium(1540, 1000);
  el = readme_element('rect', [1e-3 2e-3]);
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 3 / 5e6, 'B', 0);
  printf('Scatterer behind the face (z = -5 mm) against in front (z = +5 mm):\n');
  for name = {'echoduet', 'echochannels', 'echosum', 'glideduet', 'glidechannels', 'glidesum', 'fluxchannels'}
    [front, f0] = run(name{1}, el, 5e-3, m, exc);
    [behind, b0] = run(name{1}, el, -5e-3, m, exc);
    [a, b] = readme_aligned(front, f0, behind, b0);
    peak = max(abs(a));
    printf(' %-13s peak behind / in front %.3g, largest difference %.1e of the peak in front\n', ...
           name{1}, max(abs(b)) / peak, max(abs(a - b)) / peak);
    if strncmp(name{1}, 'echo', 4)
      readme_holds('a scatterer at z = −5 mm gives exactly the traces of one at +5 mm', ...
                   isequal(front, behind) && f0 == b0, sprintf('%s: traces behind and in front equal', name{1}));
    else
      readme_holds('the other four return zero', ...
                   ~any(behind(:)) && peak > 0, sprintf('%s: largest value behind %g', name{1}, max(abs(behind(:)))));
    end
  end
end

function [rf, start] = run(name, el, z, m, exc)
  sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
  args = {el, el, sc, m, 100e6, 8, 1, exc, exc};
  if any(strcmp(name, {'echoduet', 'glideduet'}))
    args{end + 1} = 1;
  end
  [rf, start] = feval(name, args{:});
end
