function readme_holds(phrase, ok, detail, source)
% README_HOLDS  Records whether a statement of a text of the project holds: PHRASE
% is a literal piece of the text (README.md unless SOURCE names another file of the
% project, relative to its folder, whose comments then read as prose; any run of
% white space matches any other), OK whether what it says was measured, DETAIL what
% was.  Prints one line; a phrase the text no longer contains or a statement that
% does not hold is recorded as failed (readme_failures), so the section's run is
% reported as failed.
  if nargin < 3, detail = ''; end
  if nargin < 4, source = 'README.md'; end
  found = ~isempty(strfind(readme_text(source), normalise(phrase)));
  if ~found
    ok = false;
    detail = sprintf('%s; %s no longer says this', detail, source);
  end
  if ok
    printf('  holds: "%s" (%s)\n', normalise(phrase), detail);
  else
    printf('  FAILS: "%s" (%s)\n', normalise(phrase), detail);
    readme_failures('add', sprintf('"%s" (%s)', normalise(phrase), detail));
  end
end

function t = readme_text(source)
  persistent texts
  if isempty(texts), texts = containers.Map(); end
  if ~isKey(texts, source)
    root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
    text = fileread(fullfile(root, source));
    if numel(source) > 2 && strcmp(source(end - 1:end), '.m')
      % A script's comments read as prose: the comment signs at the line starts go.
      text = regexprep(text, '(^|\n)[ \t]*%+', '$1');
    end
    texts(source) = normalise(text);
  end
  t = texts(source);
end

function t = normalise(t)
  t = strtrim(regexprep(t, '\s+', ' '));
end
