function test_fft_convolve()
% fft_convolve through Octave's own fft, ifft and the toolbox specfold: for every
% imaging plug-in's length rule, the added samples equal a direct linear
% convolution of the segments (and the two-way pulse); with dec_factor > 1 every
% row takes that convolution's full-rate derivative difference at its own time.
  rand('seed', 7);
  cases = {
    % plugin,         a,  b, Lp, dec, N rule (x = last index)
    'echoduet',       5,  7,  4,  1;
    'echoduet',       6,  3,  5,  3;
    'echochannels',   5,  7,  4,  1;
    'echochannels',   1,  1,  1,  1;   % x = N: the last sample lies past the result
    'echochannels',   3,  2,  4,  1;   % a + b + Lp - 1 = 8: N = 8
    'echosum',        4,  4,  3,  1;   % a + b = 8: N = 16
    'echosum',        1,  1,  2,  1;
    'glideduet',      9,  4,  1,  2;
    'glideduet',      1,  1,  1,  1;
    'glidechannels',  1,  1,  1,  1;   % N = 4, 3 samples
    'glidesum',      13, 20,  1,  1;
    'fluxchannels',   8,  8,  1,  1;
  };
  for k = 1:rows(cases)
    [name, a, b, Lp, dec] = cases{k, :};
    u = rand(a, 1) - 0.5;
    v = rand(b, 1) - 0.5;
    pulse = rand(Lp, 1) - 0.5;
    impulse = any(strcmp(name, {'echoduet', 'echochannels', 'echosum'}));
    if impulse
      full = conv(conv(u, v), pulse);
    else
      full = conv(u, v);
    end
    switch name
      case {'echoduet', 'echochannels'}
        x = a + b + Lp - 1;
      otherwise
        x = a + b;
    end
    switch name
      case 'echochannels'
        N = 2 ^ ceil(log2(max(x, 1)));
      otherwise
        N = 2 ^ (floor(log2(x)) + 1);
    end
    want = kept_rows(full, x, 0, dec, floor((x + (dec > 1)) / dec) + 1, [0 0]);
    [got, n] = convolve_probe(name, u, v, pulse, dec);
    assert(n == N, '%s: transform length %d, expected %d', name, n, N);
    assert(isequal(size(got), size(want)), '%s: number of samples', name);
    assert(got, want, 1e-12 * max(abs(full)) + 1e-300);
  end

  % Decimation takes the differences at the rows' own times: row r stands for
  % sample r * dec and result sample k for sample first + k, so row r holds the
  % difference around c(r * dec - first) (0-based); a first not a multiple of dec
  % selects other samples than c(0), c(dec), ..., and a negative first cuts the
  % rows before 0.  The full-rate trace starts at row 0's time and ends at the
  % time of the middle row: its one-sided ends fall on rows.
  cases = {
    % plugin,      a,  b, Lp, dec, first
    'echoduet',    6,  5,  4,   2,     7;
    'echoduet',    9,  4,  3,   4,    -5;
    'glideduet',  11,  7,  1,   3,    10;
    'glideduet',   8,  8,  1,   4,    -6;
  };
  for k = 1:rows(cases)
    [name, a, b, Lp, dec, first] = cases{k, :};
    u = rand(a, 1) - 0.5;
    v = rand(b, 1) - 0.5;
    pulse = rand(Lp, 1) - 0.5;
    if strcmp(name, 'echoduet')
      full = conv(conv(u, v), pulse);
      x = a + b + Lp - 1;
    else
      full = conv(u, v);
      x = a + b;
    end
    n = floor((first + x + 1) / dec) + 1;
    full_rate = [0, floor(n / 2) * dec + 1];
    want = kept_rows(full, x, first, dec, n, full_rate);
    got = convolve_probe(name, u, v, pulse, dec, first, full_rate);
    assert(isequal(size(got), size(want)), '%s: number of rows', name);
    assert(got, want, 1e-12 * max(abs(full)));
  end

  % Spectra that come back real (a unit impulse) give the same result.
  got = convolve_probe('glidesum', 1, [2; 3], [], 1);
  assert(got, [2; 3; 0; 0], 1e-14);
end

function w = kept_rows(full, x, first, dec, n, full_rate)
  % Rows 0 .. n - 1 (row r standing for sample t = r * dec, result sample k for
  % sample first + k, c = full read as 0 outside 0 .. x): with dec 1 row r holds
  % c(t - first); with dec > 1 the difference of the full-rate derivative at t,
  % k = t - first: c(k + 1) - c(k) at the full-rate trace's first sample
  % full_rate(1), c(k) - c(k - 1) at its last, full_rate(1) + full_rate(2) - 1
  % (ends only when it has two rows or more), (c(k + 1) - c(k - 1)) / 2 elsewhere.
  c = @(k) (k >= 0 & k <= x & k < numel(full)) .* full(min(max(k, 0), numel(full) - 1) + 1);
  t = (0:n - 1)' * dec;
  k = t - first;
  if dec == 1
    w = c(k);
    return
  end
  w = (c(k + 1) - c(k - 1)) / 2;
  if full_rate(2) >= 2
    at = t == full_rate(1);
    w(at) = c(k(at) + 1) - c(k(at));
    at = t == full_rate(1) + full_rate(2) - 1;
    w(at) = c(k(at)) - c(k(at) - 1);
  end
end
