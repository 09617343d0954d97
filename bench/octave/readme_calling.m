function readme_calling()
% README_CALLING  The calling forms "Calling the plug-ins" states beyond the
% examples.  The CW plug-ins' display flag (the 6th argument of floatwave and
% lanewave, the 7th of taperwave): set, it warns and gives the field of the call
% without it, bitwise; 0 warns not.  An analytic excitation without B (a Hanning
% pulse) is refused with the message quoted; a structure with a "signal" field is
% read as a sampled pulse without the analytic fields and gives the same traces
% when analytic fields of another pulse are added, and without any one of its four
% fields is refused naming it.  The pulse shapes: each type's
% formula sampled from t = 0 at ts = 1/fs (fs = 200 MHz, 40 samples a cycle; 5 MHz,
% three cycles, the T-cubed pulse with B = 3 / pulse width) and given as a sampled
% pulse gives fluxchannels' and glidesum's traces of the analytic pulse to 1 % of
% the peak (1e-3 for the T-cubed pulse; the samples moved by one, 0.2 of a cycle,
% differ by 30 %), and echosum's to 5 % (4 % for the tone burst, whose derivative
% jumps at its ends: echosum differences a sampled pulse and samples the analytic
% one's derivative); A0 scales each side's traces.  clip_threshold: the echo
% plug-ins give the same traces with 0 and 0.5, the others do not, and a negative
% value acts as 10^(value/10); 1 and 2 are refused by all.  The argument forms:
% without an output each plug-in is refused with the message quoted; echoduet
% takes exactly 10 arguments, glideduet 10 or 11, dec_factor before fs_sim
% (dec_factor 2 with fs_sim 8 fs keeps every other row of dec_factor 1 with fs_sim
% 8 fs, which differs from the default fs_sim's).  The rows of the output and
% start: readme_rows.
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
  message = readme_refusal('echosum', {el, el, sc, m, 100e6, 6, 1, hann, hann});
  printf(' a Hanning pulse without B: "%s"\n', message);
  readme_holds('without `B` a Hanning pulse ends with ''Excitation function field "B" is missing.''', ...
               strcmp(message, 'echosum: Excitation function field "B" is missing.'), message);
  fs = 100e6;
  samples = sin(2 * pi * 5e6 * (0:59) / fs) .* hanning(60)';
  complete = struct('signal', samples, 'ts', 1 / fs, 'w', 60 / fs, 'clip_threshold', 0);
  for field = fieldnames(complete)'
    for name = {'echosum', 'glidesum'}
      partial = rmfield(complete, field{1});
      message = readme_refusal(name{1}, {el, el, sc, m, fs, 6, 1, partial, partial});
      if strcmp(field{1}, 'signal')
        % Without "signal" the structure is read as an analytic pulse.
        ok = ~isempty(strfind(message, 'field "type" is missing'));
      else
        ok = strcmp(message, sprintf('%s: Excitation function field "%s" is missing.', name{1}, field{1}));
      end
      readme_holds('needs `signal`, `ts`, `w` and `clip_threshold`', ok, sprintf('%s without %s: %s', name{1}, field{1}, message));
    end
  end
  sampled = struct('signal', samples, 'ts', 1 / fs, 'w', 60 / fs, 'clip_threshold', 0);
  both = sampled;
  both.type = 1; both.A0 = 7; both.f0 = 2e6; both.pulse_width = 2e-6; both.B = 0;
  for name = {'echosum', 'fluxchannels'}
    a = feval(name{1}, el, el, sc, m, fs, 6, 1, sampled, sampled);
    b = feval(name{1}, el, el, sc, m, fs, 6, 1, both, both);
    printf(' %s: a sampled pulse with and without the analytic fields of another: equal %d\n', name{1}, isequal(a, b));
    readme_holds('a structure with a `signal` field is read as one and needs `signal`, `ts`, `w` and `clip_threshold`, the analytic fields ignored when present', ...
                 isequal(a, b) && any(a(:)), name{1});
  end

  printf('Pulse shapes, A0 and clip_threshold:\n');
  fs = 200e6; f0 = 5e6; pw = 3 / f0;
  t = (0:round(pw * fs) - 1) / fs;
  shapes = {1, sin(2 * pi * f0 * t), 0; 2, (1 - cos(2 * pi * t / pw)) .* sin(2 * pi * f0 * t), 0; ...
            3, t .^ 3 .* exp(-3 / pw * t) .* sin(2 * pi * f0 * t), 3 / pw};
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  for k = 1:rows(shapes)
    analytic = struct('type', shapes{k, 1}, 'A0', 1, 'f0', f0, 'pulse_width', pw, 'B', shapes{k, 3});
    sampled = struct('signal', shapes{k, 2}, 'ts', 1 / fs, 'w', pw, 'clip_threshold', 0);
    moved = sampled;
    moved.signal = [0, shapes{k, 2}(1:end - 1)];
    for name = {'fluxchannels', 'glidesum', 'echosum'}
      a = feval(name{1}, el, el, sc, m, fs, 6, 1, analytic, analytic);
      d = readme_difference(feval(name{1}, el, el, sc, m, fs, 6, 1, sampled, sampled), a);
      dm = readme_difference(feval(name{1}, el, el, sc, m, fs, 6, 1, moved, moved), a);
      bound = ifelse(strcmp(name{1}, 'echosum'), 0.05, 0.01);
      printf(' type %d, %-12s sampled against analytic %.2g of the peak (moved by a sample %.2g)\n', shapes{k, 1}, name{1}, d, dm);
      readme_holds('the pulse is A0·sin(2π·f0·t) (type 1, tone burst), A0·(1 − cos(2π·t/`pulse_width`))·sin(2π·f0·t) (2, Hanning) or A0·t³·e^(−B·t)·sin(2π·f0·t)', ...
                   d <= bound && dm > 0.2, sprintf('type %d, %s: %.2g of the peak', shapes{k, 1}, name{1}, d));
      readme_holds('`signal` holds samples of the excitation from t = 0, spaced `ts`', d <= bound && dm > 0.2, ...
                   sprintf('type %d, %s: one sample later %.2g of the peak', shapes{k, 1}, name{1}, dm));
    end
  end
  hann = struct('type', 2, 'A0', 1, 'f0', f0, 'pulse_width', pw, 'B', 0);
  for name = imaging_plugins()
    args = {el, el, sc, m, fs, 6, 1, hann, hann};
    extra = ifelse(any(strcmp(name{1}, {'echoduet', 'glideduet'})), {1}, {});
    a = feval(name{1}, args{:}, extra{:});
    tx = hann; tx.A0 = 2; rx = hann; rx.A0 = 3;
    b = feval(name{1}, el, el, sc, m, fs, 6, 1, tx, rx, extra{:});
    readme_holds('`rf` is proportional to each side''s `A0`', readme_difference(b, 6 * a) <= 1e-12, ...
                 sprintf('%s: A0 2 and 3 give 6 times the traces to %.1e', name{1}, readme_difference(b, 6 * a)));
    clip = @(c) struct('signal', shapes{2, 2}, 'ts', 1 / fs, 'w', pw, 'clip_threshold', c);
    c0 = feval(name{1}, el, el, sc, m, fs, 6, 1, clip(0), clip(0), extra{:});
    c5 = feval(name{1}, el, el, sc, m, fs, 6, 1, clip(0.5), clip(0.5), extra{:});
    db = feval(name{1}, el, el, sc, m, fs, 6, 1, clip(-3), clip(-3), extra{:});
    linear = feval(name{1}, el, el, sc, m, fs, 6, 1, clip(10 ^ -0.3), clip(10 ^ -0.3), extra{:});
    echo = strncmp(name{1}, 'echo', 4);
    printf(' %-13s clip_threshold 0.5 against 0: %.2g of the peak; -3 against 10^-0.3: equal %d\n', name{1}, ...
           readme_difference(c5, c0), isequal(db, linear));
    refused = cellfun(@(v) ~isempty(strfind(readme_refusal(name{1}, {el, el, sc, m, fs, 6, 1, clip(v), clip(v), extra{:}}), ...
                                            'Excitation function field "clip_threshold" must be less than 1')), {1, 2});
    readme_holds(ifelse(echo, 'and ignore `clip_threshold` but refuse 1 or more', ...
                        'keep the bins stronger than `clip_threshold` times the strongest (10^(`clip_threshold`/10) times when it is negative; 0 keeps all; 1 or more is refused)'), ...
                 ifelse(echo, isequal(c0, c5), readme_difference(c5, c0) > 1e-3) && isequal(db, linear) && all(refused), ...
                 sprintf('%s: 1 and 2 refused: %d %d', name{1}, refused));
  end

  printf('Argument forms:\n');
  grid = struct('coordinates', [0 0 10e-3]);
  outputs = {'floatwave', {rect, grid, m, 8, 1e6}; 'lanewave', {rect, grid, m, 8, 1e6}; ...
             'taperwave', {disc(1), grid, m, 8, 1e6, 0}; 'warmfield', {ones(4, 4, 4), m, 1e-3, 1e-3, 1e-3, 3}};
  for name = imaging_plugins()
    extra = ifelse(any(strcmp(name{1}, {'echoduet', 'glideduet'})), {1}, {});
    outputs(end + 1, :) = {name{1}, [{el, el, sc, m, fs, 6, 1, hann, hann}, extra]};
  end
  for k = 1:rows(outputs)
    message = '';
    try
      feval(outputs{k, 1}, outputs{k, 2}{:});
    catch err
      message = err.message;
    end
    want = ifelse(numel(outputs{k, 2}) > 7, 'This function requires one or two output parameters.', ...
                  'This function requires exactly one output parameter.');
    printf(' %s without an output: "%s"\n', outputs{k, 1}, message);
    readme_holds('Every plug-in must have its output assigned: without it a call ends with "This function requires one or two output parameters." ("exactly one output parameter." for the CW plug-ins and `warmfield`)', ...
                 strcmp(message, [outputs{k, 1} ': ' want]), message);
  end
  args = {el, el, sc, m, fs, 6, 1, hann, hann};
  counts = {readme_refusal('echoduet', args), readme_refusal('echoduet', [args, {1, 4 * fs}]), readme_refusal('glideduet', args)};
  full = glideduet(args{:}, 1, 8 * fs);
  decimated = glideduet(args{:}, 2, 8 * fs);
  printf(' echoduet with 9 and 11 arguments: "%s", "%s"; glideduet with 9: "%s"\n', counts{:});
  readme_holds('`echoduet` exactly one more, `dec_factor`, and `glideduet` `..., rx_pulse, dec_factor[, fs_sim]`', ...
               all(cellfun(@(x) ~isempty(strfind(x, 'requires 10')), counts(1:2))) && ...
               ~isempty(strfind(counts{3}, 'requires 10 or 11')) && ...
               readme_difference(decimated, full(1:2:end)) <= 1e-12 && ~isequal(full, glideduet(args{:}, 1)), ...
               'echoduet 10 arguments only; glideduet dec_factor 2 with fs_sim 8 fs keeps every other row of dec_factor 1');
end

function r = ifelse(c, a, b)
  if c, r = a; else, r = b; end
end

% Calls name with args, returning its first output, the text of the warning it
% gave (empty for none) and what it printed.
function [out, warned, printed] = call_capturing(name, args)
  lastwarn('');
  printed = evalc('out = feval(name, args{:});');
  warned = strtrim(lastwarn());
end
