function readme_attenuation()
% README_ATTENUATION  What the plug-ins do with attenuationdBcmMHz and
% powerlawexponent.  The seven imaging plug-ins with 0 and 1 dB/(cm MHz): a 1 x 2 mm
% rectangle transmitting and receiving, a scatterer on its axis at 15 mm, 5 MHz
% three-cycle Hanning pulse, fs = 100 MHz.  The three CW plug-ins (a 1 x 1 mm
% rectangle, a disc of radius 0.5 mm for taperwave) at a point 50 mm in front of the
% element: the loss in dB that 1 dB/(cm MHz) brings at 1 and 2 MHz, with the
% power-law exponent 1.1 and 2.  Holds the README to: the imaging plug-ins return
% the same traces, and the CW loss is the figure it states whatever the exponent.
  m = readme_medium(1540, 1000);
  lossy = m;
  lossy.attenuationdBcmMHz = 1;
  el = readme_element('rect', [1e-3 2e-3]);
  sc = struct('x', 0, 'y', 0, 'z', 15e-3, 'amplitude', 1);
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 3 / 5e6, 'B', 0);
  printf('attenuationdBcmMHz 0 and 1 in the imaging plug-ins:\n');
  for name = imaging_plugins()
    args = {el, el, sc, [], 100e6, 8, 1, exc, exc};
    if any(strcmp(name{1}, {'echoduet', 'glideduet'})), args{end + 1} = 1; end
    args{4} = m;
    a = feval(name{1}, args{:});
    args{4} = lossy;
    b = feval(name{1}, args{:});
    printf(' %-13s largest difference %.1e of the peak\n', name{1}, max(abs(a(:) - b(:))) / max(abs(a(:))));
    readme_holds('The imaging plug-ins ignore `attenuationdBcmMHz`', isequal(a, b), [name{1} ': the same traces with 0 and 1 dB/(cm·MHz)']);
    % What to use instead: a scatterer's amplitude scaled by its round trip's loss
    % (here 1 dB/(cm MHz) at 5 MHz over 2 x 5 mm) scales its echo alike.
    loss = 10 ^ (-1 * 5 * 1.0 / 20);
    args{4} = m;
    args{3}.amplitude = loss;
    d = max(abs(feval(name{1}, args{:})(:) - loss * a(:))) / max(abs(loss * a(:)));
    readme_holds('scale each scatterer''s `amplitude` by its round trip''s loss at `f0` instead', d <= 1e-12, ...
                 sprintf('%s: amplitude times %.3f gives the traces times it to %.1e', name{1}, loss, d));
  end

  printf('loss at 50 mm with 1 dB/(cm MHz) in the CW plug-ins:\n');
  rect = struct('shape', 'rect', 'width', 1e-3, 'height', 1e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  disc = struct('shape', 'circ', 'radius', 0.5e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  grid = struct('coordinates', [0 0 50e-3]);
  calls = {'floatwave', @(med, f) floatwave(rect, grid, med, 16, f);
           'lanewave', @(med, f) lanewave(rect, grid, med, 16, f);
           'taperwave', @(med, f) taperwave(disc, grid, med, 64, f, 0)};
  stated = {1e6, 'costs {5.00} dB over 50 mm at 1 MHz'; 2e6, 'and {10.00} dB at 2 MHz'};
  for k = 1:rows(calls)
    for j = 1:rows(stated)
      f = stated{j, 1};
      lossy.powerlawexponent = 1.1;
      p = calls{k, 2}(lossy, f);
      lossy.powerlawexponent = 2;
      loss = 20 * log10(abs(calls{k, 2}(m, f)) / abs(p));
      printf(' %-9s %g MHz: %.4f dB\n', calls{k, 1}, f / 1e6, loss);
      readme_check(stated{j, 2}, loss);
      readme_holds('`powerlawexponent` does not enter', isequal(p, calls{k, 2}(lossy, f)), ...
                   sprintf('%s: the same pressure with the exponent 1.1 and 2', calls{k, 1}));
    end
  end
end
