function message = readme_refusal(name, args)
% README_REFUSAL  The message with which plug-in NAME refuses the arguments ARGS
% ('' when it computes).
  message = '';
  try
    rf = feval(name, args{:}); %#ok<NASGU>
  catch err
    message = err.message;
  end
end
