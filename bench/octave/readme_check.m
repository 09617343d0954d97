function readme_check(phrase, measured, relation, source)
% README_CHECK  Holds a measured figure to the figure a text of the project states.
% PHRASE is a literal piece of that text (README.md unless SOURCE names another file
% of the project, relative to its folder), with the stated figure in braces:
%   readme_check('at most {0.37} %', 100 * worst, 'at most')
% The check fails when the text no longer contains the phrase (braces removed, any
% run of white space matching any other) or when MEASURED does not meet the figure:
%   'about'     (default) within one unit of the figure's last stated digit:
%               0.37 admits 0.36 to 0.38, 6e-8 admits 5e-8 to 7e-8, 105 admits 104
%               to 106 and 250 admits 240 to 260 (a figure stated to its digits, with
%               room for the last one; a whole number states at least two);
%   'at most'   MEASURED <= figure;   'at least'   MEASURED >= figure;
%   'exactly'   MEASURED == figure.
% A failed check is printed and recorded (readme_failures); the section goes on.
  if nargin < 3 || isempty(relation), relation = 'about'; end
  if nargin < 4, source = 'README.md'; end
  left = strfind(phrase, '{');
  right = strfind(phrase, '}');
  if numel(left) ~= 1 || numel(right) ~= 1 || right < left
    error('readme_check: the phrase must hold one figure in braces: %s', phrase);
  end
  figure_text = phrase(left + 1:right - 1);
  [stated, unit] = parse_figure(figure_text);
  plain = [phrase(1:left - 1), figure_text, phrase(right + 1:end)];
  switch relation
    case 'about'
      ok = abs(measured - stated) <= unit * (1 + 1e-9);
      rule = sprintf('%s to %s', short(stated - unit), short(stated + unit));
    case 'at most'
      ok = measured <= stated;
      rule = sprintf('at most %s', figure_text);
    case 'at least'
      ok = measured >= stated;
      rule = sprintf('at least %s', figure_text);
    case 'exactly'
      ok = measured == stated;
      rule = sprintf('exactly %s', figure_text);
    otherwise
      error('readme_check: unknown relation %s', relation);
  end
  readme_holds(plain, ok, sprintf('measured %s, stated %s', short(measured), rule), source);
end

% The figure and one unit of its last stated digit: '0.37' -> 0.37, 0.01;
% '6e-8' -> 6e-8, 1e-8; '2.4e-5' -> 2.4e-5, 1e-6; '105' -> 105, 1; a minus sign
% may be U+2212 as the README writes it.
function [value, unit] = parse_figure(text)
  t = strrep(text, "\xe2\x88\x92", '-');
  value = str2double(t);
  if isnan(value)
    error('readme_check: "%s" is not a figure', text);
  end
  if isempty(regexp(t, '^[-+]?\d*\.?\d*([eE][-+]?\d+)?$', 'once'))
    error('readme_check: "%s" is not a figure', text);
  end
  mantissa = regexprep(t, '[eE].*$', '');
  exponent = 0;
  if any(t == 'e' | t == 'E')
    exponent = str2double(regexprep(t, '^.*[eE]', ''));
  end
  point = find(mantissa == '.', 1);
  if ~isempty(point)
    decimals = numel(mantissa) - point;
  else
    % A whole number states at least two digits; zeros after those are not stated
    % digits: 30 admits 29 to 31, 250 admits 240 to 260, 1000 admits 900 to 1100.
    digits = regexprep(mantissa, '^[-+]', '');
    stated = max(2, numel(regexprep(digits, '0+$', '')));
    decimals = -max(0, numel(digits) - stated);
  end
  unit = 10 ^ (exponent - decimals);
end

function s = short(x)
  s = sprintf('%.6g', x);
end
