function readme_tcubed()
% README_TCUBED  Where glidechannels, glidesum, glideduet and fluxchannels refuse a
% T-cubed pulse (type 3, A0 = 1, 5 MHz, 1 us) and how right they are below that: a
% 1 x 2 mm rectangle transmitting and receiving, one scatterer on its axis at 5 or
% 15 mm.  For B > 0 the exponent x = B r_far / c is stepped, for B < 0 x = |B|
% (r_far / c + pulse width), r_far being the largest distance from the face to the
% scatterer; the first refused x of each plug-in is printed with the first message,
% and whether a time delay of 1 us moves it.  Below it, over B = 0 and x from 1 to
% the limit, the fluxchannels echo at fs = 1 GHz is compared with the echo built
% from the element's direct (undecomposed) pressure (rect_probe 'fnm_transient') at
% the same ndiv and at ndiv = 1024 (within 1e-5 of its peak of ndiv = 512 there,
% so the difference is the quadrature error of the smaller ndiv).  echochannels,
% which samples the pulse directly, at x beyond the limits.  Holds the README to
% the limits and figures it states.
  c = 1540; rho = 1000; pw = 1e-6;
  m = readme_medium(c, rho);
  el = readme_element('rect', [1e-3 2e-3]);
  names = {'glidechannels', 'glidesum', 'glideduet', 'fluxchannels'};
  printf('T-cubed pulse (exp overflows at %.2f):\n', log(realmax));
  limits = {665.5, 666, 'from B·r_far/c = {665.5} to 666 on', 'from B·r_far/c = 665.5 to {666} on';
            709.5, 710, '(r_far/c + pulse width) = {709.5} to 710', '(r_far/c + pulse width) = 709.5 to {710}'};
  for z = [5e-3 15e-3]
    sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
    far = norm([0.5e-3 1e-3 z]) / c;
    for side = 1:2
      sgn = 3 - 2 * side;
      B = @(x) sgn * x / (far + (sgn < 0) * pw);
      first = NaN(1, numel(names));
      message = '';
      for x = 600:0.5:712
        outcome = outcomes(names, el, sc, m, B(x), 0);
        if isempty(message) && ~isempty(outcome.message), message = outcome.message; end
        first(isnan(first) & ~outcome.computes) = x;
        if ~any(outcome.computes), break; end
      end
      printf(' z = %2.0f mm, B %s 0: first refused x: %s %.1f, %s %.1f, %s %.1f, %s %.1f (%s)\n', 1e3 * z, ...
             ifelse(sgn > 0, '>', '<'), [names; num2cell(first)]{:}, message);
      readme_check(limits{side, 3}, min(first), 'at least');
      readme_check(limits{side, 4}, max(first), 'at most');
      readme_holds('They refuse the call ("T-cubed pulse decomposition out of range: ...", naming the condition)', ...
                   ~isempty(strfind(message, 'T-cubed pulse decomposition out of range: ')), message);
      % A time delay of 1 us on both elements, just below and at the first refusal.
      below = outcomes(names, el, sc, m, B(min(first) - 0.5), 1e-6);
      at = outcomes(names, el, sc, m, B(max(first)), 1e-6);
      readme_holds('Time delays do not enter.', all(below.computes) && ~any(at.computes), ...
                   sprintf('delay 1 us: x = %.1f computes, x = %.1f refused', min(first) - 0.5, max(first)));
      % echochannels samples the pulse itself: it computes where the pulse's samples
      % are finite (B > 0) and refuses where they are not (B < 0, |B| pulse width
      % past the overflow).
      exc = tcubed(ifelse(sgn > 0, 720 / far, -720 / pw));
      try
        e = echochannels(el, el, sc, m, 100e6, 6, 1, exc, exc);
        direct = sprintf('echochannels at B = %.3g computes, finite: %d', exc.B, all(isfinite(e(:))));
        ok = sgn > 0 && all(isfinite(e(:)));
      catch err
        direct = sprintf('echochannels at B = %.3g: "%s"', exc.B, err.message);
        ok = sgn < 0 && ~isempty(strfind(err.message, 'not finite'));
      end
      readme_holds('`echoduet`, `echochannels` and `echosum` compute the pulse directly, as long as its own samples are finite.', ...
                   ok, direct);
    end
  end

  % Accuracy below the limits, at 1 GHz.
  fs = 1e9;
  same = 0; quad = struct('zero', [], 'positive', [], 'negative', [], 'fine', []);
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
      e6 = max(abs(flux6 - exact)) / peak;
      quad.fine(end + 1) = max(abs(flux24 - exact)) / peak;
      if x == 0
        quad.zero(end + 1) = e6;
      elseif x >= 100
        quad.positive(end + 1) = e6;
      elseif x <= -600
        quad.negative(end + 1) = e6;
      end
      printf(' z = %2.0f mm, x = %5g: fluxchannels (ndiv 6) against direct at ndiv 6 %.1e, at 1024 %.1e; ndiv 24 against 1024 %.1e\n', ...
             1e3 * z, x, max(abs(flux6 - direct6)) / peak, e6, quad.fine(end));
    end
  end
  readme_check('to {4e-8} of its peak, so the decomposition adds no error of note', same, 'at most');
  readme_check('the sum is within that {1e-4}', same, 'at most');
  readme_check('at `ndiv` = 6 it is {2e-4} to 4e-4 of the peak at B = 0', min(quad.zero));
  readme_check('at `ndiv` = 6 it is 2e-4 to {4e-4} of the peak at B = 0', max(quad.zero));
  readme_check('{2e-9} to 7e-3 for B·r_far/c from 100 to 665', min(quad.positive));
  readme_check('2e-9 to {7e-3} for B·r_far/c from 100 to 665', max(quad.positive));
  readme_check('and up to {7} % near the B < 0 limit', 100 * max(quad.negative));
  readme_check('at `ndiv` = 24 up to {2e-3}', max(quad.fine));
end

% Whether each plug-in computes (or refuses with the T-cubed message) for B, both
% elements delayed by the given time.
function out = outcomes(names, el, sc, m, B, delay)
  exc = tcubed(B);
  el.time_delay = delay;
  out.computes = false(1, numel(names));
  out.message = '';
  for k = 1:numel(names)
    args = {el, el, sc, m, 100e6, 6, 1, exc, exc};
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
