function expect_error(f, expected)
% EXPECT_ERROR  Calls f() and asserts that it ends with the message expected.
% Octave prefixes a plug-in's message with "name: " and drops a final newline;
% both are removed before comparing.
  try
    f();
  catch err
    msg = regexprep(err.message, '^[a-z]+: ', '', 'once');
    want = regexprep(expected, '\n$', '');
    if ~strcmp(msg, want)
      error('expected error "%s", got "%s"', want, msg);
    end
    return;
  end
  error('expected error "%s", but the call succeeded', expected);
end
