function test_glide()
% glideduet, glidechannels, glidesum and fluxchannels in Octave: one rectangle
% against a direct fnm_tsd echo (through the rect_probe test gateway), the sums
% that relate the three DTshift plug-ins, fluxchannels against finely sampled
% glidechannels, values pinned for the project's host, decimation in glideduet,
% and a few refusals.
  fs = 50e6; f0 = 5e6; pw = 0.61e-6; c = 1540; rho = 1000;
  m = default_medium();
  m.soundspeed = c; m.density = rho;
  exc = struct('type', 1, 'A0', 1, 'f0', f0, 'pulse_width', pw, 'B', 0);
  el = rect_array(0, 1, 0);

  % Direct echo: the element's fnm_tsd pressure at the scatterer, at fs,
  % convolved with itself, differentiated and scaled.
  p = [0.2e-3 0.1e-3 4.3e-3];
  sc = struct('x', p(1), 'y', p(2), 'z', p(3), 'amplitude', 0.7);
  tfar = sqrt((0.5e-3 + p(1))^2 + (0.25e-3 + p(2))^2 + p(3)^2) / c;
  ib = floor(p(3) / c * fs); ie = ceil((tfar + pw) * fs);
  h = rect_probe('fnm_tsd', [1e-3 0.5e-3], p, [f0 c rho 0], [6 1 / fs ib / fs ie / fs], [1 0], exc);
  h = h(1:ie - ib);
  v = 0.7 * conv(h, h);
  R = 2 * ceil(2 * (tfar + pw) * fs);
  col = zeros(R, 1);
  col(2 * ib + (1:numel(v))) = v;
  want = gradient(col, 1 / fs) * (1 / fs) / (2 * rho * c^2);
  [rf, s0] = glideduet(el, el, sc, m, fs, 6, 1, exc, exc, 1, 64 * fs);
  assert(size(rf), [R 1]);
  assert(s0, 0);
  assert(rf, want, 1e-4 * max(abs(want)));

  % Two elements per side, two A-lines, two scatterers.
  tx = rect_array([-1e-3 1e-3], {[1 0.5], [0.8 1]}, {[0 33e-9], [21e-9 0]});
  rx = rect_array([-0.5e-3 0.7e-3], {[1 0], [0.6 1]}, {[0 0], [10e-9 0]});
  sc2 = struct('x', {0.3e-3, -0.8e-3}, 'y', {0, 0.2e-3}, 'z', {5.1e-3, 6.3e-3}, 'amplitude', {1, 0.5});
  duet = glideduet(tx, rx, sc2, m, fs, 6, 2, exc, exc, 1);
  ch = glidechannels(tx, rx, sc2, m, fs, 6, 2, exc, exc);
  [sm, s1] = glidesum(tx, rx, sc2, m, fs, 6, 2, exc, exc);
  n = size(duet, 1);
  assert(size(duet), [n 2 2 2]);
  assert(size(ch), [n 2 2]);
  assert(size(sm), [n 2]);
  assert(s1, 0);
  tol = 1e-9 * max(abs(ch(:)));
  assert(ch, squeeze(sum(duet, 2)), tol);
  assert(sm, squeeze(sum(ch, 2)), tol);
  assert(all(ch(:, 1, 2) == 0));
  assert(glidechannels(tx, rx, sc2, m, fs, 6, 2, exc, exc, 4 * fs), ch);

  flux = fluxchannels(tx, rx, sc2, m, fs, 6, 2, exc, exc);
  fine = glidechannels(tx, rx, sc2, m, fs, 6, 2, exc, exc, 64 * fs);
  assert(size(flux), size(fine));
  assert(flux, fine, 2e-4 * max(abs(flux(:))));

  % The values the C++ tests pin for the project's host on the same calls.
  pinned = glide_pinned();
  assert(n, pinned.rows);
  assert(sum(abs(sm(:))), pinned.sum_abs, 1e-10 * pinned.sum_abs);
  [~, where] = max(abs(sm(:)));
  assert(where, pinned.where);
  assert(sm(where), pinned.peak, 1e-10 * abs(pinned.peak));
  assert(sum(abs(flux(:))), pinned.flux_sum_abs, 1e-10 * pinned.flux_sum_abs);

  % Decimation keeps in each row the dec_factor 1 trace at the row's own time,
  % also with a start index below 0 (oracle in check_decimated_rows).
  check_decimated_rows(@glideduet, m, 6, @(f) (1 / f) / (2 * rho * c^2));

  % Refusals.
  expect_error(@() glideduet(el, el, sc, m, fs, 6, 1, exc, exc, 1), ...
               'This function requires one or two output parameters.');
  expect_error(@() assign1(@() glideduet(el, el, sc, m, fs, 6, 1, exc, exc)), ...
               'This function requires 10 or 11 arguments. See the documentation for details.');
  expect_error(@() assign1(@() glidesum(el, el, sc, m, fs, 6, 1, exc, exc, 1, 2)), ...
               'This function requires 9 or 10 arguments. See the documentation for details.');
  expect_error(@() assign1(@() fluxchannels(el, el, sc, m, fs, 6, 1, exc, exc, 4 * fs)), ...
               'This function requires 9 arguments. See the documentation for details.');
  expect_error(@() assign1(@() glidechannels(el, el, sc, m, fs, 6, 1, exc, exc, 0)), ...
               'fs_sim must be a real number greater than 0.');
  expect_error(@() assign1(@() glidechannels(el, el, sc, m, fs, 6, 1, exc, exc, 'x')), ...
               'fs_sim must be a real number greater than 0.');
  expect_error(@() assign1(@() glidesum(el, el, struct('x', {}, 'y', {}, 'z', {}, 'amplitude', {}), ...
                                        m, fs, 6, 1, exc, exc)), 'At least one scatterer required.');
  expect_error(@() assign1(@() glideduet(el, rect_array(0, 0, 0), sc, m, fs, 6, 1, exc, exc, 1)), ...
               'At least one non-zero receive transducer amplitude required.');
end

function s = rect_array(x, amplitude, delay)
  if ~iscell(amplitude)
    amplitude = {amplitude}; delay = {delay};
  end
  n = numel(x);
  s = struct('shape', repmat({'rect'}, 1, n), 'width', 1e-3, 'height', 0.5e-3, ...
             'center', arrayfun(@(v) [v 0 0], x, 'UniformOutput', false), 'euler', [0 0 0], ...
             'amplitude', amplitude, 'time_delay', delay);
end

function p = glide_pinned()
  p = struct('rows', 992, 'sum_abs', 13126.895524899188, 'where', 365, 'peak', 307.04635379616263, ...
             'flux_sum_abs', 14876.171306679438);
end

function assign1(f)
  x = f(); %#ok<NASGU>
end
