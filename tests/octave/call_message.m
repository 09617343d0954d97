function message = call_message(f)
% CALL_MESSAGE  The message with which f() ends, '' when it returns.
  message = '';
  try
    f();
  catch e
    message = e.message;
  end
end
