function test_shadowed_functions()
% A caller's own fft, ifft, specfold or gradient first on the path, returning a
% sparse array or NaN: the plug-ins check every result of a function they call
% by name before reading it and end the call with a message naming the
% function; Octave goes on (it used to die reading past the sparse data).
  [el, sc, m, exc, xr] = one_rect_setup();
  nine = {el, el, sc, m, 50e6, 4, 1, xr, exc};
  before = echosum(nine{:});

  sparse_result = 'returned a sparse array where a full one was expected.';
  not_finite = 'returned values that are not finite numbers.';
  shadows = {
    'fft', 'function r = fft(varargin), y = builtin(''fft'', varargin{:}); r = sparse(numel(y), 1); end', sparse_result;
    'ifft', 'function r = ifft(varargin), y = builtin(''ifft'', varargin{:}); r = sparse(numel(y), 1); end', sparse_result;
    'specfold', 'function r = specfold(a, b), r = sparse(numel(a) + numel(b) - 1, 1); end', sparse_result;
    'gradient', 'function r = gradient(x, h), r = sparse(numel(x), 1); end', sparse_result;
    'ifft', 'function r = ifft(varargin), r = NaN(varargin{2}, 1); end', not_finite;
    'fft', 'function r = fft(varargin), r = builtin(''fft'', varargin{:}); r(end) = Inf; end', not_finite;
  };
  calls = {
    'echosum', @() echosum(nine{:});
    'echochannels', @() echochannels(nine{:});
    'echoduet', @() echoduet(nine{:}, 1);
    'glidesum', @() glidesum(nine{:});
    'glideduet', @() glideduet(nine{:}, 1);
    'fluxchannels', @() fluxchannels(nine{:});
  };
  state = warning('off', 'Octave:shadowed-function');
  restore = onCleanup(@() warning(state));
  for s = 1:rows(shadows)
    name = shadows{s, 1};
    for c = 1:rows(calls)
      if strcmp(name, 'specfold') && !strncmp(calls{c, 1}, 'echo', 4)
        continue;   % only the impulse-response plug-ins call specfold
      end
      with_shadow(name, shadows{s, 2}, ...
                  @() expect_error(@() take(calls{c, 2}), sprintf('MATLAB function "%s" %s', name, shadows{s, 3})), ...
                  sprintf('%s with a shadowing %s (%d)', calls{c, 1}, name, s));
    end
  end
  % The functions are Octave's own again and the plug-ins answer as before.
  assert(isequal(echosum(nine{:}), before));
end

% Runs check with a file name.m holding text first on the path, in a folder of
% its own that is removed afterwards whatever happens.
function with_shadow(name, text, check, what)
  folder = tempname();
  mkdir(folder);
  fid = fopen(fullfile(folder, [name '.m']), 'w');
  fputs(fid, text);
  fclose(fid);
  addpath(folder, '-begin');
  cleanup = onCleanup(@() remove_folder(folder));
  try
    check();
  catch err
    error('%s: %s', what, err.message);
  end
end

function remove_folder(folder)
  rmpath(folder);
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end

function take(f)
  x = f(); %#ok<NASGU>
end
