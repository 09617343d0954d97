function test_whole_counts()
% Counts in Octave: ndiv, the number of A-lines, dec_factor, taperwave's
% apodization selector and warmfield's number of iterations.  A value that is not
% a whole number is refused naming the count in every plug-in that takes it (a
% value below the count's range keeps the range's message); whole values given as
% int32, single or complex(4, 0) answer as the double 4.
  cases = count_cases();
  for k = 1:rows(cases)
    [name, arg, value, message] = cases{k, :};
    f = str2func(name);
    args = base_arguments(name);
    want = f(args{:});
    % The class does not matter: 4.5 in single is the same number.
    expect_refusals(f, args, {arg, '', value, message; arg, '', single(value), message});
    whole = {int32(4), single(4), complex(4, 0)};
    assert(iscomplex(whole{3}));
    for v = whole
      args{arg} = v{1};
      assert(isequal(f(args{:}), want), '%s: argument %d = %s(4) answers differently', name, arg, class(v{1}));
    end
  end

  % The range's message comes first; a value inside the range that is not whole
  % is shown with the digits that tell it apart.
  selector = 'Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.';
  edge = {
    'taperwave', 6, 4.9, 'Apodization method must be a whole number, not 4.9.';
    'taperwave', 6, -0.5, 'Apodization method must be a whole number, not -0.5.';
    'taperwave', 6, 5.5, selector;
    'lanewave', 4, 0.5, 'Specified number of abscissas is less than 1.';
    'echosum', 7, 0.5, 'Number of A-lines must be greater than zero.';
    'glidesum', 7, 1e9 + 0.5, 'Number of A-lines must be a whole number, not 1000000000.5.';
    'glideduet', 10, 0.5, 'dec_factor must be a real number greater than 1.';
    'echoduet', 10, 4 + 4 * eps, 'dec_factor must be a whole number, not 4.000000000000001.';
    'warmfield', 6, 0.5, 'Number of iterations must be positive and non-zero.';
  };
  for k = 1:rows(edge)
    [name, arg, value, message] = edge{k, :};
    expect_refusals(str2func(name), base_arguments(name), {arg, '', value, message});
  end
end

function cases = count_cases()
% Every count of every plug-in that takes it: plug-in, argument, a value that is
% not whole, the refusal.
  ndiv = 'ndiv must be a whole number, not 4.5.';
  cases = {
    'floatwave', 4, 4.5, ndiv;
    'lanewave', 4, 4.5, ndiv;
    'taperwave', 4, 4.5, ndiv;
    'taperwave', 6, 1.5, 'Apodization method must be a whole number, not 1.5.';
    'warmfield', 6, 3.5, 'Number of iterations must be a whole number, not 3.5.';
  };
  [names, pairwise] = imaging_plugins();
  for p = 1:numel(names)
    cases(end + 1, :) = {names{p}, 6, 4.5, ndiv};
    cases(end + 1, :) = {names{p}, 7, 1.5, 'Number of A-lines must be a whole number, not 1.5.'};
    if pairwise(p)
      cases(end + 1, :) = {names{p}, 10, 2.5, 'dec_factor must be a whole number, not 2.5.'};
    end
  end
end

function args = base_arguments(name)
% A call of plug-in name with every count at 4: ndiv 4, four A-lines (each element
% with its own amplitude and delay per A-line), dec_factor 4, the quartic
% apodization, four relaxation sweeps.
  m = default_medium();
  switch name
    case 'warmfield'
      p = zeros(5, 5, 5);
      p(3, 3, 3) = 2e5 - 1e5i;
      args = {p, m, 1e-3, 1e-3, 1e-3, 4};
    case {'floatwave', 'lanewave', 'taperwave'}
      grid = struct('coordinates', [0.5e-3 0 4e-3; 1e-3 0.5e-3 8e-3]);
      if strcmp(name, 'taperwave')
        disc = struct('shape', 'circ', 'radius', 3e-3, 'center', [0 0 0], 'euler', [0 0 0], ...
                      'amplitude', 1, 'phase', 0);
        args = {disc, grid, m, 4, 1e6, 4};
      else
        args = {one_rect_element(), grid, m, 4, 1e6};
      end
    otherwise
      [el, sc, ~, exc, ~] = one_rect_setup();
      tx = el;  tx.amplitude = [1 0.5 -1 2];  tx.time_delay = [0 1e-7 0 2e-7];
      rx = el;  rx.amplitude = [1 1 0.5 1];   rx.time_delay = [0 0 1e-7 0];
      [names, pairwise] = imaging_plugins();
      args = {tx, rx, sc, m, 50e6, 4, 4, exc, exc};
      if pairwise(strcmp(names, name))
        args{end + 1} = 4;
      end
  end
end
