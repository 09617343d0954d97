function expect_imaging_refusals(base, cases)
% EXPECT_IMAGING_REFUSALS  In each of the seven imaging plug-ins, the call with the
% nine imaging arguments base (and dec_factor 1 where the plug-in takes it) in which
% argument cases{k, 1} is replaced by cases{k, 2} ends with message cases{k, 3}.
  [plugins, pairwise] = imaging_plugins();
  whole = [cases(:, 1), repmat({''}, rows(cases), 1), cases(:, 2:3)];
  for p = 1:numel(plugins)
    expect_refusals(str2func(plugins{p}), plugin_arguments(base, pairwise(p)), whole);
  end
end
