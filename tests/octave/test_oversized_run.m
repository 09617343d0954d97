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

  % The child finds its folders in the environment, so that any path works (a quote in
  % one would end a string of the child's command).
  setenv('QUARN_CHILD_PLUGINS', fileparts(which('echosum')));
  setenv('QUARN_CHILD_TOOLBOX', fileparts(which('specfold')));
  setenv('QUARN_CHILD_TESTS', fileparts(mfilename('fullpath')));
  child = ['addpath(getenv(''QUARN_CHILD_PLUGINS''), getenv(''QUARN_CHILD_TOOLBOX''), ', ...
           'getenv(''QUARN_CHILD_TESTS'')); ', ...
           'for p = {''echosum'', ''glidesum''}, ', ...
           'expect_error(@() far_receive_pair(p{1}, 1500), ''Out of memory.''); ', ...
           'printf(''%s: refused\n'', p{1}); end; ', ...
           'rf = far_receive_pair(''echosum'', 1e-3); assert(any(rf(:) ~= 0)); ', ...
           'printf(''still running\n'');'];
  cli = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  if ~exist(cli, 'file')
    cli = 'octave-cli';
  end
  command = sprintf(['ulimit -v %d && timeout -k 10 600 "%s" --no-gui --no-window-system -q ', ...
                     '--norc --no-history --eval "%s" 2>&1'], limit_kb, cli, child);
  [code, out] = system(command);
  assert(code == 0, 'the child Octave (limit %d KiB) ended with status %d:\n%s', limit_kb, code, out);
  for line = {'echosum: refused', 'glidesum: refused', 'still running'}
    assert(~isempty(strfind(out, line{1})), 'missing "%s" in the output of the child:\n%s', line{1}, out);
  end
end
