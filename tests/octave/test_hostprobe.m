function test_hostprobe()
% An allocation failure escaping a plug-in ends the call with an error, as in the
% project's own host, and leaves Octave running.
  failed = false;
  try
    hostprobe('bad_alloc');
  catch
    failed = true;
  end
  assert(failed);
end
