function readme_tcubed()
% README_TCUBED  Where glidechannels, glidesum, glideduet and fluxchannels refuse a
% T-cubed pulse (type 3, A0 = 1, 5 MHz, 1 us) and how right they are below that: a
% 1 x 2 mm rectangle transmitting and receiving, one scatterer on its axis 5 to
% 15 mm deep, c = 1540 m/s, ndiv 6, fs = 100 MHz.  For B > 0 the exponent
% x = B r_far / c, for B < 0 x = |B| (r_far / c + pulse width), r_far being the
% largest distance from the face to the scatterer (the refusal comes at the
% quadrature node farthest from the scatterer, so the threshold moves with ndiv and
% the depth); each plug-in's threshold (the largest x that computes, the smallest
% refused) is found by bisection to 1e-3, finer than the 0.1 the README states.
% B > 0: every 0.25 mm; the thresholds fall smoothly with the depth, from 665.632
% at 5 mm to 665.446 at 15 mm, the same for all four, and do not depend on fs.
% B < 0: they depend on fs, through the last sample of the time since the delay,
% and saw-tooth with the depth: fluxchannels' jump down by about x / (fs (r_far / c
% + pulse width)) each time r_far / c passes a sample (every 15 um of depth), the
% glide plug-ins' (which sample at fs_sim = 4 fs) jump up about every 0.16 mm, and
% both teeth shrink as the depth grows.  So the four are found every 0.1 mm from 5
% to 15 mm, and fluxchannels and glidechannels every 1 um from 5 to 5.4 mm (the
% first 26 teeth of fluxchannels and two of the glide plug-ins, where the teeth are
% largest), then every 0.05 um within 1 um of the least and the largest found:
% fluxchannels' least 708.148 at 5.0049 mm, the glide plug-ins' largest 710.192 at
% 5.0115 mm (log(realmax) = 709.78; at 5 mm 709.280 and 709.812, at 15 mm 709.603
% and 709.916).  glidesum and glideduet give glidechannels' thresholds at
% every depth of the 0.1 mm sweep.  A time delay of 1 us on both elements leaves
% each plug-in's outcome just below and just above its threshold at 5 and 15 mm as
% it was.  echochannels, which samples the pulse directly, at x beyond the limits.
% Below them, over B = 0 and x from 1 to the limit, the fluxchannels echo at
% fs = 1 GHz is compared with the echo built from the element's direct
% (undecomposed) pressure (rect_probe 'fnm_transient') at the same ndiv, so that
% the difference is what the decomposition adds (at most 1e-4 of the peak: the
% plug-ins refuse where the decomposition would lose more); against ndiv = 1024 the
% quadrature error of ndiv 6 (2e-4 to 4e-4 of the peak at B = 0, up to 7e-3 for
% B r_far/c from 100 to 665 and 7 % near the B < 0 limit; up to 2e-3 at ndiv 24) is
% printed.  Holds the README to the lowest and highest threshold of each sign of B.
  c = 1540; rho = 1000; pw = 1e-6; fs = 100e6;
  m = readme_medium(c, rho);
  el = readme_element('rect', [1e-3 2e-3]);
  names = {'glidechannels', 'glidesum', 'glideduet', 'fluxchannels'};
  far = @(z) norm([0.5e-3 1e-3 z]) / c;
  printf('T-cubed pulse (exp overflows at %.2f), fs = %g MHz:\n', log(realmax), fs / 1e6);

  % B > 0, all four every 0.25 mm.
  positive = zeros(0, 1);
  for z = (5:0.25:15) * 1e-3
    x = cellfun(@(name) threshold(name, el, z, m, 1, fs, 0, far(z), pw), names);
    positive = [positive; x(:)];
    if any(x ~= x(1)), printf(' B > 0, z = %.2f mm: %s\n', 1e3 * z, sprintf('%.3f ', x)); end
  end
  printf(' B > 0, 5 to 15 mm every 0.25 mm: %.3f to %.3f\n', min(positive), max(positive));
  readme_check('all four refuse from about B·r_far/c = {665.4} to 665.6', min(positive));
  readme_check('all four refuse from about B·r_far/c = 665.4 to {665.6}', max(positive));

  % B < 0: all four every 0.1 mm; glidesum and glideduet as glidechannels.
  negative = zeros(0, 1);
  for z = (5:0.1:15) * 1e-3
    x = cellfun(@(name) threshold(name, el, z, m, -1, fs, 0, far(z), pw), names);
    negative = [negative; x(:)];
    readme_holds('all four refuse from about', all(x(2:3) == x(1)), ...
                 sprintf('B < 0, z = %.1f mm: glidechannels, glidesum, glideduet %s', 1e3 * z, sprintf('%.3f ', x(1:3))));
  end
  printf(' B < 0, 5 to 15 mm every 0.1 mm: %.3f to %.3f\n', min(negative), max(negative));
  % fluxchannels and glidechannels every 1 um over the largest teeth, then every
  % 0.05 um around the least and the largest.
  for name = {'fluxchannels', 'glidechannels'}
    depths = (5000:5400) * 1e-6;
    x = arrayfun(@(z) threshold(name{1}, el, z, m, -1, fs, 0, far(z), pw), depths);
    [lo, at_lo] = min(x);
    [hi, at_hi] = max(x);
    for at = depths([at_lo at_hi])
      near = at + (-20:20) * 0.05e-6;
      x = [x, arrayfun(@(z) threshold(name{1}, el, z, m, -1, fs, 0, far(z), pw), near)];
      depths = [depths, near];
    end
    [lo, at_lo] = min(x);
    [hi, at_hi] = max(x);
    printf(' B < 0, %s, 5 to 5.4 mm: least %.3f at %.5f mm, largest %.3f at %.5f mm\n', name{1}, lo, ...
           1e3 * depths(at_lo), hi, 1e3 * depths(at_hi));
    negative = [negative; x(:)];
  end
  readme_check('from about |B|·(r_far/c + pulse width) = {708.1} to 710.2', min(negative));
  readme_check('from about |B|·(r_far/c + pulse width) = 708.1 to {710.2}', max(negative));

  % The message, and time delays, at 5 and 15 mm just below and above each threshold.
  for sgn = [1 -1]
    for z = [5e-3 15e-3]
      sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
      B = @(x) sgn * x / (far(z) + (sgn < 0) * pw);
      for k = 1:numel(names)
        [x, lo, hi, message] = threshold(names{k}, el, z, m, sgn, fs, 0, far(z), pw);
        printf(' z = %2.0f mm, B %s 0, %-13s computes at x = %.3f, refuses at %.3f: %s\n', 1e3 * z, ...
               ifelse(sgn > 0, '>', '<'), names{k}, lo, hi, message);
        readme_holds('refuse it where these would overflow ("T-cubed pulse decomposition out of range: ...")', ...
                     ~isempty(strfind(message, 'T-cubed pulse decomposition out of range: ')), message);
        below = outcomes(names(k), el, sc, m, B(lo - 1e-3), 1e-6, fs);
        above = outcomes(names(k), el, sc, m, B(hi + 1e-3), 1e-6, fs);
        readme_holds('time delays do not enter', below.computes && ~above.computes, ...
                     sprintf('%s, delay 1 us: x = %.3f computes, x = %.3f refused', names{k}, lo - 1e-3, hi + 1e-3));
      end
    end
  end
  % echochannels samples the pulse itself: it computes where the pulse's samples
  % are finite (B > 0) and refuses where they are not (B < 0, |B| pulse width past
  % the overflow).
  sc = struct('x', 0, 'y', 0, 'z', 15e-3, 'amplitude', 1);
  far = norm([0.5e-3 1e-3 15e-3]) / c;
  for exc = {tcubed(720 / far), tcubed(-720 / pw)}
    try
      e = echochannels(el, el, sc, m, fs, 6, 1, exc{1}, exc{1});
      direct = sprintf('echochannels at B = %.3g computes, finite: %d', exc{1}.B, all(isfinite(e(:))));
      ok = exc{1}.B > 0 && all(isfinite(e(:)));
    catch err
      direct = sprintf('echochannels at B = %.3g: "%s"', exc{1}.B, err.message);
      ok = exc{1}.B < 0 && ~isempty(strfind(err.message, 'not finite'));
    end
    readme_holds('The `echo` plug-ins compute the pulse directly.', ok, direct);
  end

  % Accuracy below the limits, at 1 GHz.
  fs = 1e9;
  same = 0;
  for z = [5e-3 15e-3]
    sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
    far = norm([0.5e-3 1e-3 z]) / c;
    window = [floor(z / c * fs), ceil((far + pw) * fs)];
    for x = [0 1 10 100 300 600 665 -1 -10 -100 -300 -600 -709]
      exc = tcubed(ifelse(x >= 0, x / far, x / (far + pw)));
      flux6 = fluxchannels(el, el, sc, m, fs, 6, 1, exc, exc);
      flux24 = fluxchannels(el, el, sc, m, fs, 24, 1, exc, exc);
      direct6 = direct_echo(el, z, c, rho, fs, window, 6, exc, numel(flux6));
      exact = direct_echo(el, z, c, rho, fs, window, 1024, exc, numel(flux6));
      peak = max(abs(exact));
      same = max(same, max(abs(flux6 - direct6)) / peak);
      printf(' z = %2.0f mm, x = %5g: fluxchannels (ndiv 6) against direct at ndiv 6 %.1e, at 1024 %.1e; ndiv 24 against 1024 %.1e\n', ...
             1e3 * z, x, max(abs(flux6 - direct6)) / peak, max(abs(flux6 - exact)) / peak, max(abs(flux24 - exact)) / peak);
    end
  end
  printf(' fluxchannels against the direct echo at the same ndiv: at most %.1e of the peak\n', same);
