function [a, b] = readme_aligned(x, x0, y, y0)
% README_ALIGNED  Two imaging traces x and y, whose first samples have the sample
% numbers x0 and y0 (the plug-ins' second output), as columns on one time axis
% (zero where a trace has no sample).
  first = min(x0, y0);
  n = max(x0 + numel(x), y0 + numel(y)) - first;
  a = zeros(n, 1);
  b = zeros(n, 1);
  a(x0 - first + (1:numel(x))) = x(:);
  b(y0 - first + (1:numel(y))) = y(:);
end
