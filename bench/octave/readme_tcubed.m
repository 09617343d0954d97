function readme_tcubed()
% README_TCUBED  Where glidechannels, glidesum, glideduet and fluxchannels refuse a
% T-cubed pulse (type 3, 5 MHz, 1 us): a 1 x 2 mm rectangle transmitting and
% receiving, one scatterer on its axis, fs = 100 MHz.  The limit is tried on both
% sides of B r_far / c = 709.78 (B > 0) and of |B| (r_far / c + pulse width) =
% 709.78 (B < 0), r_far being the largest distance from the face to the
% scatterer; a time delay of 5 us is added to show that delays do not enter.
% echochannels is run on the same cases.  Then, closer to the limit, the peaks of
% fluxchannels and glidechannels over the peak of echochannels (which samples the
% pulse directly) at fs = 1 GHz, and the NaN samples of the two.
  c = 1540; fs = 100e6; pw = 1e-6; limit = log(realmax);
  m = readme_medium(c, 1000);
  el = readme_element('rect', [1e-3 2e-3]);
  printf('T-cubed pulse (limit %.2f):\n', limit);
  for z = [5e-3 15e-3]
    far = norm([0.5e-3 1e-3 z]);
    for delay = [0 5e-6]
      for f = [0.99 1.01]
        report(el, z, delay, f * limit * c / far, sprintf('B r_far/c = %.0f', f * limit), m, fs, pw);
      end
    end
    for f = [0.99 1.01]
      report(el, z, 0, -f * limit / (far / c + pw), sprintf('|B| (r_far/c + pw) = %.0f', f * limit), m, fs, pw);
    end
  end
  printf(' below the refusal, fs = 1 GHz: fluxchannels / echochannels, glidechannels / echochannels (NaN samples)\n');
  for z = [5e-3 15e-3]
    far = norm([0.5e-3 1e-3 z]);
    sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
    for x = [650 680 685 690 695 700 705]
      text = {};
      for B = [x * c / far, -x / (far / c + pw)]
        exc = struct('type', 3, 'A0', 1, 'f0', 5e6, 'pulse_width', pw, 'B', B);
        e = max(abs(echochannels(el, el, sc, m, 1e9, 6, 1, exc, exc)));
        f = fluxchannels(el, el, sc, m, 1e9, 6, 1, exc, exc);
        g = glidechannels(el, el, sc, m, 1e9, 6, 1, exc, exc);
        text{end + 1} = sprintf('%8.3g, %8.3g (%4d NaN)', max(abs(f)) / e, max(abs(g)) / e, sum(isnan([f; g])));
      end
      printf('  z = %2.0f mm, %d: B > 0 %s;  B < 0 %s\n', 1e3 * z, x, text{:});
    end
  end
end

function report(el, z, delay, B, what, m, fs, pw)
  el.time_delay = delay;
  exc = struct('type', 3, 'A0', 1, 'f0', 5e6, 'pulse_width', pw, 'B', B);
  sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
  names = {'glidechannels', 'glidesum', 'glideduet', 'fluxchannels', 'echochannels'};
  out = '';
  for k = 1:numel(names)
    args = {el, el, sc, m, fs, 6, 1, exc, exc};
    if strcmp(names{k}, 'glideduet')
      args{end + 1} = 1;
    end
    try
      rf = feval(names{k}, args{:}); %#ok<NASGU>
      out = [out ' ' names{k} ' computes;'];
    catch err
      if isempty(strfind(err.message, 'T-cubed pulse decomposition out of range'))
        rethrow(err);
      end
      out = [out ' ' names{k} ' refuses;'];
    end
  end
  printf(' z = %2.0f mm, delay %.0f us, B = %9.3g (%s):%s\n', 1e3 * z, 1e6 * delay, B, what, out);
end