end

% The threshold x of plug-in name for a scatterer on the axis at depth z (the mean
% of the largest x that computes and the smallest refused, found by bisection to
% 1e-3 within a bracket that holds it), with both, and the refusal's message.
function [x, lo, hi, message] = threshold(name, el, z, m, sgn, fs, delay, far, pw)
  sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
  B = @(x) sgn * x / (far + (sgn < 0) * pw);
  if sgn > 0, lo = 660; hi = 670; else, lo = 705; hi = 713; end
  message = '';
  first = outcomes({name}, el, sc, m, B(lo), delay, fs);
  last = outcomes({name}, el, sc, m, B(hi), delay, fs);
  if ~first.computes || last.computes
    error('readme_tcubed: the threshold of %s at z = %g m lies outside [%g, %g]', name, z, lo, hi);
  end
  message = last.message;
  while hi - lo > 1e-3
    mid = (lo + hi) / 2;
    out = outcomes({name}, el, sc, m, B(mid), delay, fs);
    if out.computes, lo = mid; else, hi = mid; message = out.message; end
  end
  x = (lo + hi) / 2;
end

% Whether each plug-in computes (or refuses with the T-cubed message) for B, both
% elements delayed by the given time.
function out = outcomes(names, el, sc, m, B, delay, fs)
  exc = tcubed(B);
  el.time_delay = delay;
  out.computes = false(1, numel(names));
  out.message = '';
  for k = 1:numel(names)
    args = {el, el, sc, m, fs, 6, 1, exc, exc};
    if strcmp(names{k}, 'glideduet'), args{end + 1} = 1; end
    try
      rf = feval(names{k}, args{:}); %#ok<NASGU>
      out.computes(k) = true;
    catch err
      if isempty(strfind(err.message, 'T-cubed pulse decomposition out of range')), rethrow(err); end
      if isempty(out.message), out.message = err.message; end
    end
  end
end

function exc = tcubed(B)
  exc = struct('type', 3, 'A0', 1, 'f0', 5e6, 'pulse_width', 1e-6, 'B', B);
end

% The echo that fluxchannels computes, built from the element's direct pressure
% at the scatterer over the window of samples [first, last) at fs: the pressure
% convolved with itself (transmit and receive), differentiated and scaled.
function want = direct_echo(el, z, c, rho, fs, window, ndiv, exc, n)
  h = rect_probe('fnm_transient', [el.width el.height], [0 0 z], [5e6 c rho 0], ...
                 [ndiv 1 / fs window(1) / fs window(2) / fs], [1 0], exc);
  h = h(1:diff(window));
  v = conv(h, h);
  want = zeros(n, 1);
  want(2 * window(1) + (1:numel(v))) = v;
  want = gradient(want, 1 / fs) * (1 / fs) / (2 * rho * c ^ 2);
end

function r = ifelse(c, a, b)
  if c, r = a; else, r = b; end
end
