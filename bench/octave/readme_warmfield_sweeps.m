function readme_warmfield_sweeps()
% README_WARMFIELD_SWEEPS  warmfield runs the number of sweeps it is given and
% takes attenuationdBcmMHz as given.  A Gaussian pressure spot (1 MPa peak, 1/e
% radius 1 mm) in the middle of a 41 x 41 x 41 grid of 0.25 mm, perfusion
% 0.5 kg/(m^3 s): the temperature rise at the centre after N and N + 1 sweeps and
% after 5000 sweeps (reference), and whether a second output is given; then T
% after 2000 sweeps with attenuationdBcmMHz doubled, and with the power-law
% exponent changed; last, T in a uniform field with conduction negligible against
% the heat source with attenuationdBcmMHz taken as given.
  m = readme_medium(1540, 1000);
  m.attenuationdBcmMHz = 0.5;
  n = 41; h = 0.25e-3;
  x = ((1:n) - (n + 1) / 2) * h;
  [X, Y, Z] = ndgrid(x, x, x);
  p = 1e6 * exp(-(X .^ 2 + Y .^ 2 + Z .^ 2) / (1e-3) ^ 2);
  centre = sub2ind([n n n], (n + 1) / 2, (n + 1) / 2, (n + 1) / 2);
  at = @(sweeps, medium) pick(warmfield(p, medium, h, h, h, sweeps), centre);
  ref = at(5000, m);
  printf('warmfield sweeps (41^3 grid, T at the centre; %.4g K after 5000 sweeps):\n', ref);
  for N = [1 3 10 30 100 1000]
    a = at(N, m);
    b = at(N + 1, m);
    printf(' N = %4d: T = %.4g K (%.3f of the 5000-sweep value), N + 1 changes it by %.1e of it\n', ...
           N, a, a / ref, abs(b - a) / a);
  end
  try
    [T, residual] = warmfield(p, m, h, h, h, 10); %#ok<ASGLU>
    printf(' a second output (a residual): given\n');
  catch err
    printf(' a second output (a residual): refused, "%s"\n', strtrim(err.message));
  end
  base = warmfield(p, m, h, h, h, 2000);
  double_att = m;
  double_att.attenuationdBcmMHz = 2 * m.attenuationdBcmMHz;
  exponent = m;
  exponent.powerlawexponent = 2;
  t2 = warmfield(p, double_att, h, h, h, 2000);
  te = warmfield(p, exponent, h, h, h, 2000);
  printf(' attenuationdBcmMHz 0.5 -> 1: T(1) / T(0.5) = %.15g to %.0e over the grid\n', ...
         t2(centre) / base(centre), max(abs(t2(:) - 2 * base(:))) / max(abs(2 * base(:))));
  printf(' powerlawexponent 1.1 -> 2: T changes by %.0e of its peak\n', max(abs(te(:) - base(:))) / max(base(:)));
  % With conduction negligible, T inside a uniform field is the heat source over
  % perfusion times the blood's specific heat.
  still = m;
  still.thermalconductivity = 1e-9;
  T = warmfield(1e6 * ones(5, 5, 5), still, h, h, h, 100);
  printf([' uniform 1 MPa, thermalconductivity 1e-9: T = %.6g K inside; |p|^2 attenuationdBcmMHz /' ...
          ' (density soundspeed bloodperfusion specificheatofblood) = %.6g K\n'], T(3, 3, 3), ...
         1e12 * m.attenuationdBcmMHz / (m.density * m.soundspeed * m.bloodperfusion * m.specificheatofblood));
end

function v = pick(T, k)
  v = T(k);
end
