function readme_tcubed()
% README_TCUBED  Where glidechannels, glidesum, glideduet and fluxchannels refuse a
% T-cubed pulse (type 3, A0 = 1, 5 MHz, 1 us) and how right they are below that: a
% 1 x 2 mm rectangle transmitting and receiving, one scatterer on its axis at 5 or
% 15 mm.  For B > 0 the exponent x = B r_far / c is stepped, for B < 0 x = |B|
% (r_far / c + pulse width), r_far being the largest distance from the face to the
% scatterer; the first refused x of each plug-in is printed with the first message.  Below it the
% fluxchannels echo is compared at fs = 1 GHz with the echo built from the
% element's direct (undecomposed) pressure (rect_probe 'fnm_transient'), and its
% peak with the peak of echochannels (which samples the pulse directly).
  c = 1540; rho = 1000; fs = 1e9; pw = 1e-6;
  m = readme_medium(c, rho);
  el = readme_element('rect', [1e-3 2e-3]);
  names = {'glidechannels', 'glidesum', 'glideduet', 'fluxchannels'};
  printf('T-cubed pulse (exp overflows at %.2f):\n', log(realmax));
  for z = [5e-3 15e-3]
    sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
    far = norm([0.5e-3 1e-3 z]) / c;
    ib = floor(z / c * fs); ie = ceil((far + pw) * fs);
    for sgn = [1 -1]
      worst = 0; worst_echo = [1 1]; first = NaN(1, numel(names)); message = '';
      for x = 600:0.5:712
        B = sgn * x / (far + (sgn < 0) * pw);
        exc = struct('type', 3, 'A0', 1, 'f0', 5e6, 'pulse_width', pw, 'B', B);
        outcome = zeros(1, numel(names));
        for k = 1:numel(names)
          args = {el, el, sc, m, 100e6, 6, 1, exc, exc};
          if strcmp(names{k}, 'glideduet'), args{end + 1} = 1; end
          try
            rf = feval(names{k}, args{:}); %#ok<NASGU>
            outcome(k) = 1;
          catch err
            if isempty(strfind(err.message, 'T-cubed pulse decomposition out of range')), rethrow(err); end
            if isempty(message), message = err.message; end
          end
        end
        first(isnan(first) & ~outcome) = x;
        if ~any(outcome), break; end
        if outcome(4) && (mod(x, 10) == 0 || x > 650)
          flux = fluxchannels(el, el, sc, m, fs, 6, 1, exc, exc);
          h = rect_probe('fnm_transient', [1e-3 2e-3], [0 0 z], [5e6 c rho 0], [6 1 / fs ib / fs ie / fs], [1 0], exc);
          h = h(1:ie - ib); v = conv(h, h);
          want = zeros(size(flux)); want(2 * ib + (1:numel(v))) = v;
          want = gradient(want, 1 / fs) * (1 / fs) / (2 * rho * c^2);
          worst = max(worst, max(abs(flux - want)) / max(abs(want)));
          e = max(abs(echochannels(el, el, sc, m, fs, 6, 1, exc, exc)));
          r = max(abs(flux)) / e;
          worst_echo = [min(worst_echo(1), r), max(worst_echo(2), r)];
        end
      end
      printf(' z = %2.0f mm, B %s 0: first refused x: %s %.1f, %s %.1f, %s %.1f, %s %.1f (%s)\n', 1e3 * z, ...
             ifelse(sgn > 0, '>', '<'), [names; num2cell(first)]{:}, message);
      printf('   below: fluxchannels vs direct echo within %.1e of its peak, peak / echochannels peak %.3f to %.3f\n', ...
             worst, worst_echo);
    end
  end
end

function r = ifelse(c, a, b)
  if c, r = a; else, r = b; end
end
