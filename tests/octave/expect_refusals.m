function expect_refusals(f, base, cases)
% EXPECT_REFUSALS  For each row k of cases, the call f(base{:}) with argument
% cases{k, 1} changed ends with message cases{k, 4}: replaced by cases{k, 3} when
% cases{k, 2} is '', otherwise with the field cases{k, 2} of its last structure
% element set to cases{k, 3}.
  for k = 1:rows(cases)
    args = base;
    if isempty(cases{k, 2})
      args{cases{k, 1}} = cases{k, 3};
    else
      args{cases{k, 1}}(end).(cases{k, 2}) = cases{k, 3};
    end
    try
      expect_error(@() take(f, args), cases{k, 4});
    catch err
      error('%s, case %d: %s', func2str(f), k, err.message);
    end
  end
end

function take(f, args)
  x = f(args{:}); %#ok<NASGU>
end
