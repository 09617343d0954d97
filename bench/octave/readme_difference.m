function d = readme_difference(a, b)
% README_DIFFERENCE  The largest difference of trace array a from b over the peak of
% b, the shorter padded with zeros (an output's rows follow its echoes' windows).
  n = max(rows(a), rows(b));
  a = postpad(a, n);
  b = postpad(b, n);
  d = max(abs(a(:) - b(:))) / max(abs(b(:)));
end
