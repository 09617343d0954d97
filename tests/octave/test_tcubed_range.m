function test_tcubed_range()
% fluxchannels and glidechannels with a T-cubed pulse around the range of its
% time-space decomposition: a 1 x 2 mm rectangle transmitting and receiving, one
% scatterer on its axis.  Every fluxchannels answer either equals the echo built
% from the element's direct (undecomposed) transient pressure (rect_probe
% 'fnm_transient') to the decomposition's stated accuracy, or the call is refused
% with the decomposition's message; glidechannels refuses exactly when
% fluxchannels does and otherwise answers finite values.
  c = 1540; rho = 1000; fs = 1e9; pw = 1e-6; f0 = 5e6;
  accuracy = 1e-4;  % of the envelope's peak, per unit of node weight
  prefix = 'T-cubed pulse decomposition out of range: ';
  m = default_medium();
  m.soundspeed = c; m.density = rho;
  el = struct('shape', 'rect', 'center', [0 0 0], 'euler', [0 0 0], 'amplitude', 1, 'time_delay', 0, ...
              'width', 1e-3, 'height', 2e-3);
  for z = [5e-3 15e-3]
    sc = struct('x', 0, 'y', 0, 'z', z, 'amplitude', 1);
    p = [0 0 z];
    far = norm([0.5e-3 1e-3 z]) / c;
    ib = floor(z / c * fs); ie = ceil((far + pw) * fs);
    for sgn = [1 -1]
      computed = 0; refused = 0;
      for x = [300 600 650 660 665 670 690 705 709 715]
        if sgn > 0
          B = x / far;
        else
          B = -x / (far + pw);
        end
        exc = struct('type', 3, 'A0', 1, 'f0', f0, 'pulse_width', pw, 'B', B);
        [flux, fmsg] = attempt(@() fluxchannels(el, el, sc, m, fs, 6, 1, exc, exc));
        [glide, gmsg] = attempt(@() glidechannels(el, el, sc, m, fs, 6, 1, exc, exc));
        assert(isempty(fmsg) == isempty(gmsg), sprintf('B %g: fluxchannels "%s", glidechannels "%s"', B, fmsg, gmsg));
        if ~isempty(fmsg)
          % Octave puts the plug-in's name before its message.
          assert(~isempty(strfind(fmsg, prefix)), fmsg);
          assert(~isempty(strfind(gmsg, prefix)), gmsg);
          refused = refused + 1;
          continue;
        end
        computed = computed + 1;
        assert(all(isfinite(flux(:))) && all(isfinite(glide(:))));
        h = rect_probe('fnm_transient', [1e-3 2e-3], p, [f0 c rho 0], [6 1 / fs ib / fs ie / fs], [1 0], exc);
        h = h(1:ie - ib);
        v = conv(h, h);
        want = zeros(size(flux));
        want(2 * ib + (1:numel(v))) = v;
        want = gradient(want, 1 / fs) * (1 / fs) / (2 * rho * c^2);
        % The decomposition is within accuracy * peak * rho c of h per sample (on the
        % axis every node weight has the sign of their sum, -rho c); the convolution
        % doubles that times sum(|h|), the central difference divides it by dt, the
        % scale multiplies by dt / (2 rho c^2); 1e-12 of the peak covers the FFT.
        if B > 0 && 3 / B < pw
          peak = (3 / B)^3 * exp(-3);
        else
          peak = pw^3 * exp(-B * pw);
        end
        tol = accuracy * peak * rho * c * sum(abs(h)) / (rho * c^2) + 1e-12 * max(abs(want));
        assert(max(abs(flux - want)) <= tol, sprintf('z %g, B %g: error %g, tolerance %g', z, B, ...
               max(abs(flux - want)), tol));
      end
      % The table spans the limit.
      assert(computed > 0 && refused > 0);
    end
  end
end

function [out, message] = attempt(f)
  out = []; message = '';
  try
    out = f();
  catch err
    message = err.message;
  end
end
