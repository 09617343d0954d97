function readme_sampling_rules()
% README_SAMPLING_RULES  What "Calling the plug-ins" says of decimated rows, of a
% sampled pulse's ts and of durations counted in samples.
% - dec_factor: echoduet and glideduet, a 1 x 2 mm and a 1 x 0.5 mm rectangle a
%   side (4 mm apart), scatterers at 5 and 7 mm, a 5 MHz Hanning pulse of 0.6 us,
%   fs = 100 MHz, time delays of both signs (so the start index is below 0 and not
%   a multiple of dec_factor): at dec_factor 2 to 5 every row equals the
%   dec_factor 1 trace at its time to 1e-12 of the peak (rounding: the two sum the
%   same products in another order).
% - ts: a single ts = single(1/fs) at 50 MHz is taken by echosum as 1/fs (its
%   traces those of the double ts to 1e-6 of the peak: single precision moves
%   nothing but ts itself), a ts (1 + 1.1e-9)/fs is refused and (1 + 0.9e-9)/fs
%   taken (a relative 1e-9 at the stated digit).
% - durations: w = n/fs, n*ts and n*(1/fs) of a sampled pulse and pulse_width =
%   n/fs and n*(1/fs) of a tone burst give traces of the same rows, equal to 1e-12
%   of the peak (the pulse is taken at its own width at its last instant, and the
%   spellings of the width differ by an ulp or two), in echosum, glidesum and
%   fluxchannels, for n = 7 to 40 at 20, 30 and 50 MHz (the products
%   n*(1/fs) fall a rounding below n/fs for many of these), with the scatterer
%   over the element's face.
  m = readme_medium(1540, 1000);
  printf('Decimated rows against the dec_factor 1 trace:\n');
  tx = readme_element('rect', [1e-3 2e-3]);
  tx(2) = readme_element('rect', [1e-3 0.5e-3]);
  tx(2).center = [4e-3 0 0];
  tx(1).time_delay = -4.137e-6; tx(2).time_delay = 0.05e-6;
  rx = tx;
  rx(1).time_delay = 0.021e-6; rx(2).time_delay = -3.093e-6;
  sc = struct('x', {0, 2e-3}, 'y', 0, 'z', {5e-3, 7e-3}, 'amplitude', 1);
  pulse = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 0.6e-6, 'B', 0);
  fs = 100e6;
  for name = {'echoduet', 'glideduet'}
    [full, start1] = feval(name{1}, tx, rx, sc, m, fs, 6, 1, pulse, pulse, 1);
    peak = max(abs(full(:)));
    worst = 0;
    for dec = 2:5
      [rf, start] = feval(name{1}, tx, rx, sc, m, fs, 6, 1, pulse, pulse, dec);
      % Row q holds sample (q - 1 + start) * dec; row r of the full trace sample
      % r - 1 + start1.
      r = ((0:rows(rf) - 1)' + start) * dec - start1 + 1;
      inside = r >= 1 & r <= rows(full);
      a = reshape(rf(inside, :), [], 1);
      b = reshape(full(r(inside), :), [], 1);
      worst = max(worst, max(abs(a - b)) / peak);
      % Rows past the full trace hold nothing.
      worst = max(worst, max([0; abs(reshape(rf(~inside, :), [], 1))]) / peak);
    end
    printf(' %s (start %d at dec_factor 1): largest difference %.2g of the peak\n', name{1}, start1, worst);
    readme_holds('row q equals the `dec_factor` 1 trace at row q''s time, to rounding', ...
                 worst <= 1e-12 && start1 < 0, sprintf('%s: %.2g of the peak', name{1}, worst));
  end

  printf('A sampled pulse''s ts:\n');
  el = readme_element('rect', [1e-3 0.5e-3]);
  one = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  fs = 50e6;
  samples = sin(2 * pi * 5e6 * (0:29) / fs);
  sampled = @(ts) struct('signal', samples, 'ts', ts, 'w', 30 / fs, 'clip_threshold', 0);
  reference = echosum(el, el, one, m, fs, 6, 1, sampled(1 / fs), sampled(1 / fs));
  single_ts = echosum(el, el, one, m, fs, 6, 1, sampled(single(1 / fs)), sampled(single(1 / fs)));
  close_ts = echosum(el, el, one, m, fs, 6, 1, sampled((1 + 0.9e-9) / fs), sampled((1 + 0.9e-9) / fs));
  refused = readme_refusal('echosum', {el, el, one, m, fs, 6, 1, sampled((1 + 1.1e-9) / fs), sampled((1 + 1.1e-9) / fs)});
  moved = max(abs(single_ts(:) - reference(:))) / max(abs(reference(:)));
  printf(' single ts: %.2g of the peak from the double one; 1.1e-9 off: "%s"\n', moved, refused);
  readme_holds('with `ts` = 1/`fs` within a relative 1e-9 (or within single precision for a single `ts`)', ...
               moved <= 1e-6 && any(close_ts(:)) && ~isempty(strfind(refused, 'must equal 1/fs')), ...
               sprintf('single: %.2g of the peak; 0.9e-9 off taken, 1.1e-9 off refused: %d', moved, ~isempty(refused)));

  printf('Durations counted in samples:\n');
  over = struct('x', 0.2e-3, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  differing = {};
  tried = 0;
  for fs = [20e6 30e6 50e6]
    for n = 7:40
      ts = 1 / fs;
      x = sin(2 * pi * 5e6 * (0:n - 1) * ts);
      spell = {n / fs, n * ts, n * (1 / fs)};
      for name = {'echosum', 'glidesum', 'fluxchannels'}
        out = cell(1, 3);
        for k = 1:3
          p = struct('signal', x, 'ts', ts, 'w', spell{k}, 'clip_threshold', 0);
          out{k} = feval(name{1}, el, el, over, m, fs, 6, 1, p, p);
        end
        burst = cell(1, 2);
        for k = 1:2
          p = struct('type', 1, 'A0', 1, 'f0', 5e6, 'pulse_width', spell{2 * k - 1}, 'B', 0);
          burst{k} = feval(name{1}, el, el, over, m, fs, 6, 1, p, p);
        end
        tried = tried + 1;
        if ~(alike(out{1}, out{2}) && alike(out{1}, out{3}) && alike(burst{1}, burst{2}))
          differing{end + 1} = sprintf('%s n = %d at %g MHz', name{1}, n, fs / 1e6);
        end
      end
    end
  end
  printf(' %d of %d (plug-in, fs, n) differ%s\n', numel(differing), tried, ...
         sprintf(' %s;', differing{1:min(end, 5)}));
  readme_holds('counts as n samples', isempty(differing), sprintf('%d of %d differ', numel(differing), tried));
end

% Whether two traces have the same size and values to 1e-12 of the first's peak.
function ok = alike(a, b)
  ok = isequal(size(a), size(b)) && max(abs(a(:) - b(:))) <= 1e-12 * max(abs(a(:)));
end
