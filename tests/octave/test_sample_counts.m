function test_sample_counts()
% Counts of samples taken from a duration, in Octave's own classes: a sampled
% pulse of n samples reads n samples whether its w is n * ts, n / fs or
% n * single(ts) (a single value, as Octave makes that product); a ts given in
% single is taken within single's precision; refusals show the two numbers
% they compare as different.
  [el, sc, m] = one_rect_setup();
  [names, pairwise] = imaging_plugins();

  % The reported case: 13 * (1/20e6) * 20e6 = 12.999999999999998 read 12
  % samples and moved the echo by 5.7 % of its peak.
  fs = 20e6;
  ts = 1 / fs;
  assert(13 * ts * fs < 13);
  x = sin(2 * pi * 5e6 * (0:12) / fs);
  want = echosum(el, el, sc, m, fs, 4, 1, sampled(x, 1 / fs, 13 / fs), sampled(x, 1 / fs, 13 / fs));
  for w = {13 * ts, 13 * (1 / fs)}
    got = echosum(el, el, sc, m, fs, 4, 1, sampled(x, ts, w{1}), sampled(x, ts, w{1}));
    assert(isequal(got, want), 'w = %.17g answers differently from 13/fs', w{1});
  end
  % The 13th sample counts: raising it moves the echo by far more than rounding.
  y = x;
  y(end) = y(end) + 1;
  moved = echosum(el, el, sc, m, fs, 4, 1, sampled(y, ts, 13 * ts), sampled(y, ts, 13 * ts));
  assert(max(abs(moved(:) - want(:))) > 0.01 * max(abs(want(:))));

  % Every spelling of n samples, and a single ts with the single w it makes,
  % answer alike in every plug-in that reads the samples at 1/fs.
  %
  % The nearfield plug-ins end each pulse at the sample n fs_sim / fs after its
  % arrival however w or pulse_width is spelled (29 * (1 / 20e6) dropped that
  % sample and moved glidesum by 34 % of its peak for a tone burst): with the
  % scatterer on the face's axis, where the plane wave ends there, and beside
  % the face, a tone burst answers bit for bit alike; a sampled signal within
  % 1e-11 of the peak for w = n * (1 / fs) (the signal taken at w, 2 ulps away,
  % see test_sample_counts.cpp for the bound) and 1e-5 for ts and w in single.
  places = {sc, struct('x', 1.7e-3, 'y', 0.3e-3, 'z', 4e-3, 'amplitude', 1)};
  tone = @(w) struct('type', 1, 'A0', 1, 'f0', 5.3e6, 'pulse_width', w, 'B', 0);
  tcubed = @(w) struct('type', 3, 'A0', 1, 'f0', 5e6, 'pulse_width', w, 'B', 3e6);
  pairs = 0;
  below = 0;
  short = 0;
  for fs = [20e6 27.3e6 50e6 77.7e6 100e6]
    for n = 5:7:40
      x = sin(2 * pi * 5e6 * (0:n - 1) / fs);
      single_ts = single(1 / fs);
      below = below + (n * (1 / fs) * fs < n) + (double(n * single_ts) * fs < n);
      short = short + (n * (1 / fs) * 4 * fs < 4 * n) + (double(n * single_ts) * 4 * fs < 4 * n);
      for p = 1:3
        f = str2func(names{p});
        args = @(e) plugin_arguments({el, el, sc, m, fs, 4, 1, e, e}, pairwise(p));
        base = args(sampled(x, 1 / fs, n / fs));
        want = f(base{:});
        for e = {sampled(x, 1 / fs, n * (1 / fs)), sampled(x, single_ts, n * single_ts)}
          a = args(e{1});
          assert(isequal(f(a{:}), want), '%s: fs %g, n %d, w %s answers differently', names{p}, fs, n, ...
                 class(e{1}.w));
        end
        % An analytic pulse's last instant is its width however spelled (a tone
        % burst's and a T-cubed pulse's derivative do not vanish there, so an
        % instant on the wrong side of it moved the echo by up to 10 times its
        % peak): the traces differ only as the widths' values do, within the
        % bounds of the sampled signals above.
        for pulse = {tone, tcubed}
          a = args(pulse{1}(n / fs));
          want = f(a{:});
          peak = max(abs(want(:)));
          assert(peak > 0);
          for w = {n * (1 / fs), 1e-11; n * single_ts, 1e-5}'
            a = args(pulse{1}(w{1}));
            got = f(a{:});
            assert(isequal(size(got), size(want)) && max(abs(got(:) - want(:))) <= w{2} * peak, ...
                   '%s: fs %g, n %d, type %d pulse of %s width answers differently', names{p}, fs, n, ...
                   a{8}.type, class(w{1}));
          end
        end
      end
      for p = 4:7
        f = str2func(names{p});
        for s = places
          args = @(e) plugin_arguments({el, el, s{1}, m, fs, 4, 1, e, e}, pairwise(p));
          a = args(tone(n / fs));
          want = f(a{:});
          assert(max(abs(want(:))) > 0);
          for w = {n * (1 / fs), n * single_ts}
            a = args(tone(w{1}));
            assert(isequal(f(a{:}), want), '%s: fs %g, n %d, tone burst of %s width answers differently', ...
                   names{p}, fs, n, class(w{1}));
          end
          a = args(sampled(x, 1 / fs, n / fs));
          want = f(a{:});
          peak = max(abs(want(:)));
          assert(peak > 0);
          spellings = {sampled(x, 1 / fs, n * (1 / fs)), 1e-11; sampled(x, single_ts, n * single_ts), 1e-5};
          for k = 1:2
            a = args(spellings{k, 1});
            assert(max(abs(f(a{:})(:) - want(:))) <= spellings{k, 2} * peak, ...
                   '%s: fs %g, n %d, w %s answers differently', names{p}, fs, n, class(spellings{k, 1}.w));
          end
        end
      end
      pairs = pairs + 1;
    end
  end
  assert(pairs == 30);
  assert(below > 5, 'the table reaches no quotient below its integer');
  assert(short > 5, 'the table reaches no duration below n samples at fs_sim');

  % A 30-sample signal with w = 30/fs and ts = single(1/fs): the samples span
  % 30 single(1/fs), 6.1e-9 short of w, within single's precision; the
  % nearfield plug-ins build the spectrum with that ts, which moves their traces
  % by a few 1e-7 of the peak (see test_sample_counts.cpp for the bound).
  fs = 50e6;
  x = sin(2 * pi * 5e6 * (0:29) / fs);
  for p = 4:7
    f = str2func(names{p});
    a = plugin_arguments({el, el, sc, m, fs, 4, 1, sampled(x, single(1 / fs), 30 / fs), ...
                          sampled(x, single(1 / fs), 30 / fs)}, pairwise(p));
    got = f(a{:});
    a = plugin_arguments({el, el, sc, m, fs, 4, 1, sampled(x, 1 / fs, 30 / fs), sampled(x, 1 / fs, 30 / fs)}, ...
                         pairwise(p));
    want = f(a{:});
    assert(max(abs(got(:) - want(:))) <= 1e-5 * max(abs(want(:))), '%s: a single ts answers differently', names{p});
  end

  % Refusals: the numbers with the digits that tell them apart, and the
  % relative difference where six digits would show them equal.
  ts_head = ['Excitation function field "ts" must equal 1/fs: this plug-in takes the signal''s samples as ', ...
             'spaced 1/fs '];
  w_head = 'Excitation function field "w" must not exceed the signal''s length, 30 samples at ts = 2e-08 s ';
  cases = {
    1, sampled(x, 2.0000001e-08, 30 / fs), ...
       [ts_head, '(ts = 2.0000001e-08 s, 1/fs = 2e-08 s; relative difference 5e-08).'];
    3, sampled(x, single(2.00002e-08), 30 / fs), [ts_head, '(ts = 2.00002e-08 s, 1/fs = 2e-08 s).'];
    7, sampled(x, 1 / fs, 30 / fs * (1 + 1e-8)), ...
       [w_head, '(6e-07 s): beyond it the signal would repeat (w = 6.0000001e-07 s; relative difference 1e-08).'];
    6, sampled(x, single(1 / fs), single(30 / fs * (1 + 3e-7))), ...
       [w_head, '(6e-07 s): beyond it the signal would repeat (w = 6.000002e-07 s; relative difference 3.3e-07).'];
  };
  for k = 1:rows(cases)
    p = cases{k, 1};
    f = str2func(names{p});
    a = plugin_arguments({el, el, sc, m, fs, 4, 1, cases{k, 2}, cases{k, 2}}, pairwise(p));
    expect_error(@() take(f, a), cases{k, 3});
  end
end

function s = sampled(signal, ts, w)
  s = struct('signal', signal, 'ts', ts, 'w', w, 'clip_threshold', 0);
end

function take(f, args)
  x = f(args{:}); %#ok<NASGU>
end
