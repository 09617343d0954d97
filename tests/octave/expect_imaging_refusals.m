function expect_imaging_refusals(base, cases)
% EXPECT_IMAGING_REFUSALS  In each of the seven imaging plug-ins, the call with the
% nine imaging arguments base (and dec_factor 1 where the plug-in takes it) in which
% argument cases{k, 1} is replaced by cases{k, 2} ends with message cases{k, 3}.
  [plugins, pairwise] = imaging_plugins();
  for p = 1:numel(plugins)
    f = str2func(plugins{p});
    for k = 1:rows(cases)
      args = plugin_arguments(base, pairwise(p));
      args{cases{k, 1}} = cases{k, 2};
      try
        expect_error(@() take(f, args), cases{k, 3});
      catch err
        error('%s, case %d: %s', plugins{p}, k, err.message);
      end
    end
  end
end

function take(f, args)
  x = f(args{:}); %#ok<NASGU>
end
