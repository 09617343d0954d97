function readme_large_fs()
% README_LARGE_FS  The seven imaging plug-ins at fs = 1e15 Hz: a 1 x 2 mm rectangle
% transmitting and receiving, one scatterer 5 mm in front of it (3.2 us away, past
% sample 2^31 - 1 at that fs), 5 MHz three-cycle Hanning pulse (6e8 samples at
% that fs, which the plug-ins scan only after the size checks).  Then
% glidechannels at fs = 100 MHz with fs_sim = 1e16 Hz, where an element's response
% window (0.68 us) is 6.8e9 samples long at fs_sim.  Each call's time is printed.
% Holds the README to: every call is refused with the message it quotes, and the
% times it names.
  el = readme_element('rect', [1e-3 2e-3]);
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 3 / 5e6, 'B', 0);
  c = 1540; last = 2 ^ 31 - 1;
  m = readme_medium(c, 1000);
  printf('fs = 1e15 Hz: sample 2^31 - 1 at %.2f us; scatterer 5 mm deep, %.2f us away:\n', ...
         1e6 * last / 1e15, 1e6 * 5e-3 / c);
  readme_check('(at `fs` = 1e15 Hz that is {2.15} µs', 1e6 * last / 1e15);
  for name = {'echoduet', 'echochannels', 'echosum', 'glideduet', 'glidechannels', 'glidesum', 'fluxchannels'}
    args = {el, el, sc, m, 1e15, 6, 1, exc, exc};
    if any(strcmp(name{1}, {'echoduet', 'glideduet'}))
      args{end + 1} = 1;
    end
    attempt(name{1}, args);
  end
  response = (norm([0.5e-3 1e-3 5e-3]) - 5e-3) / c + exc.pulse_width;
  printf('fs = 100 MHz, fs_sim = 1e16 Hz: 2^31 - 1 samples last %.2f us; element response %.2f us:\n', ...
         1e6 * last / 1e16, 1e6 * response);
  readme_check('({0.21} µs at 1e16 Hz)', 1e6 * last / 1e16);
  attempt('glidechannels', {el, el, sc, m, 100e6, 6, 1, exc, exc, 1e16});
end

function attempt(name, args)
  t = tic;
  try
    rf = feval(name, args{:}); %#ok<NASGU>
    printf(' %s computes (%.2f s)\n', name, toc(t));
    message = '';
  catch err
    message = strtrim(err.message);
    printf(' %s refuses (%.2f s): "%s"\n', name, toc(t), message);
  end
  quoted = 'An element response window lies outside the 32-bit sample range; check the time delays and fs.';
  readme_holds(['is refused with "' quoted '"'], strcmp(message, [name ': ' quoted]), ...
               sprintf('%s refuses with it', name));
end
