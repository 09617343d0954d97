function [lo, hi, at_lo, at_hi] = readme_sweep(f, n)
% README_SWEEP  Smallest and largest value of f over offsets u in [0, 1) (fractions
% of a sample): f takes a vector of offsets and returns one value per offset.  It
% is evaluated at n offsets 1/n apart, and around the smallest and the largest of
% them twice more on 16 offsets spanning the neighbouring ones, so that a narrow
% extreme between two of the n offsets is found too.  at_lo, at_hi: the offsets.
  u = (0:n - 1) / n;
  v = f(u);
  [lo, at_lo] = refine(f, u, v, n, @min);
  [hi, at_hi] = refine(f, u, v, n, @max);
end

function [best, at] = refine(f, u, v, n, pick)
  [best, k] = pick(v);
  at = u(k);
  step = 1 / n;
  for round = 1:2
    w = mod(at + linspace(-step, step, 16), 1);
    x = f(w);
    [b, j] = pick(x);
    if pick([b best]) == b
      best = b;
      at = w(j);
    end
    step = step / 8;
  end
end
