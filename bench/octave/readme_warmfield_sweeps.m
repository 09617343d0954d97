function readme_warmfield_sweeps()
% README_WARMFIELD_SWEEPS  warmfield runs the number of sweeps it is given and
% takes attenuationdBcmMHz as given.  A Gaussian pressure spot (1 MPa peak, 1/e
% radius 1 mm) in the middle of a 41 x 41 x 41 grid of 0.25 mm, perfusion
% 0.5 kg/(m^3 s), thermal conductivity 0.5 W/(m K): the temperature rise at the
% centre after N and N + 1 sweeps and after 5000 sweeps (reference), and whether a
% second output is given; then T after 2000 sweeps with attenuationdBcmMHz doubled,
% and with the power-law exponent changed; last, T in a uniform field with
% conduction negligible against the heat source with attenuationdBcmMHz taken as
% given, after 20, 50 and 100 sweeps (4.9 %, 0.05 % and, to six digits, 0 below
% |p|^2 a / (rho c w_b c_b)).  Each is held to the figure the README states.
  m = readme_medium(1540, 1000);
  m.attenuationdBcmMHz = 0.5;
  n = 41; h = 0.25e-3;
  x = ((1:n) - (n + 1) / 2) * h;
  [X, Y, Z] = ndgrid(x, x, x);
  p = 1e6 * exp(-(X .^ 2 + Y .^ 2 + Z .^ 2) / (1e-3) ^ 2);
  centre = sub2ind([n n n], (n + 1) / 2, (n + 1) / 2, (n + 1) / 2);
  at = @(sweeps, medium) pick(warmfield(p, medium, h, h, h, sweeps), centre);
  ref = at(5000, m);
  readme_holds('for a Gaussian spot of 1 mm in a 41³ grid of 0.25 mm', n == 41 && h == 0.25e-3, ...
               sprintf('%d^3 points %.2f mm apart, 1/e radius 1 mm', n, 1e3 * h));
  printf('warmfield sweeps (41^3 grid, T at the centre; %.4g K after 5000 sweeps):\n', ref);
  % sweeps, the phrase stating T over its converged value, the phrase stating the
  % change of one more sweep
  stated = {1, ''; 3, ''; 10, '(`readme_warmfield_sweeps.m`) T at the centre is {91} % of its converged value after 10'; ...
            30, 'and {99} % after 30'; 100, ''};
  for k = 1:rows(stated)
    N = stated{k, 1};
    a = at(N, m);
    b = at(N + 1, m);
    printf(' N = %4d: T = %.4g K (%.3f of the 5000-sweep value), N + 1 changes it by %.1e of it\n', ...
           N, a, a / ref, abs(b - a) / a);
    if ~isempty(stated{k, 2})
      readme_check(stated{k, 2}, 100 * a / ref);
    end
  end
  try
    [T, residual] = warmfield(p, m, h, h, h, 10); %#ok<ASGLU>
    printf(' a second output (a residual): given\n');
    refused = false;
  catch err
    printf(' a second output (a residual): refused, "%s"\n', strtrim(err.message));
    refused = true;
  end
  readme_holds('no residual (a second output is refused)', refused, 'two outputs asked for');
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
  readme_holds('number as given (no unit conversion, no frequency scaling', isequal(t2, 2 * base), ...
               'attenuationdBcmMHz 0.5 and 1, 2000 sweeps: T doubles exactly');
  readme_holds('no `powerlawexponent`)', isequal(te, base), 'powerlawexponent 1.1 and 2');
  % With conduction negligible, T inside a uniform field is the heat source over
  % perfusion times the blood's specific heat.
  still = m;
  still.thermalconductivity = 1e-9;
  formula = 1e12 * m.attenuationdBcmMHz / (m.density * m.soundspeed * m.bloodperfusion * m.specificheatofblood);
  printf(' uniform 1 MPa, thermalconductivity 1e-9: |p|^2 attenuationdBcmMHz / (density soundspeed bloodperfusion specificheatofblood) = %.6g K\n', ...
         formula);
  below = zeros(1, 3);
  sweeps = [20 50 100];
  for k = 1:3
    T = warmfield(1e6 * ones(5, 5, 5), still, h, h, h, sweeps(k));
    below(k) = 1 - T(3, 3, 3) / formula;
    printf('  after %3d sweeps T = %.7g K at the centre, %.2e below it\n', sweeps(k), T(3, 3, 3), below(k));
  end
  readme_holds('Its heat source is |p|²·a/(ρc)', abs(below(3)) <= 5e-7, ...
               sprintf('%.1e below |p|^2 a / (rho c w_b c_b) after 100 sweeps (4.9 %% after 20, 0.05 %% after 50)', ...
                       below(3)));
end

function v = pick(T, k)
  v = T(k);
end
