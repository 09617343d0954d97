function test_oversized_run()
% A run whose transforms need more memory than the process may have ends with the
% plug-in's "Out of memory." and Octave goes on (Octave's FFTW asserts, ending the
% session, when its own allocation fails).  The run is made in a child Octave
% under an address-space limit (ulimit -v).  With the far receive element 1.5 km
% away, echosum and glidesum hold about 2.1 GB of address space beyond Octave's
% own for traces, output and padded segments when they ask for 4 GiB of work
% memory for their first transform of 2^26 points.  The limit gives the child
% 3.5 GiB (3.76 GB) more than this session holds after the same plug-ins have run
% once on a small pair (Octave itself starts in about 0.2 GB): some 1.6 GB more
% than the run needs to reach its first transform, and some 2.5 GB less than the
% work memory of that transform, whatever Octave's own size.
  for plugin = {'echosum', 'glidesum'}
    rf = far_receive_pair(plugin{1}, 1e-3);
    assert(any(rf(:) ~= 0), '%s: the small run gave no echo', plugin{1});
  end
  status = fileread('/proc/self/status');
  held_kb = str2double(regexp(status, 'VmPeak:\s*(\d+)', 'tokens', 'once'){1});
  limit_kb = held_kb + 3.5 * 2^20;

  body = ['for p = {''echosum'', ''glidesum''}, ', ...
          'expect_error(@() far_receive_pair(p{1}, 1500), ''Out of memory.''); ', ...
          'printf(''%s: refused\n'', p{1}); end; ', ...
          'rf = far_receive_pair(''echosum'', 1e-3); assert(any(rf(:) ~= 0)); ', ...
          'printf(''still running\n'');'];
  [code, out] = child_octave(body, 600, sprintf('ulimit -v %d && ', limit_kb));
  assert(code == 0, 'the child Octave (limit %d KiB) ended with status %d:\n%s', limit_kb, code, out);
  for line = {'echosum: refused', 'glidesum: refused', 'still running'}
    assert(~isempty(strfind(out, line{1})), 'missing "%s" in the output of the child:\n%s', line{1}, out);
  end
end
