function args = plugin_arguments(base, pairwise)
% PLUGIN_ARGUMENTS  The nine imaging arguments base, with dec_factor 1 appended for a
% pairwise plug-in (pairwise true), which takes it as argument 10.
  args = base;
  if pairwise
    args{end + 1} = 1;
  end
end
