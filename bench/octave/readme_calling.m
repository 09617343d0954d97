function readme_calling()
% README_CALLING  The calling forms "Calling the plug-ins" states beyond the
% examples.  The CW plug-ins' display flag (the 6th argument of floatwave and
% lanewave, the 7th of taperwave): set, it warns and gives the field of the call
% without it, bitwise; 0 warns not.  An analytic excitation without B (a Hanning
% pulse) is refused with the message quoted; a structure with a "signal" field is
% read as a sampled pulse without the analytic fields and gives the same traces
% when analytic fields of another pulse are added.  The rows of every imaging
% plug-in's output: R = 2 ceil(Ns / dec_factor), Ns = fs (the latest transmit end
% plus the latest receive end, an element's end being its delay plus r_far / c plus
% its pulse width), for a 1 x 2 mm rectangle transmitting and a 1 x 0.5 mm one 4 mm
% beside it receiving, scatterers at 5 and 12 mm, two A-lines of delays 0 and
% 0.13 us (transmit) and 0.07 us and 0 (receive), fs = 100 MHz, dec_factor 1 and 3;
% the rows past R/2 are zeros (in the echo plug-ins to 1e-14 of the peak: their
% transforms leave rounding there) and the echoes reach into the rows before.
  m = readme_medium(1540, 1000);
  printf('The display flag of the CW plug-ins:\n');
  rect = struct('shape', 'rect', 'width', 1e-3, 'height', 2e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  disc = struct('shape', 'circ', 'radius', 1e-3, 'center', {[0 0 0], [2e-3 0 0]}, 'euler', [0 0 0]);
  grid = struct('coordinates', [0 0 10e-3; 1e-3 0 5e-3]);
  calls = {'floatwave', {rect, grid, m, 8, 1e6}; 'lanewave', {rect, grid, m, 8, 1e6}; ...
           'taperwave', {disc, grid, m, 16, 1e6, 0}};
  for k = 1:rows(calls)
    args = calls{k, 2};
    plain = feval(calls{k, 1}, args{:});
    [flagged, warned, printed] = call_capturing(calls{k, 1}, [args, {1}]);
    [~, quiet] = call_capturing(calls{k, 1}, [args, {0}]);
    lines = numel(strfind(printed, 'done'));
    printf(' %s with the flag as argument %d: warning "%s", %d progress lines, same field: %d\n', calls{k, 1}, ...
           numel(args) + 1, warned, lines, isequal(plain, flagged));
    readme_holds('display flag, deprecated: set (not 0) it prints the warning "The use of the display flag was deprecated."', ...
                 strcmp(warned, 'The use of the display flag was deprecated.') && isempty(quiet), calls{k, 1});
    readme_holds('(and `taperwave` a line per element) and changes nothing else', isequal(plain, flagged) && ...
                 lines == strcmp(calls{k, 1}, 'taperwave') * numel(args{1}), ...
                 sprintf('%s: %d progress lines, same field: %d', calls{k, 1}, lines, isequal(plain, flagged)));
  end

  printf('Excitation fields:\n');
  el = readme_element('rect', [1e-3 2e-3]);
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  hann = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6);
  message = '';
  try
    rf = echosum(el, el, sc, m, 100e6, 6, 1, hann, hann); %#ok<NASGU>
  catch err
    message = err.message;
  end
  printf(' a Hanning pulse without B: "%s"\n', message);
  readme_holds('without `B` a Hanning pulse ends with ''Excitation function field "B" is missing.''', ...
               strcmp(message, 'echosum: Excitation function field "B" is missing.'), message);
  fs = 100e6;
  samples = sin(2 * pi * 5e6 * (0:59) / fs) .* hanning(60)';
  sampled = struct('signal', samples, 'ts', 1 / fs, 'w', 60 / fs, 'clip_threshold', 0);
  both = sampled;
  both.type = 1; both.A0 = 7; both.f0 = 2e6; both.pulse_width = 2e-6; both.B = 0;
  for name = {'echosum', 'fluxchannels'}
    a = feval(name{1}, el, el, sc, m, fs, 6, 1, sampled, sampled);
    b = feval(name{1}, el, el, sc, m, fs, 6, 1, both, both);
    printf(' %s: a sampled pulse with and without the analytic fields of another: equal %d\n', name{1}, isequal(a, b));
    readme_holds('a structure with a `signal` field is read as one, the five analytic fields not needed and ignored when present', ...
                 isequal(a, b) && any(a(:)), name{1});
  end

  printf('Rows of the output:\n');
  tx = readme_element('rect', [1e-3 2e-3]);
  rx = readme_element('rect', [1e-3 0.5e-3]);
  rx.center = [4e-3 0 0];
  tx.amplitude = [1 1]; tx.time_delay = [0 0.13e-6];
  rx.amplitude = [1 1]; rx.time_delay = [0.07e-6 0];
  sc = struct('x', 0, 'y', 0, 'z', {5e-3, 12e-3}, 'amplitude', 1);
  pulse = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  c = m.soundspeed;
  far = @(el, s) norm([abs(s.x - el.center(1)) + el.width / 2, abs(s.y - el.center(2)) + el.height / 2, s.z]) / c;
  tx_end = max(max(tx.time_delay) + arrayfun(@(s) far(tx, s), sc)) + pulse.pulse_width;
  rx_end = max(max(rx.time_delay) + arrayfun(@(s) far(rx, s), sc)) + pulse.pulse_width;
  ns = fs * (tx_end + rx_end);
  for name = imaging_plugins()
    for dec = [1 3]
      args = {tx, rx, sc, m, fs, 6, 2, pulse, pulse};
      if any(strcmp(name{1}, {'echoduet', 'glideduet'}))
        args{end + 1} = dec;
      elseif dec > 1
        continue
      end
      rf = feval(name{1}, args{:});
      R = 2 * ceil(ns / dec);
      % The echo plug-ins convolve through transforms, which leave rounding in
      % the rows past the echoes: some 1e-16 of the peak.
      values = abs(reshape(rf, rows(rf), []));
      rounding = strncmp(name{1}, 'echo', 4) * 1e-14 * max(values(:));
      last = find(any(values > rounding, 2), 1, 'last');
      printf(' %-13s dec_factor %d: %d rows (2 ceil(Ns/dec) = %d), last row not zero %d\n', name{1}, dec, ...
             rows(rf), R, last);
      readme_holds('R = 2·ceil(Ns/`dec_factor`)', rows(rf) == R, sprintf('%s, dec_factor %d: %d rows', name{1}, dec, rows(rf)));
      readme_holds('the second half of the rows is zeros (the `echo` plug-ins leave rounding there', last <= R / 2 && last > R / 2 - 10, ...
                   sprintf('%s, dec_factor %d: last row not zero %d of %d', name{1}, dec, last, rows(rf)));
    end
  end
end

% Calls name with args, returning its first output, the text of the warning it
% gave (empty for none) and what it printed.
function [out, warned, printed] = call_capturing(name, args)
  lastwarn('');
  printed = evalc('out = feval(name, args{:});');
  warned = strtrim(lastwarn());
end
