function readme_large_fs()
% README_LARGE_FS  The DTshift plug-ins and fluxchannels at fs = 1e15 Hz: a 1 x 2 mm
% rectangle transmitting and receiving, one scatterer 5 mm in front of it.  The
% pulse is a 2 ns Hanning-weighted burst: every plug-in first checks each sample of
% its pulse at fs, which for a pulse of 0.6 us (6e8 samples) takes over a minute
% per call before the same refusal.
  m = readme_medium(1540, 1000);
  el = readme_element('rect', [1e-3 2e-3]);
  sc = struct('x', 0, 'y', 0, 'z', 5e-3, 'amplitude', 1);
  exc = struct('type', 2, 'A0', 1, 'f0', 5e6, 'pulse_width', 2e-9, 'B', 0);
  printf('fs = 1e15 Hz, scatterer 5 mm deep:\n');
  for name = {'glideduet', 'glidechannels', 'glidesum', 'fluxchannels'}
    args = {el, el, sc, m, 1e15, 6, 1, exc, exc};
    if strcmp(name{1}, 'glideduet')
      args{end + 1} = 1;
    end
    try
      rf = feval(name{1}, args{:}); %#ok<NASGU>
      printf(' %s computes\n', name{1});
    catch err
      printf(' %s refuses: "%s"\n', name{1}, strtrim(err.message));
    end
  end
end
